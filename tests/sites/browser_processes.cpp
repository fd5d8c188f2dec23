/*
 * Finds the processes of a browser by walking /proc: a folder with a numeric name is a process,
 * its cmdline file gives the arguments to compare and its stat file tells whether it still lives.
 * Processes can end during the walk, so a file that cannot be read counts as no arguments or as
 * not alive. If /proc cannot be opened, the result is empty.
 */
#include "browser_processes.h"

#include <fstream>
#include <iterator>
#include <string>

namespace sites {

namespace fs = std::filesystem;

namespace {

// The arguments of a process, from /proc/<pid>/cmdline.
std::vector<std::string> arguments_of(const fs::path& process_dir) {
    std::ifstream in(process_dir / "cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    for (size_t i = 0; i < cmdline.size(); ++i)
        if (cmdline[i] == '\0') {
            arguments.push_back(cmdline.substr(start, i - start));
            start = i + 1;
        }
    // Arguments normally each end in a zero byte; this keeps a last one that lacks it.
    if (start < cmdline.size()) arguments.push_back(cmdline.substr(start));
    return arguments;
}

// False for a process that has ended but is not yet reaped (a zombie).
bool alive(const fs::path& process_dir) {
    std::ifstream stat(process_dir / "stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The program name in parentheses may itself hold spaces and parentheses, so the last one
    // counts: in "42 (a) b) S 1" the state is the S, two characters after it.
    const size_t close_paren = line.rfind(')');
    if (close_paren == std::string::npos || close_paren + 2 >= line.size()) return false;
    const char state = line[close_paren + 2];
    return state != 'Z' && state != 'X';
}

}  // namespace

std::vector<long long> browser_processes_on(const fs::path& profile, bool main_only) {
    const std::string marker = "--user-data-dir=" + profile.string();
    std::vector<long long> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        bool on_profile = false;
        bool helper = false;
        for (const auto& argument : arguments_of(entry.path())) {
            // The whole argument must match, so /tmp/p does not find a browser on /tmp/p2.
            if (argument == marker) on_profile = true;
            if (argument.rfind("--type=", 0) == 0) helper = true;
        }
        if (on_profile && !(main_only && helper) && alive(entry.path())) found.push_back(std::stoll(name));
    }
    return found;
}

bool browser_runs_on(const fs::path& profile) { return !browser_processes_on(profile).empty(); }

}  // namespace sites
