#pragma once
// The command line's entry: parse, run one handler, map errors to exit codes.

#include <functional>
#include <string>
#include <vector>

namespace qc::cli {

// Starts the desktop application and returns its exit status.
using GuiLauncher = std::function<int()>;

// Runs the command line for `args` (the arguments after the program name)
// and returns the process exit status. `gui` hands over to `launch_gui`.
int main(const std::vector<std::string>& args, const GuiLauncher& launch_gui);

}  // namespace qc::cli
