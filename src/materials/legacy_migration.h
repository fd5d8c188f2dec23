#pragma once
// Migration of the older three-file layout (titles.json, desc.json,
// tags.json) into one episode file per video id.

#include <filesystem>
#include <string>
#include <vector>

namespace qc::materials {

// Writes an episode file for every id of titles.json, in video id order, and
// returns the ids written. Without all three legacy files: nothing happens
// and the list is empty. An id not of the season.episode form stops the
// migration before anything is written; the first invalid record stops it
// after the files before it. With `delete_legacy`, the legacy files are
// deleted once every record was written.
std::vector<std::string> migrate_legacy_format(const std::filesystem::path& materials_dir, bool delete_legacy = false);

}  // namespace qc::materials
