#include "pagedriver/browser_process.h"

#include <chrono>

#include "pagedriver/errors.h"

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#else
#include <QProcess>
#include <io.h>
#include <windows.h>

#include "pagedriver/windows_pipes.h"
#endif

namespace pagedriver {

namespace {
constexpr size_t kKeptErrorOutput = 16 * 1024;
}

#ifndef _WIN32

namespace {

// A socket pair instead of a pipe: writing to a vanished browser then fails
// with EPIPE rather than raising SIGPIPE in the whole program.
std::pair<int, int> make_channel() {
    int fds[2];
    int type = SOCK_STREAM;
#ifdef SOCK_CLOEXEC
    type |= SOCK_CLOEXEC;  // see open_pipe
#endif
    if (::socketpair(AF_UNIX, type, 0, fds) != 0)
        throw LaunchError(std::string("Could not create the browser pipe: ") + std::strerror(errno));
    // Keep both ends above fd 4 so that placing the child's ends on 3 and 4
    // cannot overwrite one another.
    int a = ::fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    int b = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    ::close(fds[0]);
    ::close(fds[1]);
#ifdef SO_NOSIGPIPE
    int on = 1;
    ::setsockopt(a, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
    ::setsockopt(b, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return {a, b};
}

// A pipe whose ends a browser launched by another thread at the same moment
// cannot inherit: close-on-exec from the start where the system allows it.
// An inherited end would keep this launch's exec-error pipe open (the launch
// then waits for that other browser to end) or keep a dead browser's
// channel open (its calls would not fail).
int open_pipe(int fds[2]) {
#ifdef __linux__
    return ::pipe2(fds, O_CLOEXEC);
#else
    if (::pipe(fds) != 0) return -1;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return 0;
#endif
}

// Whether a process of the group still runs. Killed processes whose parent
// is gone linger as zombies until the system reaps them; they do not count.
bool group_has_live_process(pid_t group) {
#ifdef __linux__
    DIR* proc = ::opendir("/proc");
    if (proc) {
        bool live = false;
        while (dirent* entry = ::readdir(proc)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
            std::ifstream file(std::string("/proc/") + entry->d_name + "/stat");
            std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            auto close_paren = stat.rfind(')');
            if (close_paren == std::string::npos) continue;
            std::istringstream fields(stat.substr(close_paren + 1));
            std::string state;
            long parent = 0, process_group = 0;
            fields >> state >> parent >> process_group;
            if (process_group == group && state != "Z" && state != "X") {
                live = true;
                break;
            }
        }
        ::closedir(proc);
        return live;
    }
#endif
    return ::kill(-group, 0) == 0;
}

std::string describe_status(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

}  // namespace

BrowserProcess::BrowserProcess(const std::filesystem::path& executable, const std::vector<std::string>& args,
                               bool with_pipes) {
    std::pair<int, int> commands{-1, -1}, messages{-1, -1};
    if (with_pipes) {
        commands = make_channel();   // .first: browser reads (fd 3), .second: we write
        messages = make_channel();   // .first: browser writes (fd 4), .second: we read
    }
    int err_pipe[2];
    if (open_pipe(err_pipe) != 0) throw LaunchError(std::string("Could not create a pipe: ") + std::strerror(errno));
    int err_read = ::fcntl(err_pipe[0], F_DUPFD_CLOEXEC, 10);
    int err_write = ::fcntl(err_pipe[1], F_DUPFD_CLOEXEC, 10);
    ::close(err_pipe[0]);
    ::close(err_pipe[1]);

    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls are allowed.
    std::string program = executable.string();
    std::vector<std::string> argv_text;
    argv_text.push_back(program);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int exec_error[2];
    if (open_pipe(exec_error) != 0)
        throw LaunchError(std::string("Could not create a pipe: ") + std::strerror(errno));
    int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    pid_t pid = ::fork();
    if (pid < 0) throw LaunchError(std::string("Could not start the browser: ") + std::strerror(errno));
    if (pid == 0) {
        ::setpgid(0, 0);
#ifdef __linux__
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        if (null_fd >= 0) ::dup2(null_fd, 0);
        ::dup2(err_write, 1);
        ::dup2(err_write, 2);
        if (with_pipes) {
            ::dup2(commands.first, 3);
            ::dup2(messages.first, 4);
        }
        ::execv(program.c_str(), argv.data());
        int code = errno;
        [[maybe_unused]] auto ignored = ::write(exec_error[1], &code, sizeof code);
        ::_exit(127);
    }
    pid_ = pid;
    ::close(exec_error[1]);
    ::close(err_write);
    if (null_fd >= 0) ::close(null_fd);
    if (with_pipes) {
        ::close(commands.first);
        ::close(messages.first);
        to_browser_fd_ = commands.second;
        from_browser_fd_ = messages.second;
    }
    int code = 0;
    ssize_t got = ::read(exec_error[0], &code, sizeof code);
    ::close(exec_error[0]);
    if (got == static_cast<ssize_t>(sizeof code)) {
        ::waitpid(pid, nullptr, 0);
        exited_ = true;
        ::close(err_read);
        if (to_browser_fd_ >= 0) ::close(to_browser_fd_);
        if (from_browser_fd_ >= 0) ::close(from_browser_fd_);
        to_browser_fd_ = from_browser_fd_ = -1;
        throw LaunchError("Could not start the browser " + program + ": " + std::strerror(code));
    }
    int wake[2] = {-1, -1};
    if (open_pipe(wake) == 0) {
        stderr_wake_fd_ = wake[1];
        stderr_wake_read_fd_ = wake[0];
    }
    stderr_reader_ = std::thread([this, err_read, wake_read = wake[0]] { collect_error_output(err_read, wake_read); });
}

BrowserProcess::~BrowserProcess() {
    kill();
    if (stderr_wake_fd_ >= 0) {
        char byte = 1;
        [[maybe_unused]] auto ignored = ::write(stderr_wake_fd_, &byte, 1);
    }
    if (stderr_reader_.joinable()) stderr_reader_.join();
    if (stderr_wake_fd_ >= 0) ::close(stderr_wake_fd_);
    if (stderr_wake_read_fd_ >= 0) ::close(stderr_wake_read_fd_);
    if (to_browser_fd_ >= 0) ::close(to_browser_fd_);
    if (from_browser_fd_ >= 0) ::close(from_browser_fd_);
}

void BrowserProcess::collect_error_output(int fd, int wake_fd) {
    char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        int ready = ::poll(fds, wake_fd >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (wake_fd >= 0 && fds[1].revents != 0) break;
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        std::lock_guard lock(stderr_mutex_);
        stderr_text_.append(buffer, static_cast<size_t>(got));
        if (stderr_text_.size() > 2 * kKeptErrorOutput)
            stderr_text_.erase(0, stderr_text_.size() - kKeptErrorOutput);
    }
    ::close(fd);
    stderr_ended_ = true;
}

void BrowserProcess::wait_for_error_output(int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!stderr_ended_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool BrowserProcess::running() {
    std::lock_guard lock(state_mutex_);
    if (exited_) return false;
    int status = 0;
    pid_t done = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
    if (done == static_cast<pid_t>(pid_)) {
        exited_ = true;
        status_ = status;
        return false;
    }
    return done == 0;
}

std::string BrowserProcess::exit_description() {
    if (running()) return "running";
    std::lock_guard lock(state_mutex_);
    return describe_status(status_);
}

void BrowserProcess::kill() {
    if (pid_ <= 0) return;
    // The whole group: the browser's helpers (zygote, renderers, GPU) too.
    ::kill(-static_cast<pid_t>(pid_), SIGKILL);
    if (running()) {
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
        wait_for_exit(5000);
    }
    // SIGKILL is delivered asynchronously; wait (briefly) until the group's
    // processes are gone so that nothing outlives the call.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (group_has_live_process(static_cast<pid_t>(pid_)) && std::chrono::steady_clock::now() < deadline) {
        ::kill(-static_cast<pid_t>(pid_), SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

long BrowserProcess::pid() const { return pid_; }

#else  // _WIN32

struct BrowserProcess::WindowsProcess {
    QProcess process;
};

namespace {

// The browser's pipe ends are inheritable from their creation until the
// browser has started; launches wait for each other so that no other
// browser inherits them (it would keep the pipe open after ours has gone).
std::mutex launch_mutex;

// Our overlapped ends as C runtime descriptors, the form the transport takes.
int descriptor_of(void* handle) { return _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0); }

}  // namespace

BrowserProcess::BrowserProcess(const std::filesystem::path& executable, const std::vector<std::string>& args,
                               bool with_pipes)
    : windows_(std::make_unique<WindowsProcess>()) {
    QStringList arguments;
    for (const auto& arg : args) arguments << QString::fromStdString(arg);
    windows_->process.setProcessChannelMode(QProcess::SeparateChannels);
    windows_->process.setStandardOutputFile(QProcess::nullDevice());

    std::lock_guard launching(launch_mutex);
    std::optional<WindowsPipes> pipes;
    if (with_pipes) {
        pipes = create_devtools_pipes();
        arguments << QString::fromStdString(pipes->browser_switch());
    }
    windows_->process.start(QString::fromStdWString(executable.wstring()), arguments);
    const bool started = windows_->process.waitForStarted(30000);
    if (pipes) {
        pipes->close_browser_ends();
        if (started) {
            to_browser_fd_ = descriptor_of(pipes->to_browser);
            from_browser_fd_ = descriptor_of(pipes->from_browser);
        } else {
            CloseHandle(pipes->to_browser);
            CloseHandle(pipes->from_browser);
        }
    }
    if (!started)
        throw LaunchError("Could not start the browser " + executable.string() + ": " +
                          windows_->process.errorString().toStdString());
    pid_ = static_cast<long>(windows_->process.processId());
}

BrowserProcess::~BrowserProcess() {
    kill();
    if (to_browser_fd_ >= 0) _close(to_browser_fd_);
    if (from_browser_fd_ >= 0) _close(from_browser_fd_);
}

void BrowserProcess::collect_error_output(int, int) {}

void BrowserProcess::wait_for_error_output(int) { running(); }

bool BrowserProcess::running() {
    std::lock_guard lock(state_mutex_);
    windows_->process.waitForFinished(0);
    QByteArray err = windows_->process.readAllStandardError();
    if (!err.isEmpty()) {
        std::lock_guard text_lock(stderr_mutex_);
        stderr_text_.append(err.constData(), static_cast<size_t>(err.size()));
        if (stderr_text_.size() > 2 * kKeptErrorOutput) stderr_text_.erase(0, stderr_text_.size() - kKeptErrorOutput);
    }
    return windows_->process.state() != QProcess::NotRunning;
}

std::string BrowserProcess::exit_description() {
    if (running()) return "running";
    return "exit code " + std::to_string(windows_->process.exitCode());
}

void BrowserProcess::kill() {
    if (running()) {
        windows_->process.kill();
        windows_->process.waitForFinished(5000);
    }
}

long BrowserProcess::pid() const { return pid_; }

#endif

std::pair<int, int> BrowserProcess::take_pipe_fds() {
    std::pair<int, int> fds{to_browser_fd_, from_browser_fd_};
    to_browser_fd_ = from_browser_fd_ = -1;
    return fds;
}

bool BrowserProcess::wait_for_exit(int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string BrowserProcess::error_output() const {
    std::lock_guard lock(stderr_mutex_);
    if (stderr_text_.size() <= kKeptErrorOutput) return stderr_text_;
    return stderr_text_.substr(stderr_text_.size() - kKeptErrorOutput);
}

}  // namespace pagedriver
