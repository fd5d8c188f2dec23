#pragma once
// Transport over the browser's DevTools WebSocket on 127.0.0.1. The socket
// lives on a private Qt thread with its own event loop, so the caller's
// thread needs no event loop. A QCoreApplication must exist.

#include <atomic>
#include <memory>
#include <string>

#include "pagedriver/transport.h"

class QThread;
class QWebSocket;

namespace pagedriver {

class WebSocketTransport : public MessageTransport {
public:
    // Connects to ws_url ("ws://127.0.0.1:<port>/devtools/browser/<id>").
    // Throws LaunchError when the connection is not open within timeout_ms.
    WebSocketTransport(const std::string& ws_url, int timeout_ms);
    ~WebSocketTransport() override;

    void start(MessageHandler on_message, CloseHandler on_close) override;
    void send(const std::string& message) override;
    void close() override;

private:
    std::unique_ptr<QThread> thread_;
    QWebSocket* socket_ = nullptr;  // owned by thread_'s event loop
    struct Handlers;
    std::shared_ptr<Handlers> handlers_;
    std::atomic<bool> closed_{false};
};

}  // namespace pagedriver
