#pragma once
// Reading and writing JSON records. Every write replaces the whole file
// atomically: a temporary file beside the target, flushed, then renamed over it.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace qc {

using Json = nlohmann::json;                // keys sorted in code-point order
using OrderedJson = nlohmann::ordered_json;  // keys in insertion (record) order

// Reads a file as strict UTF-8 JSON (a leading byte-order mark is skipped).
// Missing file: NotFoundError. Unreadable: FileSystemError. Invalid UTF-8 or
// JSON: ValidationError with the reader's description.
Json read_json_file(const std::filesystem::path& path);
OrderedJson read_ordered_json_file(const std::filesystem::path& path);

// Parses text the same way (ValidationError naming `source` on failure).
Json parse_json_text(const std::string& text, const std::string& source);

// Whole file bytes; NotFoundError when missing, FileSystemError when unreadable.
std::string read_file_bytes(const std::filesystem::path& path);

// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

// Stored form: two-space indent, non-ASCII as is, line end after the closing
// brace (CR LF on Windows).
std::string stored_json_text(const Json& value);
std::string stored_json_text(const OrderedJson& value);

// One-line form of event logs: ", " between members, ": " after keys.
std::string one_line_json(const Json& value);

// Writes `bytes` to `temp` (default: target name + ".tmp"), syncs it and
// renames it over `target`. Parent folders are created. FileSystemError on failure.
void write_file_atomic(const std::filesystem::path& target, const std::string& bytes,
                       const std::filesystem::path& temp = {});

// Text with "\n" line ends turned into the platform's line ends.
std::string native_line_ends(std::string text);

}  // namespace qc
