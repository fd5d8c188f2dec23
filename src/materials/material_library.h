#pragma once
// The loaded materials library: titles, descriptions and tags by video id.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_files.h"

namespace qc::materials {

struct MaterialLibrary {
    // Keyed by video id; iteration is in code-point order of the ids.
    std::map<std::string, std::string> titles;
    std::map<std::string, std::string> descriptions;
    std::map<std::string, std::vector<std::string>> tags;

    // Episode files (names matching EPISODE_FILE_PATTERN, the id taken from
    // the name) when the folder holds any; else the legacy titles.json,
    // desc.json and tags.json when all three exist; else an empty library
    // (also for a missing folder). The first unreadable file raises its error.
    static MaterialLibrary load(const std::filesystem::path& materials_dir);

    // Raises the first ValidationError; a library without titles is valid.
    // Entries are checked in code-point order of their ids (1.10 before 1.2).
    void validate() const;

    // {"video_id", "title", "description", "tags"} of `video_id`. An invalid
    // id raises the validate_video_id error; a missing one KeyNotFoundError
    // "material key not found: ID".
    OrderedJson get(std::string_view video_id) const;

    // {"count": number of titles, "keys": ids ordered by video_id_sort_key}.
    OrderedJson to_summary() const;
};

}  // namespace qc::materials
