// Starts each program RUNS times, alternating, and reports the time from
// process start to its first window shown (as printed by the start-up probe)
// and the processor time the whole process used (user + system), which a
// busy machine disturbs far less than the wall time.
//   gui_startup_bench RUNS PROGRAM...
// Run under one X server (see run.sh) so both programs see the same display.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Run {
    double window_ms = -1;  // from spawn to the probe's "shown" line; negative on failure
    double cpu_ms = 0;      // user + system time of the process
};

double ms_of(const timeval& time) { return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3; }

Run time_to_window(const std::string& program) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const long long start = monotonic_ns();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        return {};
    }
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto at = output.find("shown ");
    if (at == std::string::npos) return {};
    return {static_cast<double>(std::atoll(output.c_str() + at + 6) - start) / 1e6,
            ms_of(usage.ru_utime) + ms_of(usage.ru_stime)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<std::string> programs(argv + 2, argv + argc);
    std::vector<std::vector<double>> times(programs.size());
    std::vector<std::vector<double>> cpu_times(programs.size());
    for (const auto& program : programs) time_to_window(program);  // warm the file cache
    for (int run = 0; run < runs; ++run)
        for (size_t i = 0; i < programs.size(); ++i) {
            const Run result = time_to_window(programs[i]);
            if (result.window_ms < 0) {
                std::fprintf(stderr, "%s did not report its window\n", programs[i].c_str());
                return 1;
            }
            times[i].push_back(result.window_ms);
            cpu_times[i].push_back(result.cpu_ms);
        }
    std::printf("%-24s %10s %10s %10s %10s\n", "program", "median ms", "min ms", "max ms", "cpu ms");
    for (size_t i = 0; i < programs.size(); ++i) {
        const std::string name = programs[i].substr(programs[i].find_last_of('/') + 1);
        std::printf("%-24s %10.1f %10.1f %10.1f %10.1f\n", name.c_str(), median(times[i]),
                    *std::min_element(times[i].begin(), times[i].end()),
                    *std::max_element(times[i].begin(), times[i].end()), median(cpu_times[i]));
    }
    if (programs.size() == 2) {
        std::printf("ratio of medians (first / second): %.2f\n", median(times[0]) / median(times[1]));
        std::printf("ratio of cpu medians (first / second): %.2f\n", median(cpu_times[0]) / median(cpu_times[1]));
    }
    return 0;
}
