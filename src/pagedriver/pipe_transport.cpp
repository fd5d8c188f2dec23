#include "pagedriver/pipe_transport.h"

#include <algorithm>

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace pagedriver {

#ifndef _WIN32

namespace {

// Writes everything or gives up when the peer is gone. Sockets are used so
// that a vanished browser gives EPIPE instead of a SIGPIPE.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
#ifdef MSG_NOSIGNAL
        ssize_t written = ::send(fd, data, size, MSG_NOSIGNAL);
#else
        ssize_t written = ::write(fd, data, size);
#endif
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

PipeTransport::PipeTransport(int write_fd, int read_fd) : write_fd_(write_fd), read_fd_(read_fd) {
    int wake[2];
    if (::pipe(wake) == 0) {
        wake_read_fd_ = wake[0];
        wake_write_fd_ = wake[1];
        ::fcntl(wake_read_fd_, F_SETFD, FD_CLOEXEC);
        ::fcntl(wake_write_fd_, F_SETFD, FD_CLOEXEC);
    }
}

PipeTransport::~PipeTransport() {
    close();
    if (write_fd_ >= 0) ::close(write_fd_);
    if (read_fd_ >= 0) ::close(read_fd_);
    if (wake_read_fd_ >= 0) ::close(wake_read_fd_);
    if (wake_write_fd_ >= 0) ::close(wake_write_fd_);
}

void PipeTransport::send(const std::string& message) {
    if (closed_) return;
    std::lock_guard lock(write_mutex_);
    // The terminating NUL is part of the framing.
    write_all(write_fd_, message.c_str(), message.size() + 1);
}

void PipeTransport::close() {
    if (!closed_.exchange(true) && wake_write_fd_ >= 0) {
        char byte = 1;
        [[maybe_unused]] auto ignored = ::write(wake_write_fd_, &byte, 1);
    }
    if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
}

void PipeTransport::read_loop(MessageHandler on_message, CloseHandler on_close) {
    std::string pending;
    char buffer[65536];
    std::string reason = "the browser closed the connection";
    while (!closed_) {
        pollfd fds[2] = {{read_fd_, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}};
        int ready = ::poll(fds, wake_read_fd_ >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            reason = "reading from the browser failed";
            break;
        }
        if (fds[1].revents != 0) break;
        ssize_t got = ::read(read_fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        split_messages(pending, buffer, static_cast<size_t>(got), on_message);
    }
    on_close(reason);
}

#endif  // Windows: pipe_transport_windows.cpp

void PipeTransport::start(MessageHandler on_message, CloseHandler on_close) {
    reader_ = std::thread([this, on_message = std::move(on_message), on_close = std::move(on_close)] {
        read_loop(on_message, on_close);
    });
}

// Keeps at most max_message_bytes_ + 1 bytes of a message: enough for the
// receiver to see that it is too long, without holding all of it.
void PipeTransport::append_bounded(std::string& message, const char* data, size_t size) const {
    const size_t keep = max_message_bytes_ == static_cast<size_t>(-1) ? max_message_bytes_ : max_message_bytes_ + 1;
    if (message.size() >= keep) return;
    message.append(data, std::min(size, keep - message.size()));
}

// Hands every NUL-terminated message in data to on_message; the unfinished
// tail stays in pending for the next read.
void PipeTransport::split_messages(std::string& pending, const char* data, size_t size,
                                   const MessageHandler& on_message) const {
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\0') continue;
        append_bounded(pending, data + start, i - start);
        on_message(std::move(pending));
        pending.clear();
        start = i + 1;
    }
    append_bounded(pending, data + start, size - start);
}

}  // namespace pagedriver
