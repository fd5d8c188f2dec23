#pragma once
// Small UTF-8 text helpers that follow Unicode rules.

#include <string>
#include <vector>

namespace qc {

// Removes Unicode white space (including U+3000) at both ends.
std::string trim_unicode(const std::string& text);

// Splits at every `separator`, keeping empty pieces.
std::vector<std::string> split(const std::string& text, char separator);

// Lower-cases ASCII letters only.
std::string ascii_lower(std::string text);

}  // namespace qc
