#pragma once
// The folders the desktop application works in.

#include <filesystem>

#include "core/platform.h"

namespace qc::gui {

// The desktop data root: D:\Tarrowfield on Windows. That drive is a Windows
// convention only, so elsewhere it is the workspace's default_root().
std::filesystem::path desktop_data_root();

// The workspace a desktop run stores its tasks in: PUBLISHER_LOCAL_HOME when
// set (read as the task store reads it), else desktop_data_root().
std::filesystem::path desktop_workspace_root();

// Sets PUBLISHER_LOCAL_HOME to desktop_data_root() when it is absent or empty,
// so that the task store opened afterwards lies under the desktop root.
void ensure_workspace_variable();

// root/platforms/<platform>/profiles, where a platform's browser profiles live.
std::filesystem::path platform_profiles_dir(const std::filesystem::path& root, PublishPlatform platform);

}  // namespace qc::gui
