#pragma once
// The videos of a workspace, named by their video id (1.2.mp4).

#include <filesystem>
#include <string>
#include <vector>

#include "core/json_files.h"

namespace qc {

// Video file names: a video id followed by ".mp4", the extension in any case.
inline constexpr const char* VIDEO_FILE_PATTERN = R"(^([1-9][0-9]*\.[1-9][0-9]*)\.mp4$)";

// The video id of a file name matching VIDEO_FILE_PATTERN, or empty text.
std::string video_file_id(const std::string& file_name);

// One {"video_id", "video_path"} object per regular file directly in
// `videos_dir` whose name matches VIDEO_FILE_PATTERN, ordered by video id
// (1.2 before 1.10). Folders and other names are skipped. A missing folder
// raises NotFoundError "videos directory not found: <path>".
std::vector<Json> scan_videos(const std::filesystem::path& videos_dir);

}  // namespace qc
