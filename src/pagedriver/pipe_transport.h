#pragma once
// Transport over the browser's --remote-debugging-pipe: the browser reads
// commands from its fd 3 and writes replies and events to its fd 4 (on
// Windows from the two pipe handles named by --remote-debugging-io-pipes),
// each message terminated by a NUL byte.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "pagedriver/transport.h"

namespace pagedriver {

class PipeTransport : public MessageTransport {
public:
    // write_fd carries our commands to the browser, read_fd its messages to
    // us. Both are owned (closed) by the transport. On Windows they are C
    // runtime descriptors of overlapped pipe handles.
    PipeTransport(int write_fd, int read_fd);
    ~PipeTransport() override;

    void limit_message_size(std::size_t max_bytes) override { max_message_bytes_ = max_bytes; }
    void start(MessageHandler on_message, CloseHandler on_close) override;
    void send(const std::string& message) override;
    void close() override;

private:
    void read_loop(MessageHandler on_message, CloseHandler on_close);
    void append_bounded(std::string& message, const char* data, size_t size) const;
    void split_messages(std::string& pending, const char* data, size_t size, const MessageHandler& on_message) const;

    int write_fd_;
    int read_fd_;
#ifdef _WIN32
    // Signalled by close(): ends a read or write under way.
    void* stop_event_ = nullptr;
#else
    int wake_read_fd_ = -1;
    int wake_write_fd_ = -1;
#endif
    std::size_t max_message_bytes_ = static_cast<std::size_t>(-1);
    std::mutex write_mutex_;
    std::atomic<bool> closed_{false};
    std::thread reader_;
};

}  // namespace pagedriver
