/*
 * Merges three JSON maps keyed by video id into one file per episode. All three are read before
 * the first write, and the old files are deleted only after the last episode is written. An
 * episode that fails validation therefore ends the run with the old files intact and the earlier
 * episodes already written; a rerun writes those again.
 */
#include "materials/legacy_migration.h"

#include <algorithm>
#include <system_error>

#include "core/errors.h"
#include "materials/episode.h"
#include "materials/json_maps.h"
#include "materials/unicode_text.h"
#include "materials/video_id.h"

namespace qc::materials {

namespace fs = std::filesystem;

namespace {

// The map walks its ids as text, which puts "1.10" before "1.2", so they are sorted by
// video_id_sort_key instead. Each key is computed once and not per comparison, and ids with equal
// keys keep their text order.
std::vector<std::string> ids_in_video_order(const std::map<std::string, std::string>& titles) {
    std::vector<std::pair<VideoIdSortKey, std::string>> keyed;
    keyed.reserve(titles.size());
    for (const auto& entry : titles) keyed.emplace_back(video_id_sort_key(entry.first), entry.first);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> ids;
    ids.reserve(keyed.size());
    for (auto& entry : keyed) ids.push_back(std::move(entry.second));
    return ids;
}

// A file that is already gone is no error: fs::remove then returns false and leaves the error code
// clear.
void remove_file(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
    if (error)
        throw FileSystemError("cannot delete " + path_text(path) + ": " + error.message() +
                              "; close programs that use it and delete it by hand");
}

}  // namespace

std::vector<std::string> migrate_legacy_format(const fs::path& materials_dir, bool delete_legacy) {
    const fs::path legacy[] = {materials_dir / "titles.json", materials_dir / "desc.json", materials_dir / "tags.json"};
    std::error_code error;
    // One absent file, or one whose status cannot be read, means there is nothing to migrate; the
    // caller gets the same empty list as for an empty titles.json.
    for (const fs::path& file : legacy)
        if (!fs::is_regular_file(file, error)) return {};

    std::map<std::string, std::string> titles = load_string_map(legacy[0]);
    std::map<std::string, std::string> descriptions = load_string_map(legacy[1]);
    std::map<std::string, std::vector<std::string>> tags = load_tags_map(legacy[2]);

    std::vector<std::string> migrated;
    // The titles decide which episodes exist; an id found only in desc.json or tags.json is not
    // migrated.
    for (std::string& id : ids_in_video_order(titles)) {
        EpisodeData episode{id, titles.at(id), {}, {}};
        // An id without a description or tags keeps that field empty, and write_episode_file then
        // refuses it with a ValidationError.
        if (auto description = descriptions.find(id); description != descriptions.end())
            episode.description = description->second;
        if (auto entry_tags = tags.find(id); entry_tags != tags.end()) episode.tags = entry_tags->second;
        write_episode_file(materials_dir, episode);
        // Moved last, because the lookups above still need the id.
        migrated.push_back(std::move(id));
    }
    if (delete_legacy)
        for (const fs::path& file : legacy) remove_file(file);
    return migrated;
}

}  // namespace qc::materials
