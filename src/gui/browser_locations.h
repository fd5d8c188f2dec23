#pragma once
// Where the browsers that publishing can drive are installed. Only looks at
// the file system; never starts a browser.

#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

namespace qc::gui {

enum class BrowserChannel { Chrome, Msedge, Chromium };

// Replaces each %NAME% by the variable's value; a variable that is not set
// stays as written, so a path built on it does not exist.
QString expand_windows_variables(const QString& text);

// Candidate executables of a channel on the running system, in the order they
// are tried: the standard install locations, then PATH. For Chromium,
// PUBLISHER_BROWSER_PATH is the only candidate when it is set.
std::vector<std::filesystem::path> browser_candidates(BrowserChannel channel);

// The first candidate that exists as a file.
std::optional<std::filesystem::path> find_browser(BrowserChannel channel);

// Microsoft Edge as start-up looks for it. Windows: %ProgramFiles(x86)%,
// %ProgramFiles% and %LocalAppData% installs; elsewhere the system installs
// and microsoft-edge on PATH.
std::vector<std::filesystem::path> edge_install_paths();

// The two system-wide Edge locations the first-run welcome probes (no
// environment variables, no per-user install).
std::vector<std::filesystem::path> edge_system_paths();

// True when any of `paths` is an existing file.
bool any_file_exists(const std::vector<std::filesystem::path>& paths);

}  // namespace qc::gui
