/*
 * Fills three maps, keyed by video id, from a materials folder and answers questions about them.
 * Loading prefers one JSON file per episode and turns to the three legacy files when no such file
 * is found. Loading does not check content: a caller who needs complete entries runs validate on
 * the result. Lookup and summary also work on an unchecked library, since the first tests each map
 * for the id and the second copes with ids that have no sort key.
 */
#include "materials/material_library.h"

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

struct EpisodeFile {
    VideoIdSortKey key;
    std::string video_id;
    fs::path path;
};

std::vector<EpisodeFile> list_episode_files(const fs::path& folder) {
    std::vector<EpisodeFile> files;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return files;  // a missing folder is an empty library
    for (const fs::directory_entry& entry : entries) {
        std::string name = path_text(entry.path().filename());
        std::string_view id = episode_file_id(name);
        // `id` is a view into `name`, so it has to be copied before the loop moves on. A folder
        // named "1.2.json", or an entry whose status cannot be read, is passed over.
        if (id.empty() || !entry.is_regular_file(error)) continue;
        files.push_back({video_id_sort_key(id), std::string(id), entry.path()});
    }
    std::sort(files.begin(), files.end(), [](const EpisodeFile& a, const EpisodeFile& b) { return a.key < b.key; });
    return files;
}

bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Both maps iterate in key order, so comparing position by position compares the key sets. The
// size test comes first because std::equal gets no end for `other`.
template <typename Map>
bool same_keys(const std::map<std::string, std::string>& titles, const Map& other) {
    return titles.size() == other.size() &&
           std::equal(titles.begin(), titles.end(), other.begin(),
                      [](const auto& a, const auto& b) { return a.first == b.first; });
}

}  // namespace

MaterialLibrary MaterialLibrary::load(const fs::path& materials_dir) {
    MaterialLibrary library;
    std::vector<EpisodeFile> files = list_episode_files(materials_dir);
    // A single episode file is enough for the legacy files to be ignored; the two layouts are
    // never merged.
    if (!files.empty()) {
        for (EpisodeFile& file : files) {
            EpisodeData episode = EpisodeData::from_dict(read_json_object(file.path));
            library.titles.insert_or_assign(file.video_id, std::move(episode.title));
            library.descriptions.insert_or_assign(file.video_id, std::move(episode.description));
            // The id is moved in this last insertion because the two before it still need to copy
            // it. All three maps get the same ids here, so a key mismatch can come only from the
            // legacy files.
            library.tags.insert_or_assign(std::move(file.video_id), std::move(episode.tags));
        }
        return library;
    }
    fs::path titles = materials_dir / "titles.json";
    fs::path descriptions = materials_dir / "desc.json";
    fs::path tags = materials_dir / "tags.json";
    if (is_file(titles) && is_file(descriptions) && is_file(tags)) {
        library.titles = load_string_map(titles);
        library.descriptions = load_string_map(descriptions);
        library.tags = load_tags_map(tags);
    }
    return library;
}

void MaterialLibrary::validate() const {
    if (titles.empty()) return;
    // Has to precede the loop: equal key sets are what lets the at() calls below find every id.
    if (!same_keys(titles, descriptions) || !same_keys(titles, tags))
        throw ValidationError("titles, descriptions, and tags must contain the same keys");
    for (const auto& [id, title] : titles) {
        validate_video_id(id);
        if (is_blank(title)) throw ValidationError("title is required: " + id);
        if (is_blank(descriptions.at(id))) throw ValidationError("description is required: " + id);
        const std::vector<std::string>& entry_tags = tags.at(id);
        if (entry_tags.size() != 5) throw ValidationError("exactly 5 tags are required: " + id);
        for (const std::string& tag : entry_tags)
            if (is_blank(tag)) throw ValidationError("tags must not be empty: " + id);
    }
}

OrderedJson MaterialLibrary::get(std::string_view video_id) const {
    validate_video_id(video_id);
    std::string id(video_id);
    auto title = titles.find(id);
    auto description = descriptions.find(id);
    auto entry_tags = tags.find(id);
    // An id missing from just one map counts as not found, which matters for a library that was
    // not validated.
    if (title == titles.end() || description == descriptions.end() || entry_tags == tags.end())
        throw KeyNotFoundError("material key not found: " + id);
    return EpisodeData{id, title->second, description->second, entry_tags->second}.to_dict();
}

OrderedJson MaterialLibrary::to_summary() const {
    // Points at the map's own keys instead of copying them; the maps do not change during this
    // call.
    std::vector<std::pair<VideoIdSortKey, const std::string*>> keyed;
    keyed.reserve(titles.size());
    std::vector<const std::string*> unsortable;  // ids of no season.episode form
    for (const auto& entry : titles) {
        try {
            keyed.emplace_back(video_id_sort_key(entry.first), &entry.first);
        } catch (const ValidationError&) {
            unsortable.push_back(&entry.first);
        }
    }
    // Different ids can have equal keys, such as "01.2" and "1.2"; the stable sort leaves them in
    // map order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    OrderedJson keys = OrderedJson::array();
    for (const auto& entry : keyed) keys.push_back(*entry.second);
    // Ids without a key go last instead of being dropped, so "keys" has as many entries as "count"
    // says.
    for (const std::string* id : unsortable) keys.push_back(*id);
    OrderedJson summary = OrderedJson::object();
    summary["count"] = titles.size();
    summary["keys"] = std::move(keys);
    return summary;
}

}  // namespace qc::materials
