/*
 * Turns a pasted message into a checked ContentUpdate and stores it as one episode's file.
 * parse_content_update works on the text alone and touches no file. apply_content_update writes
 * the episode first and then loads the library from disk, so its answer shows what was really
 * stored.
 */
#include "materials/content_update.h"

#include <map>

#include "core/errors.h"
#include "materials/episode.h"
#include "materials/labeled_lines.h"
#include "materials/material_library.h"
#include "materials/tags.h"
#include "materials/unicode_text.h"
#include "materials/video_id.h"

namespace qc::materials {

namespace {

constexpr const char* kRequiredLabels[] = {"平台", "季数", "集数", "标题", "简介", "话题"};

// Gathers the absent labels before throwing, so one refusal names them all. A label with an empty
// value counts as present here and is left to the later checks.
void require_all_labels(const std::map<std::string, std::string>& labels) {
    std::string missing;
    for (const char* label : kRequiredLabels) {
        if (labels.count(label)) continue;
        if (!missing.empty()) missing += ", ";
        missing += label;
    }
    if (!missing.empty()) throw ValidationError("missing content update fields: " + missing);
}

void validate_update(const ContentUpdate& update) {
    validate_video_id(update.video_id());
    if (is_blank(update.title)) throw ValidationError("标题 is required");
    if (is_blank(update.description)) throw ValidationError("简介 is required");
    if (update.tags.size() != 5) throw ValidationError("话题 must contain exactly 5 tags");
}

}  // namespace

// Numbers lose leading zeros on the way: 第01季 and 第02集 become 1 and 2, and the id is "1.2".
std::string ContentUpdate::video_id() const { return std::to_string(season) + "." + std::to_string(episode); }

ContentUpdate parse_content_update(std::string_view message) {
    std::map<std::string, std::string> labels = parse_labeled_lines(message);
    // Must run before the at() calls below, which would throw std::out_of_range for a missing
    // label in place of a ValidationError.
    require_all_labels(labels);
    ContentUpdate update;
    update.platform = labels.at("平台");
    update.season = parse_number(labels.at("季数"), U'季');
    update.episode = parse_number(labels.at("集数"), U'集');
    update.title = labels.at("标题");
    update.description = labels.at("简介");
    update.tags = normalize_tags_text(labels.at("话题"));
    validate_update(update);
    return update;
}

OrderedJson apply_content_update(const std::filesystem::path& materials_dir, const ContentUpdate& update) {
    const std::string id = update.video_id();
    // Validates the record once more, so an update that was filled in by hand is checked as well.
    write_episode_file(materials_dir, EpisodeData{id, update.title, update.description, update.tags});
    MaterialLibrary library = MaterialLibrary::load(materials_dir);
    library.validate();
    OrderedJson outcome = OrderedJson::object();
    outcome["video_id"] = id;
    outcome["item"] = library.get(id);
    outcome["materials"] = library.to_summary();
    return outcome;
}

}  // namespace qc::materials
