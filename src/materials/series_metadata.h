#pragma once
// The series metadata file: one JSON object describing a whole series and
// its episodes, checked by validate-content.

#include <cstdint>
#include <string>
#include <vector>

#include "core/json_files.h"

namespace qc::materials {

inline constexpr const char* VIDEO_METADATA_SERIES_TYPE = "video_metadata_series";

struct VideoMetadataEpisode {
    std::int64_t episode = 0;
    std::string title;
    std::string description;
    std::vector<std::string> tags;

    // "episode", "title", "description", "tags"
    OrderedJson to_dict() const;

    // "episode": a JSON number (fractions cut toward zero) or a text holding
    // a whole number (absent: 0); anything else raises ValidationError
    // "episode must be a whole number: …". "tags": a text split at white
    // space, or an array; each tag trimmed, leading "#" removed, empty tags
    // kept for validate to refuse.
    static VideoMetadataEpisode from_dict(const Json& data);

    // "episode must be positive", or "episode N: " and one of "title is
    // required", "description is required", "exactly 5 tags are required",
    // "tags must not be empty".
    void validate() const;
};

struct VideoMetadataSeries {
    std::string series_id;
    std::string series_name;
    std::vector<VideoMetadataEpisode> episodes;
    std::string content_type = VIDEO_METADATA_SERIES_TYPE;

    // "series_id", "series_name", "content_type", "episode_count", "episodes"
    OrderedJson to_dict() const;

    // A value that is not an object, or "episodes" that is not an array of
    // objects, raises ValidationError.
    static VideoMetadataSeries from_dict(const Json& data);

    // Content type, series id, series name, at least one episode, then each
    // episode's own checks followed by "duplicate episode: N".
    void validate() const;
};

}  // namespace qc::materials
