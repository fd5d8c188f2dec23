/*
 * Carries messages over a QWebSocket that, once set up, is used only on a private thread: other
 * threads post their work to its event loop. The constructor blocks until the connection opens,
 * fails or times out. Incoming events reach the user through the shared Handlers, which hold back
 * messages and a close notice that come before start(). close() deletes the socket on its own
 * thread, waits for that thread to end and reports the close if nothing has done so yet.
 */
#include "pagedriver/websocket_transport.h"

#include <future>
#include <mutex>

#include <QThread>
#include <QUrl>
#include <QWebSocket>

#include "pagedriver/errors.h"

namespace pagedriver {

// Handlers are installed after the socket is open; messages that arrive in
// between are kept and delivered at start().
struct WebSocketTransport::Handlers {
    std::mutex mutex;
    MessageHandler on_message;
    CloseHandler on_close;
    std::vector<std::string> early;
    bool close_reported = false;
    std::string early_close;

    void message(std::string text) {
        MessageHandler handler;
        {
            std::lock_guard lock(mutex);
            if (!on_message) {
                early.push_back(std::move(text));
                return;
            }
            // The copy lets the handler run with the lock released.
            handler = on_message;
        }
        handler(std::move(text));
    }
    void closed(const std::string& reason) {
        CloseHandler handler;
        {
            std::lock_guard lock(mutex);
            if (close_reported) return;
            if (!on_close) {
                // close_reported stays false so that start() can still report this close. The kept
                // reason must not be empty, because start() takes an empty one to mean that no
                // close happened.
                early_close = reason.empty() ? "closed" : reason;
                return;
            }
            close_reported = true;
            handler = on_close;
        }
        handler(reason);
    }
};

WebSocketTransport::WebSocketTransport(const std::string& ws_url, int timeout_ms)
    : thread_(std::make_unique<QThread>()), handlers_(std::make_shared<Handlers>()) {
    thread_->setObjectName("pagedriver-websocket");
    thread_->start();
    // Shared with the slots, which can still run after the wait below has timed out.
    auto opened = std::make_shared<std::promise<std::string>>();
    auto result = opened->get_future();
    auto handlers = handlers_;
    QWebSocket* socket = new QWebSocket();
    socket->setMaxAllowedIncomingMessageSize(512 * 1024 * 1024);
    socket->moveToThread(thread_.get());
    socket_ = socket;
    QMetaObject::invokeMethod(socket, [socket, opened, handlers, url = QString::fromStdString(ws_url)] {
        // A promise can be set only once, and the error signal can also fire after connecting. The
        // flag needs no lock because both slots run on the socket's thread.
        auto settled = std::make_shared<bool>(false);
        QObject::connect(socket, &QWebSocket::connected, socket, [opened, settled] {
            if (!*settled) { *settled = true; opened->set_value(std::string()); }
        });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, [socket, opened, settled](QAbstractSocket::SocketError) {
            if (!*settled) { *settled = true; opened->set_value(socket->errorString().toStdString()); }
        });
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [handlers](const QString& text) {
            handlers->message(text.toStdString());
        });
        QObject::connect(socket, &QWebSocket::disconnected, socket, [handlers, socket] {
            handlers->closed("the browser closed the WebSocket connection (" + socket->closeReason().toStdString() + ")");
        });
        socket->open(QUrl(url));
    }, Qt::QueuedConnection);
    if (result.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready) {
        // The destructor does not run for a constructor that throws, so the socket and the running
        // thread are ended here.
        close();
        throw LaunchError("Could not connect to the browser at " + ws_url + " within " +
                          std::to_string(timeout_ms) + " ms");
    }
    std::string error = result.get();
    if (!error.empty()) {
        close();
        throw LaunchError("Could not connect to the browser at " + ws_url + ": " + error);
    }
}

WebSocketTransport::~WebSocketTransport() { close(); }

void WebSocketTransport::start(MessageHandler on_message, CloseHandler on_close) {
    std::vector<std::string> early;
    std::string early_close;
    {
        std::lock_guard lock(handlers_->mutex);
        handlers_->on_message = on_message;
        handlers_->on_close = on_close;
        early.swap(handlers_->early);
        early_close = handlers_->early_close;
    }
    // Kept messages go out before a kept close notice, with the lock released because closed()
    // takes it again.
    for (auto& message : early) on_message(std::move(message));
    if (!early_close.empty()) handlers_->closed(early_close);
}

void WebSocketTransport::send(const std::string& message) {
    if (closed_) return;
    QWebSocket* socket = socket_;
    QMetaObject::invokeMethod(socket, [socket, text = QString::fromStdString(message)] {
        socket->sendTextMessage(text);
    }, Qt::QueuedConnection);
}

void WebSocketTransport::close() {
    if (closed_.exchange(true)) return;
    QWebSocket* socket = socket_;
    auto handlers = handlers_;
    if (socket) {
        QMetaObject::invokeMethod(socket, [socket] {
            // Disconnecting first keeps abort() from being reported as a close by the browser. The
            // socket is deleted on the thread it lives on, before the event loop is told to quit.
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
            socket->abort();
            delete socket;
            QThread::currentThread()->quit();
        }, Qt::QueuedConnection);
    } else {
        thread_->quit();
    }
    thread_->wait();
    // Does nothing if a close was already reported; before start() the notice is kept instead.
    handlers->closed("the connection was closed");
}

}  // namespace pagedriver
