#pragma once
// The DevTools protocol client: numbered commands with blocking replies and
// events routed to handlers by session id. What the browser relays for a page
// (console arguments, evaluation results, event payloads) is outside input,
// so every incoming message is bounded in size and nesting before it is
// parsed; one past the bounds is refused alone and the connection goes on.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "pagedriver/transport.h"

namespace pagedriver {

// Bounds of one incoming message. The defaults leave room for the largest
// messages a run needs (viewport screenshots of a few megabytes; the browser
// itself nests no deeper than about 300 levels) and keep every later walk of a
// parsed value (copies, dumps) far from the end of the stack of any thread.
struct MessageLimits {
    std::size_t max_bytes = 32 * 1024 * 1024;
    int max_depth = 256;
};

class Connection {
public:
    using Json = nlohmann::json;
    // Called on the transport's reader thread. A handler must not call
    // send() (it would wait for itself); post() is fine.
    using EventHandler = std::function<void(const std::string& method, const Json& params)>;

    // A message longer than limits.max_bytes or nested deeper than
    // limits.max_depth is not parsed: the command it answers fails with a
    // ProtocolError that says so; an event is dropped (and counted).
    explicit Connection(std::unique_ptr<MessageTransport> transport, MessageLimits limits = {});
    ~Connection();

    // Sends a command and waits for its reply. session empty addresses the
    // browser. Throws ProtocolError for an error reply, TimeoutError when no
    // reply came within timeout_ms, BrowserClosedError when the connection is
    // or becomes closed.
    Json send(const std::string& method, const Json& params = Json::object(),
              const std::string& session = {}, int timeout_ms = 30000);

    // Like send(), but gives up waiting (returning nothing) as soon as
    // abandon() answers true; it is asked every few milliseconds, outside the
    // connection's lock. A late reply is dropped.
    std::optional<Json> send_unless(const std::string& method, const Json& params, const std::string& session,
                                    int timeout_ms, const std::function<bool()>& abandon);

    // Sends a command without waiting; its reply is dropped.
    void post(const std::string& method, const Json& params = Json::object(), const std::string& session = {});

    // One handler per session id (empty: browser-level events).
    void set_event_handler(const std::string& session, EventHandler handler);
    void remove_event_handler(const std::string& session);
    // Called once, when the connection closes for whatever reason.
    void set_close_handler(std::function<void()> handler);

    // Fails every pending and later command with BrowserClosedError(reason).
    void close(const std::string& reason);
    bool closed() const;
    std::string close_reason() const;

    // Waits ms milliseconds; throws BrowserClosedError at once when the
    // connection closes meanwhile.
    void sleep(int ms);
    // Throws BrowserClosedError when closed.
    void check_open() const;

    // Number of incoming messages refused for their size or nesting.
    int refused_messages() const;

    // Shuts the transport down (joins its reader thread).
    void shutdown_transport();

private:
    struct Pending;
    int next_id();
    std::optional<Json> wait_for_reply(int id, const std::shared_ptr<Pending>& pending, const std::string& method,
                                       int timeout_ms, const std::function<bool()>& abandon);
    void on_message(const std::string& text);
    void refuse(std::optional<int> id, const std::string& reason);
    void on_transport_closed(const std::string& reason);
    void write(int id, const std::string& method, const Json& params, const std::string& session);

    std::unique_ptr<MessageTransport> transport_;
    const MessageLimits limits_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int last_id_ = 0;
    std::map<int, std::shared_ptr<Pending>> pending_;
    std::map<std::string, std::shared_ptr<EventHandler>> handlers_;
    std::function<void()> close_handler_;
    int refused_ = 0;
    bool closed_ = false;
    std::string close_reason_;
};

}  // namespace pagedriver
