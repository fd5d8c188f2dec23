#pragma once
// What the command line prints: the JSON form or the one-line text form.

#include <string>

#include "core/json_files.h"

namespace qc::cli {

// JSON form: two-space indent, keys sorted at every level, non-ASCII as is.
std::string json_form(const Json& payload);

// Text form of a payload (task line, "paths" lines, else the JSON form).
std::string humanize(const Json& payload);
std::string humanize(const OrderedJson& payload);

// `text` followed by blanks up to `width` characters (code points, not bytes).
std::string pad_right(const std::string& text, int width);

// Prints the payload and a line end on standard output.
void emit(const Json& payload, bool json_output);
void emit(const OrderedJson& payload, bool json_output);

// Emits {"status": "error", "error": message, "code": exit_code}; returns exit_code.
int emit_error(const std::string& message, bool json_output, int exit_code);

}  // namespace qc::cli
