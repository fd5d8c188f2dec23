#pragma once
// One episode's materials and its file MATERIALS/ID.json.

#include <filesystem>
#include <string>
#include <vector>

#include "core/json_files.h"

namespace qc::materials {

struct EpisodeData {
    std::string video_id;
    std::string title;
    std::string description;
    std::vector<std::string> tags;  // a valid record has exactly five

    // "video_id", "title", "description", "tags" in this order.
    OrderedJson to_dict() const;

    // Reads "video_id", "title", "description" as text (absent: empty) and
    // "tags" through normalize_tags (absent: none); other keys are ignored.
    // A value that is not an object raises ValidationError.
    static EpisodeData from_dict(const Json& data);

    // First failure as ValidationError: the video id; "标题 is required: ID";
    // "简介 is required: ID"; "话题 must contain exactly 5 tags: ID (got N)".
    void validate() const;
};

// Validates `episode` (nothing is written when it is invalid), then writes
// MATERIALS/ID.json atomically in record order with two-space indentation,
// creating the folder, and returns the file's path.
std::filesystem::path write_episode_file(const std::filesystem::path& materials_dir, const EpisodeData& episode);

}  // namespace qc::materials
