/*
 * Converts an episode record to and from JSON, checks it and writes its file. from_dict only
 * converts, so a record read from JSON may be incomplete until validate() runs, while
 * write_episode_file always validates first.
 */
#include "materials/episode.h"

#include "core/errors.h"
#include "core/json_values.h"
#include "materials/tags.h"
#include "materials/unicode_text.h"
#include "materials/video_id.h"

namespace qc::materials {

OrderedJson EpisodeData::to_dict() const {
    OrderedJson data = OrderedJson::object();
    data["video_id"] = video_id;
    data["title"] = title;
    data["description"] = description;
    data["tags"] = tags;
    return data;
}

EpisodeData EpisodeData::from_dict(const Json& data) {
    if (!data.is_object()) throw ValidationError("episode materials must be a JSON object");
    EpisodeData episode;
    episode.video_id = text_field(data, "video_id");
    episode.title = text_field(data, "title");
    episode.description = text_field(data, "description");
    // Without the key the list stays empty, which validate() later reports as "got 0".
    if (auto tags = data.find("tags"); tags != data.end()) episode.tags = normalize_tags(*tags);
    return episode;
}

void EpisodeData::validate() const {
    // The id comes first because the messages below quote it.
    validate_video_id(video_id);
    if (is_blank(title)) throw ValidationError("标题 is required: " + video_id);
    if (is_blank(description)) throw ValidationError("简介 is required: " + video_id);
    if (tags.size() != 5)
        throw ValidationError("话题 must contain exactly 5 tags: " + video_id + " (got " + std::to_string(tags.size()) + ")");
}

std::filesystem::path write_episode_file(const std::filesystem::path& materials_dir, const EpisodeData& episode) {
    // Must stay ahead of the path, since the id becomes the file name and an invalid one must not
    // choose where to write.
    episode.validate();
    std::filesystem::path path = episode_file_path(materials_dir, episode.video_id);
    write_file_atomic(path, stored_json_text(episode.to_dict()));
    return path;
}

}  // namespace qc::materials
