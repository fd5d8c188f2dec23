#pragma once
#include <string>

namespace pagedriver {

// The library's version, for example "0.1.0".
std::string version();

}  // namespace pagedriver
