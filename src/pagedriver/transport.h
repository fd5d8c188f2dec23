#pragma once
// A bidirectional channel of DevTools protocol messages (one JSON text each).

#include <cstddef>
#include <functional>
#include <string>

namespace pagedriver {

class MessageTransport {
public:
    using MessageHandler = std::function<void(std::string message)>;
    using CloseHandler = std::function<void(std::string reason)>;

    virtual ~MessageTransport() = default;

    // Starts delivering messages and the close notice (at most once) on the
    // transport's own reader thread.
    virtual void start(MessageHandler on_message, CloseHandler on_close) = 0;
    // Bounds what the transport keeps of one incoming message: a longer one is
    // handed on cut to its first max_bytes + 1 bytes (the rest is read and
    // dropped), so the receiver can tell it is too long and still read its
    // head. Called before start(). A transport whose library assembles each
    // message whole may keep the message whole instead.
    virtual void limit_message_size(std::size_t max_bytes) { (void)max_bytes; }
    // Sends one message. Thread-safe; does nothing once closed.
    virtual void send(const std::string& message) = 0;
    // Stops reading and releases the channel. Thread-safe and idempotent;
    // waits for the reader thread to end.
    virtual void close() = 0;
};

}  // namespace pagedriver
