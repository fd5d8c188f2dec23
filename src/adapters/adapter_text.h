#pragma once
// Small text rules of the browser adapters' messages and records.

#include <string>

namespace qc {

// The first letter of every run of ASCII letters upper case, the rest lower
// case: "wechat_channels" -> "Wechat_Channels".
std::string title_case(const std::string& text);

// The first `count` Unicode code points of UTF-8 text.
std::string text_preview(const std::string& text, size_t count);

// Number of Unicode code points of UTF-8 text.
size_t code_point_count(const std::string& text);

// `text` with every Unicode white-space character removed.
std::string without_white_space(const std::string& text);

// True when `value`, trimmed and lower-cased, is "1", "on", "yes" or "true".
bool switch_is_on(const std::string& value);

// An address without its query and fragment.
std::string without_query(const std::string& url);

// "True" or "False", as the console lines write flags.
const char* flag_text(bool value);

}  // namespace qc
