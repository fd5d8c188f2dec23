#pragma once
// The desktop application's entry.

namespace qc::gui {

// Creates the Qt application from the process arguments, applies the theme,
// warns about a missing browser, shows the main window and runs the event
// loop until the window is closed. Returns the event loop's exit code, which
// the caller makes the process exit status.
int run_app(int argc, char** argv);

}  // namespace qc::gui
