#pragma once
// JSON files of the materials folder: each holds one JSON object.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/json_files.h"

namespace qc::materials {

// Reads `path` as strict UTF-8 JSON that must be an object, else
// ValidationError "expected object: <path>". Missing file: NotFoundError;
// invalid UTF-8 or JSON: ValidationError (see read_json_file).
Json read_json_object(const std::filesystem::path& path);

// The object in `path` with each key and value as text.
std::map<std::string, std::string> load_string_map(const std::filesystem::path& path);

// The object in `path` with each value through normalize_tags.
std::map<std::string, std::vector<std::string>> load_tags_map(const std::filesystem::path& path);

}  // namespace qc::materials
