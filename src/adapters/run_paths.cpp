/*
 * Works out a run's file locations from the text of the video path and the task id. Windows paths
 * are split by hand, because std::filesystem on other systems does not treat "\" as a separator;
 * the rest go through fs::path. Both ways accept only a video lying directly in a folder named
 * "videos" and return the folder above it.
 */
#include "adapters/run_paths.h"

#include <vector>

#include "core/asset_path.h"
#include "core/local_paths.h"
#include "core/text.h"

namespace qc {

namespace fs = std::filesystem;

// Different ids can give the same name: "a/b" and "a.b" both become "a-b".
std::string safe_task_id(const std::string& task_id) {
    std::string out = task_id;
    for (char& c : out)
        if (c == '/' || c == '\\' || c == ':' || c == '.') c = '-';
    return out;
}

namespace {

// Parts of a Windows path, "\" and "/" both separating; "." dropped and ".."
// taking back the part before it.
std::vector<std::string> windows_parts(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    auto flush = [&] {
        if (current == "..") {
            // The first part, a drive or server, is never taken back: "C:\..\x" gives "C:" and
            // "x".
            if (parts.size() > 1) parts.pop_back();
        } else if (!current.empty() && current != ".") {
            // Empty parts are dropped, so doubled separators and the leading "\\" of a share add
            // nothing.
            parts.push_back(current);
        }
        current.clear();
    };
    for (char c : text) {
        if (c == '\\' || c == '/') flush();
        else current += c;
    }
    flush();
    return parts;
}

std::optional<fs::path> windows_workspace(const std::string& video_path) {
    bool unc = video_path.rfind("\\\\", 0) == 0 || video_path.rfind("//", 0) == 0;
    auto parts = windows_parts(video_path);
    // drive or server/share, folders..., videos, file
    size_t anchor = unc ? 2 : 1;
    // A drive path needs at least 3 parts (C:, videos, a.mp4), a share 4. The check also keeps the
    // unsigned subtractions below from wrapping.
    if (parts.size() < anchor + 2) return std::nullopt;
    if (ascii_lower(parts[parts.size() - 2]) != "videos") return std::nullopt;
    std::string root = unc ? "\\\\" : "";
    // Joins all but the last two parts: "C:\w\videos\a.mp4" gives "C:\w".
    for (size_t i = 0; i + 2 < parts.size(); ++i) {
        if (i > 0) root += "\\";
        root += parts[i];
    }
    // "C:\videos\a.mp4" leaves just "C:", which on Windows means the current folder of that drive;
    // the added "\" makes it the root.
    if (parts.size() - 2 == anchor) root += "\\";  // the folder above is the drive root
    return path_from_text(root);
}

}  // namespace

std::optional<fs::path> workspace_root_from_video(const std::string& video_path) {
    if (looks_like_windows_path(video_path)) return windows_workspace(video_path);
    // Normalised first, so that "/w/videos/tmp/../a.mp4" is seen to lie in "videos" and not in
    // "..".
    fs::path video = path_from_text(video_path).lexically_normal();
    fs::path folder = video.parent_path();
    if (folder.empty() || ascii_lower(path_text(folder.filename())) != "videos") return std::nullopt;
    // For the relative path "videos/a.mp4" this is an empty path, which is still a value and not
    // nullopt.
    return folder.parent_path();
}

fs::path workspace_profile_dir(const fs::path& workspace, const std::string& platform) {
    return workspace / "platforms" / platform / "profiles" / "pagedriver";
}

fs::path screenshot_path(const fs::path& dir, const std::string& task_id, const std::string& suffix) {
    // Only the task id has its characters replaced; `suffix` goes into the file name as given.
    return dir / path_from_text(safe_task_id(task_id) + "-" + suffix + ".png");
}

}  // namespace qc
