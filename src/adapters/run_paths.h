#pragma once
// Where a browser run keeps its profile, screenshots and step log.

#include <filesystem>
#include <optional>
#include <string>

namespace qc {

struct BrowserDirs {
    std::filesystem::path profile_dir;
    std::filesystem::path screenshot_dir;
    std::filesystem::path log_path;
};

// The task id with every "/", "\", ":" and "." replaced by "-", fit for file names.
std::string safe_task_id(const std::string& task_id);

// The workspace a video belongs to: the folder above the video's folder when
// that folder is named "videos" (any letter case); nothing otherwise. A
// Windows absolute path is split by Windows rules on every system.
std::optional<std::filesystem::path> workspace_root_from_video(const std::string& video_path);

// <workspace>/platforms/<platform>/profiles/pagedriver
std::filesystem::path workspace_profile_dir(const std::filesystem::path& workspace, const std::string& platform);

// <dir>/<safe task id>-<suffix>.png
std::filesystem::path screenshot_path(const std::filesystem::path& dir, const std::string& task_id,
                                      const std::string& suffix);

}  // namespace qc
