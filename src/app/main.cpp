// Program entry: repair missing standard streams, treat a bare start as
// "gui", then hand over to the command line.
#include <cstdio>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QtGlobal>

#include "cli/cli_main.h"
#include "core/program_arguments.h"
#ifdef QUILLCAST_WITH_GUI
#include "gui/app.h"
#endif

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A windowed executable started from the desktop has no console; connect
// missing streams to the null device so every print succeeds.
void repair_standard_streams() {
#ifdef _WIN32
    if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr || GetStdHandle(STD_OUTPUT_HANDLE) == INVALID_HANDLE_VALUE)
        std::freopen("NUL", "w", stdout);
    if (GetStdHandle(STD_ERROR_HANDLE) == nullptr || GetStdHandle(STD_ERROR_HANDLE) == INVALID_HANDLE_VALUE)
        std::freopen("NUL", "w", stderr);
    SetConsoleOutputCP(CP_UTF8);
#else
    for (int fd : {1, 2}) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            dup2(null_fd, fd);
            close(null_fd);
        }
    }
#endif
}

// Qt keeps the JIT stack of its regular expressions in a thread-local object
// inside its DLL. With MinGW's runtime, a process whose worker thread matched
// one hangs on exit, in the C++ runtime's DLL detach (seen under Wine: a
// closed desktop window or a finished parallel publish would leave the
// process behind). The interpreter is fast enough for the short texts
// matched here. Read once by Qt, so this comes before any match.
void avoid_regex_jit_on_windows() {
#ifdef _WIN32
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT")) qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
}

}  // namespace

int main(int argc, char** argv) {
    repair_standard_streams();
    avoid_regex_jit_on_windows();
    std::vector<std::string> args = qc::program_arguments(argc, argv);
    if (args.empty()) args.push_back("gui");
    // Command-line runs need an application object for Qt's event-driven
    // parts (the browser layer's WebSocket transport); the desktop
    // application makes its own.
    std::optional<QCoreApplication> core_app;
    if (args.front() != "gui") core_app.emplace(argc, argv);
    qc::cli::GuiLauncher launch_gui;
#ifdef QUILLCAST_WITH_GUI
    launch_gui = [argc, argv] { return qc::gui::run_app(argc, argv); };
#endif
    return qc::cli::main(args, launch_gui);
}
