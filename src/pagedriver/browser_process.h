#pragma once
// The browser's operating-system process: started with its arguments, its
// standard error collected for failure messages, ended on request.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pagedriver {

class BrowserProcess {
public:
    // Starts executable with args. With with_pipes, the browser gets the
    // DevTools pipe on fds 3 (commands in) and 4 (messages out); take the
    // parent's ends with take_pipe_fds(). Throws LaunchError.
    BrowserProcess(const std::filesystem::path& executable, const std::vector<std::string>& args,
                   bool with_pipes);
    ~BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;

    // Our ends of the pipe: {write to browser, read from browser}; -1 when
    // taken already or not made.
    std::pair<int, int> take_pipe_fds();

    bool running();
    // Exit description ("exit code 21", "killed by signal 9") once ended.
    std::string exit_description();
    // Waits up to timeout_ms for the process to end by itself.
    bool wait_for_exit(int timeout_ms);
    // Ends the process and everything it started (its process group).
    void kill();

    // The last part of what the browser wrote to its standard error.
    std::string error_output() const;
    // Waits (up to timeout_ms) until the browser's standard error is closed,
    // so that error_output() holds its last words.
    void wait_for_error_output(int timeout_ms);
    long pid() const;

private:
    void collect_error_output(int fd, int wake_fd);

    long pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
    int to_browser_fd_ = -1;
    int from_browser_fd_ = -1;
    int stderr_wake_fd_ = -1;
    int stderr_wake_read_fd_ = -1;
    std::thread stderr_reader_;
    mutable std::mutex stderr_mutex_;
    std::string stderr_text_;
    std::atomic<bool> stderr_ended_{false};
    std::mutex state_mutex_;
#ifdef _WIN32
    struct WindowsProcess;
    std::unique_ptr<WindowsProcess> windows_;
#endif
};

}  // namespace pagedriver
