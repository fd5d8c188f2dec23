#pragma once
// Lenient conversions of JSON values that stand where text is expected.

#include <string>

#include "core/json_files.h"

namespace qc {

// Strings as they are; numbers in decimal form; true/false; null as empty
// text; arrays and objects as compact JSON.
std::string json_to_text(const Json& value);

// The text of `object[key]`, or `fallback` when the key is absent.
std::string text_field(const Json& object, const char* key, const std::string& fallback = {});

// Python-like truth of a JSON value: false, 0, null, "", [] and {} are false.
bool json_truth(const Json& value);

}  // namespace qc
