/*
 * Delivers stop requests between processes and turns a received one into a cancelled token. A
 * watch runs a thread that blocks until a stop request or the watch's own quit message arrives;
 * the destructor sends that message and joins the thread before closing what it waits on. The
 * token is kept by reference, so it must outlive the watch. The system's handlers reach the
 * current watch through process-wide variables, which a second watch would overwrite.
 */
#include "core/process_stop.h"

#include <atomic>
#include <iterator>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>
#endif

namespace qc {

#ifdef _WIN32

namespace {

// A console handler receives no user data, so the token is passed through this variable. It is
// atomic because Windows calls the handler on a separate thread.
std::atomic<CancellationToken*> console_token{nullptr};

BOOL WINAPI on_console_event(DWORD) {
    CancellationToken* token = console_token.load();
    // FALSE hands the event to the next handler, in the end the default one, which ends the
    // process.
    if (!token) return FALSE;
    token->cancel();
    return TRUE;
}

std::wstring stop_event_name(ProcessId pid) { return L"Local\\QuillcastStop-" + std::to_wstring(pid); }

}  // namespace

struct StopRequestWatch::Impl {
    HANDLE stop_event = nullptr;
    HANDLE quit_event = nullptr;
    std::thread waiter;
};

StopRequestWatch::StopRequestWatch(CancellationToken& token) : impl_(std::make_unique<Impl>()) {
    console_token.store(&token);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    // A manual-reset event, initially unset: once signalled it stays set, so a request that
    // arrives before the thread starts waiting is still seen.
    impl_->stop_event = CreateEventW(nullptr, TRUE, FALSE, stop_event_name(GetCurrentProcessId()).c_str());
    impl_->quit_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!impl_->stop_event || !impl_->quit_event) return;
    impl_->waiter = std::thread([stop = impl_->stop_event, quit = impl_->quit_event, &token] {
        HANDLE handles[2] = {stop, quit};
        // WAIT_OBJECT_0 stands for the first handle, the stop event. If both are set the lower
        // index is reported, so a pending stop still cancels during shutdown.
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) token.cancel();
    });
}

StopRequestWatch::~StopRequestWatch() {
    // The thread must have ended before its handles are closed below.
    if (impl_->quit_event) SetEvent(impl_->quit_event);
    if (impl_->waiter.joinable()) impl_->waiter.join();
    SetConsoleCtrlHandler(on_console_event, FALSE);
    console_token.store(nullptr);
    if (impl_->stop_event) CloseHandle(impl_->stop_event);
    if (impl_->quit_event) CloseHandle(impl_->quit_event);
}

bool request_process_stop(ProcessId pid) {
    HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, stop_event_name(pid).c_str());
    if (!event) return false;
    const bool delivered = SetEvent(event) != 0;
    CloseHandle(event);
    return delivered;
}

bool kill_process(ProcessId pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process) return false;
    const bool killed = TerminateProcess(process, 1) != 0;
    CloseHandle(process);
    return killed;
}

bool process_running(ProcessId pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // A process object can outlive its process while handles to it are open, so opening it proves
    // little; the exit code decides.
    if (!process) return false;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

#else

namespace {

// The signal handler may only write to a pipe; a thread reads it and cancels.
int stop_pipe_write = -1;
constexpr char SIGNAL_BYTE = 's';
constexpr char QUIT_BYTE = 'q';
constexpr int WATCHED_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// Restores errno because the signal may land between a failed call and the interrupted code's look
// at errno.
extern "C" void on_stop_signal(int) {
    const int saved = errno;
    if (stop_pipe_write >= 0) {
        const char byte = SIGNAL_BYTE;
        [[maybe_unused]] ssize_t written = ::write(stop_pipe_write, &byte, 1);
    }
    errno = saved;
}

}  // namespace

struct StopRequestWatch::Impl {
    int pipe_fds[2] = {-1, -1};
    struct sigaction previous[std::size(WATCHED_SIGNALS)] = {};
    std::thread reader;
};

StopRequestWatch::StopRequestWatch(CancellationToken& token) : impl_(std::make_unique<Impl>()) {
    // Without a pipe no handler is installed, and the signals keep their previous effect.
    if (::pipe(impl_->pipe_fds) != 0) return;
    stop_pipe_write = impl_->pipe_fds[1];
    // The write end and the reader are in place before the handlers, so the first signal caught
    // already has somewhere to go.
    impl_->reader = std::thread([read_fd = impl_->pipe_fds[0], &token] {
        char byte = 0;
        for (;;) {
            const ssize_t n = ::read(read_fd, &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || byte == QUIT_BYTE) return;
            token.cancel();
        }
    });
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Lets interrupted system calls that support it resume instead of failing with EINTR elsewhere
    // in the program.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(WATCHED_SIGNALS); ++i) sigaction(WATCHED_SIGNALS[i], &action, &impl_->previous[i]);
}

StopRequestWatch::~StopRequestWatch() {
    if (impl_->pipe_fds[1] < 0) return;
    // The old actions come back before the pipe is closed. The quit byte queues behind signal
    // bytes already written, so those still cancel the token.
    for (size_t i = 0; i < std::size(WATCHED_SIGNALS); ++i) sigaction(WATCHED_SIGNALS[i], &impl_->previous[i], nullptr);
    const char byte = QUIT_BYTE;
    [[maybe_unused]] ssize_t written = ::write(impl_->pipe_fds[1], &byte, 1);
    if (impl_->reader.joinable()) impl_->reader.join();
    stop_pipe_write = -1;
    ::close(impl_->pipe_fds[0]);
    ::close(impl_->pipe_fds[1]);
}

// The check on pid matters: kill() takes 0 or a negative number as a group of processes.
bool request_process_stop(ProcessId pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGTERM) == 0; }

bool kill_process(ProcessId pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGKILL) == 0; }

bool process_running(ProcessId pid) {
    if (pid <= 0) return false;
#ifdef __linux__
    // A zombie still answers kill(pid, 0); its state letter tells it apart.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return false;
    std::string line;
    std::getline(stat, line);
    // The program name stands in parentheses and may itself contain ")", so the last one counts.
    // In "42 (a) b) S 1" it is at index 8 and the state "S" at 10.
    const size_t close_paren = line.rfind(')');
    if (close_paren == std::string::npos || close_paren + 2 >= line.size()) return false;
    const char state = line[close_paren + 2];
    return state != 'Z' && state != 'X';
#else
    // EPERM means that the process exists but may not be signalled by this user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

#endif

}  // namespace qc
