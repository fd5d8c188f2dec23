// Built in place of the WebSocket transport when Qt WebSockets is not
// available (the Windows build): choosing that transport then fails with a
// message instead of the build failing.
#include "pagedriver/websocket_transport.h"

#include <QThread>

#include "pagedriver/errors.h"

namespace pagedriver {

struct WebSocketTransport::Handlers {};

WebSocketTransport::WebSocketTransport(const std::string&, int) {
    throw LaunchError(
        "This Quillcast build cannot reach the browser over a WebSocket: it was built "
        "without Qt WebSockets; use a build that has it, or the pipe transport where it is offered");
}

WebSocketTransport::~WebSocketTransport() = default;
void WebSocketTransport::start(MessageHandler, CloseHandler) {}
void WebSocketTransport::send(const std::string&) {}
void WebSocketTransport::close() {}

}  // namespace pagedriver
