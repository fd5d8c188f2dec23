#pragma once
// Transport over the browser's --remote-debugging-pipe: the browser reads
// commands from its fd 3 and writes replies and events to its fd 4, each
// message terminated by a NUL byte.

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
    // us. Both are owned (closed) by the transport.
    PipeTransport(int write_fd, int read_fd);
    ~PipeTransport() override;

    void limit_message_size(std::size_t max_bytes) override { max_message_bytes_ = max_bytes; }
    void start(MessageHandler on_message, CloseHandler on_close) override;
    void send(const std::string& message) override;
    void close() override;

private:
    void read_loop(MessageHandler on_message, CloseHandler on_close);
    void append_bounded(std::string& message, const char* data, size_t size) const;

    int write_fd_;
    int read_fd_;
    int wake_read_fd_ = -1;
    int wake_write_fd_ = -1;
    std::size_t max_message_bytes_ = static_cast<std::size_t>(-1);
    std::mutex write_mutex_;
    std::atomic<bool> closed_{false};
    std::thread reader_;
};

}  // namespace pagedriver
