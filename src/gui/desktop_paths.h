#pragma once
// The folders the desktop application works in.

#include <filesystem>

#include <QString>

#include "core/platform.h"

namespace qc::gui {

// The desktop data root on Windows: D:\Tarrowfield when the computer has a
// D: drive; most laptops have none, and then the Tarrowfield folder in the
// user's profile, so that the desktop can still save.
struct WindowsDataRoot {
    std::filesystem::path root;
    bool fallback = false;  // no D: drive: the profile folder is used
};
WindowsDataRoot choose_windows_data_root(bool d_drive_exists, const std::filesystem::path& user_profile);

// The desktop data root: choose_windows_data_root() on Windows (decided once
// per process). That drive is a Windows convention only, so elsewhere it is
// the workspace's default_root().
std::filesystem::path desktop_data_root();

// Points desktop_data_root() at `root` for this process; an empty path gives
// the system's choice back. Tests use it: on Windows the desktop's folder is
// fixed and would otherwise be the user's own.
void override_desktop_data_root(const std::filesystem::path& root);

// The start-up box's note that the data lies in the profile folder because
// there is no D: drive; empty when D:\Tarrowfield is used or not on Windows.
QString data_root_fallback_notice();

// The workspace a desktop run stores its tasks in: PUBLISHER_LOCAL_HOME when
// set (read as the task store reads it), else desktop_data_root().
std::filesystem::path desktop_workspace_root();

// Sets PUBLISHER_LOCAL_HOME to desktop_data_root() when it is absent or empty,
// so that the task store opened afterwards lies under the desktop root.
void ensure_workspace_variable();

// root/platforms/<platform>/profiles, where a platform's browser profiles live.
std::filesystem::path platform_profiles_dir(const std::filesystem::path& root, PublishPlatform platform);

}  // namespace qc::gui
