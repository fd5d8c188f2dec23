#pragma once
// The start-up checks for what publishing needs on this computer.

#include <QString>
#include <QStringList>

namespace qc::gui {

struct EnvironmentCheck {
    bool windows = false;        // Windows rules: Edge is named, its absence warned of
    bool edge_found = false;     // Windows only: Microsoft Edge at one of its install paths
    bool browser_found = false;  // Chrome, Edge or Chromium can be found
    QString browser_name;        // the browser a run starts first ("Chromium"); empty when none
    QString browser_path;        // its executable
};

// Looks at the file system only; starts nothing.
EnvironmentCheck check_environment();

// The text of the "环境检查" warning box, or an empty text when nothing is
// missing. On Windows: a line for a missing Edge and one for no browser at
// all. Elsewhere any of Chrome, Chromium and Edge will do, so there is one
// line, only when none is found, naming the packages to install.
QString environment_warning_text(const EnvironmentCheck& check);

// Off Windows: the commands that install a browser publishing can drive, one
// per system ("Debian：sudo apt-get install chromium", …); on macOS the browsers.
QStringList browser_install_lines();
// The same in one line, separated by "；".
QString browser_install_text();

// "Chromium（/usr/bin/chromium）", or empty when no browser was found.
QString browser_description(const EnvironmentCheck& check);

}  // namespace qc::gui
