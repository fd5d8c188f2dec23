#pragma once
// A single-episode content-update message ("【内容更新】" and the labelled
// lines 平台, 季数, 集数, 标题, 简介, 话题) and its application to the library.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_files.h"

namespace qc::materials {

struct ContentUpdate {
    std::string platform;  // free text such as "B站"; not checked
    std::int64_t season = 0;
    std::int64_t episode = 0;
    std::string title;
    std::string description;
    std::vector<std::string> tags;

    // season "." episode
    std::string video_id() const;
};

// The validated update of `message`. Refusals (ValidationError):
// "missing content update fields: 平台, 话题" (the missing labels in order),
// "cannot parse number: …", the video id error, "标题 is required",
// "简介 is required", "话题 must contain exactly 5 tags".
ContentUpdate parse_content_update(std::string_view message);

// Writes the episode (replacing its file), then loads and validates the whole
// library; a failure is raised although the file stays written. Returns
// {"video_id", "item": the library's entry, "materials": its summary}.
OrderedJson apply_content_update(const std::filesystem::path& materials_dir, const ContentUpdate& update);

}  // namespace qc::materials
