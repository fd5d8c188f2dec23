#pragma once
#include <string>

namespace pagedriver {

// A cookie as the browser reports it.
struct Cookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path;
    double expires = -1;  // seconds since the epoch; -1 for a session cookie
    bool http_only = false;
    bool secure = false;
    std::string same_site;  // "Strict", "Lax", "None" or empty
};

}  // namespace pagedriver
