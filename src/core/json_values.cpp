/*
 * Turns JSON values of different types into text or a truth value, so callers need no type checks
 * of their own.
 */
#include "core/json_values.h"

namespace qc {

std::string json_to_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return compact_json_text(value, ",", ":");
}

std::string text_field(const Json& object, const char* key, const std::string& fallback) {
    auto it = object.find(key);
    // The fallback serves an absent key only: a key present with null gives "" through
    // json_to_text.
    if (it == object.end()) return fallback;
    return json_to_text(*it);
}

bool json_truth(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<long long>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0.0;
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    return !value.empty();
}

}  // namespace qc
