#pragma once
// The start-up checks for what publishing needs on this computer.

#include <QString>

namespace qc::gui {

struct EnvironmentCheck {
    bool edge_found = false;     // Microsoft Edge at one of its install paths
    bool browser_found = false;  // Chrome, Edge or Chromium can be found
};

// Looks at the file system only; starts nothing.
EnvironmentCheck check_environment();

// The text of the "环境检查" warning box, or an empty text when both checks passed.
QString environment_warning_text(const EnvironmentCheck& check);

}  // namespace qc::gui
