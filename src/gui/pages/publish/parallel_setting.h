#pragma once
// 同时发布的平台数: how many platforms the publish page runs at once, kept in
// the workspace's config folder beside config.json (whose form is fixed and
// whose writer drops keys it does not know) as desktop.json.

#include <filesystem>
#include <string>

namespace qc::gui {

inline constexpr int PARALLEL_MIN = 1;
inline constexpr int PARALLEL_MAX = 5;
inline constexpr int PARALLEL_DEFAULT = 1;

// config/desktop.json under the workspace root `root`.
std::filesystem::path desktop_settings_path(const std::filesystem::path& root);

struct ParallelSetting {
    int value = PARALLEL_DEFAULT;
    // Why the stored value could not be used ("" when it could, or when none
    // was stored); the value is then the default.
    std::string problem;
};

// The stored count; the default when there is no file or no key. A file that
// cannot be read, or a value outside 1-5, gives the default and a problem.
ParallelSetting load_parallel_setting(const std::filesystem::path& root);

// Stores `value` (clamped to 1-5), keeping the file's other keys; a file that
// cannot be read is replaced. Atomic; FileSystemError when it cannot be written.
void save_parallel_setting(const std::filesystem::path& root, int value);

}  // namespace qc::gui
