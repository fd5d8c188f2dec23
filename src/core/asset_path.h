#pragma once
// The rule for local file paths given in tasks.

#include <string>

namespace qc {

// True when running on Windows.
bool is_windows();

// True for a Windows absolute path: a drive (C:) or UNC share (\\server\share)
// followed by a root; "\" and "/" both separate parts.
bool looks_like_windows_path(const std::string& text);

// Accepts a usable local path or raises ValidationError:
// "path is required", "Windows path requires Windows runtime or
// --windows-paths-ok: P", "path must be absolute: P", "local file does not exist: P".
void validate_local_asset_path(const std::string& value, bool must_exist = false, bool windows_paths_ok = false);

}  // namespace qc
