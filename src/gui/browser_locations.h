#pragma once
// Where start-up and the first-run welcome look for Microsoft Edge. Only looks
// at the file system; never starts a browser. (Which browser publishing can
// drive is the browser layer's resolve_executable.)

#include <QString>
#include <filesystem>
#include <vector>

namespace qc::gui {

// Replaces each %NAME% by the variable's value; a variable that is not set
// stays as written, so a path built on it does not exist.
QString expand_windows_variables(const QString& text);

// The Windows Edge installs start-up checks: %ProgramFiles(x86)%,
// %ProgramFiles% and %LocalAppData%, expanded.
std::vector<std::filesystem::path> edge_install_paths();

// The two system-wide Edge locations the first-run welcome probes (no
// environment variables, no per-user install); elsewhere than on Windows the
// system-wide Linux and macOS installs.
std::vector<std::filesystem::path> edge_system_paths();

// True when any of `paths` is an existing file.
bool any_file_exists(const std::vector<std::filesystem::path>& paths);

}  // namespace qc::gui
