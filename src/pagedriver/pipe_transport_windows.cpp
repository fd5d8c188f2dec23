// The DevTools pipe on Windows: overlapped reads and writes on our ends of
// the two named pipes, so that close() can end them through an event.
#include "pagedriver/pipe_transport.h"

#ifdef _WIN32

#include <windows.h>
#include <io.h>

#include <algorithm>

namespace pagedriver {

namespace {

HANDLE handle_of(int fd) { return fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE; }

enum class IoEnd { Done, Stopped, Failed };

// Waits for an overlapped operation begun on handle, or for stop. A stopped
// operation is cancelled and waited for, so its buffer is no longer in use.
IoEnd finish_io(HANDLE handle, OVERLAPPED& io, HANDLE stop, DWORD& transferred) {
    HANDLE waits[2] = {io.hEvent, stop};
    const DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    if (which == WAIT_OBJECT_0 + 1) {
        CancelIoEx(handle, &io);
        GetOverlappedResult(handle, &io, &transferred, TRUE);
        return IoEnd::Stopped;
    }
    if (which != WAIT_OBJECT_0) return IoEnd::Failed;
    return GetOverlappedResult(handle, &io, &transferred, FALSE) ? IoEnd::Done : IoEnd::Failed;
}

// Starts an overlapped read or write and waits for it (or for stop).
IoEnd transfer(HANDLE handle, bool reading, char* data, DWORD size, HANDLE stop, DWORD& transferred) {
    OVERLAPPED io{};
    io.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!io.hEvent) return IoEnd::Failed;
    transferred = 0;
    const BOOL done = reading ? ReadFile(handle, data, size, &transferred, &io)
                              : WriteFile(handle, data, size, &transferred, &io);
    IoEnd end = IoEnd::Done;
    if (!done) end = GetLastError() == ERROR_IO_PENDING ? finish_io(handle, io, stop, transferred) : IoEnd::Failed;
    else GetOverlappedResult(handle, &io, &transferred, FALSE);
    const DWORD error = GetLastError();
    CloseHandle(io.hEvent);
    SetLastError(error);
    return end;
}

}  // namespace

PipeTransport::PipeTransport(int write_fd, int read_fd) : write_fd_(write_fd), read_fd_(read_fd) {
    stop_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

PipeTransport::~PipeTransport() {
    close();
    if (write_fd_ >= 0) _close(write_fd_);
    if (read_fd_ >= 0) _close(read_fd_);
    if (stop_event_) CloseHandle(stop_event_);
}

void PipeTransport::send(const std::string& message) {
    if (closed_) return;
    std::lock_guard lock(write_mutex_);
    // The terminating NUL is part of the framing.
    std::string framed = message;
    framed.push_back('\0');
    const HANDLE handle = handle_of(write_fd_);
    size_t sent = 0;
    while (sent < framed.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(framed.size() - sent, 1 << 20));
        if (transfer(handle, false, framed.data() + sent, chunk, stop_event_, written) != IoEnd::Done) return;
        sent += written;
    }
}

void PipeTransport::close() {
    if (!closed_.exchange(true) && stop_event_) SetEvent(stop_event_);
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
}

void PipeTransport::read_loop(MessageHandler on_message, CloseHandler on_close) {
    std::string pending;
    char buffer[65536];
    const HANDLE handle = handle_of(read_fd_);
    std::string reason = "the browser closed the connection";
    while (!closed_) {
        DWORD got = 0;
        const IoEnd end = transfer(handle, true, buffer, sizeof buffer, stop_event_, got);
        if (end == IoEnd::Stopped) break;
        // A broken pipe is the browser's end closing: the usual way it goes.
        if (end == IoEnd::Failed) {
            if (GetLastError() != ERROR_BROKEN_PIPE) reason = "reading from the browser failed";
            break;
        }
        split_messages(pending, buffer, got, on_message);
    }
    on_close(reason);
}

}  // namespace pagedriver

#endif
