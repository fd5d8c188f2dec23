#pragma once
// Reading and writing JSON records. Every write replaces the whole file
// atomically: a temporary file of its own beside the target, flushed, then
// renamed over it.

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qc {

using Json = nlohmann::json;                // keys sorted in code-point order
using OrderedJson = nlohmann::ordered_json;  // keys in insertion (record) order

// Deepest nesting of arrays and objects the reader accepts. Our records nest
// three levels; the limit keeps every later walk of a value (dumps, copies)
// far from the end of the stack.
inline constexpr int MAX_JSON_DEPTH = 256;

// Reads a file as strict UTF-8 JSON (a leading byte-order mark is skipped).
// Missing file: NotFoundError. Unreadable: FileSystemError. Invalid UTF-8 or
// JSON, or nesting deeper than MAX_JSON_DEPTH: ValidationError naming the file
// with the reader's description.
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

// One-line JSON with the given separators ("," and ":" give the compact form
// of dump()). Walks the value without recursion.
std::string compact_json_text(const Json& value, std::string_view comma, std::string_view colon);

// Writes `bytes` to a temporary file of this write alone beside the target
// ("<target name>.<tag>.tmp", created exclusively; the tag is the writer's
// process id and random characters), syncs it and renames it over `target`,
// so any number of concurrent writers leave one whole record.
// Temporary files of the same target left by killed writers are removed
// first: at once when their writer's process has ended, else (also the fixed
// "<target name>.tmp" of earlier versions) once older than
// STALE_TEMP_AGE_MINUTES. Parent folders are created.
// FileSystemError on failure (the target is then unchanged).
void write_file_atomic(const std::filesystem::path& target, const std::string& bytes);

// True when `name` is a temporary file of a record write whose writing process
// has ended: the file's tag carries the writer's process id. Such a file can
// never be renamed any more. (A process id taken again by a new process counts
// as running.)
bool temp_writer_gone(const std::string& name);

// True for the name of a temporary file of a JSON record write:
// "<name>.json.<tag>.tmp", or "<name>.json.tmp" as earlier versions wrote it.
bool is_record_temp_name(const std::string& name);

// Age after which a temporary file can belong to no live writer: a writer
// renames its file milliseconds after its last byte.
inline constexpr int STALE_TEMP_AGE_MINUTES = 10;

// Text with "\n" line ends turned into the platform's line ends.
std::string native_line_ends(std::string text);

}  // namespace qc
