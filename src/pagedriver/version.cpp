/*
 * Returns the text of the PAGEDRIVER_VERSION macro, which must be defined at compile time.
 */
#include "pagedriver/version.h"

namespace pagedriver {

std::string version() { return PAGEDRIVER_VERSION; }

}  // namespace pagedriver
