// Stands in for the login command in widget tests that need no browser:
// records how it was started in <root>/fake-logins/<platform>.started, waits
// until it is asked to stop, then writes <platform>.stopped and exits
// (after two minutes without a request it exits with 3).

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cancellation.h"
#include "core/local_paths.h"
#include "core/process_stop.h"
#include "core/program_arguments.h"

int main(int argc, char** argv) {
    std::string root;
    std::string platform;
    std::string arguments;
    const std::vector<std::string> args = qc::program_arguments(argc, argv);  // UTF-8 on Windows too
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        arguments += (i > 0 ? " " : "") + arg;
        if (arg == "--root" && i + 1 < args.size()) root = args[i + 1];
        if (arg == "--platform" && i + 1 < args.size()) platform = args[i + 1];
    }
    if (root.empty() || platform.empty()) return 2;

    qc::CancellationToken stop;
    qc::StopRequestWatch watch(stop);
    const std::filesystem::path folder = qc::path_from_text(root) / "fake-logins";
    std::filesystem::create_directories(folder);
    {
        const char* home = std::getenv("PUBLISHER_LOCAL_HOME");
        const char* headless = std::getenv("PUBLISHER_BROWSER_HEADLESS");
        std::ofstream out(folder / (platform + ".started.tmp"), std::ios::binary);  // "\n" on every system
        out << "args=" << arguments << "\n"
            << "PUBLISHER_LOCAL_HOME=" << (home ? home : "") << "\n"
            << "PUBLISHER_BROWSER_HEADLESS=" << (headless ? headless : "") << "\n";
    }
    std::filesystem::rename(folder / (platform + ".started.tmp"), folder / (platform + ".started"));

    // Two minutes at most, so a failed test leaves nothing behind for long.
    if (stop.wait_for_ms(120000)) return 3;
    std::ofstream(folder / (platform + ".stopped")) << "stopped\n";
    return 0;
}
