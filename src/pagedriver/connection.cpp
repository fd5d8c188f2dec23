/*
 * Numbers outgoing commands, matches replies to the threads waiting for them, and hands events to
 * the handler of their session. A sender registers a Pending under mutex_, writes the command and
 * sleeps on changed_, until on_message() or refuse() fills that entry on a transport callback and
 * wakes everyone. Each incoming message is first measured without parsing, so one over the limits
 * costs a single command or event and not the connection. Closing happens once: it stores the
 * reason, wakes all waiters and then runs the close handler. The mutex is never held while the
 * transport sends or a handler or abandon() runs, which lets those call back into the connection.
 */
#include "pagedriver/connection.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>

#include "pagedriver/errors.h"

namespace pagedriver {

namespace {

// Oversized messages are scanned only this far for the id of the command they
// answer (the browser writes "id" first).
constexpr std::size_t kHeadBytes = 4096;

// What one pass over a message tells without parsing it: how deep its arrays
// and objects nest, and the integer "id" of its top-level object if it has
// one. No recursion, so any nesting can be measured safely.
struct MessageShape {
    int depth = 0;
    std::optional<int> id;
};

// Reads the number that follows a colon, skipping JSON whitespace first. Text that doesn't start
// with a number, such as null or a quoted string, gives nothing, and so does a value too large for
// int.
std::optional<int> integer_at(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    int value = 0;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + at) return std::nullopt;
    return value;
}

// Walks the text once, tracking just enough state to tell structure from string contents. For
// {"id":7,"result":{"id":9}} the brace makes depth 1 and expects a name, the string "id" arms
// id_value_next, and the colon reads 7. The inner "id" sits at depth 2, so it is not taken for a
// name, and the result is depth 2 with id 7.
MessageShape shape_of(std::string_view text) {
    MessageShape shape;
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    bool top_is_object = false;
    bool name_expected = false;  // the next string at depth 1 names a member
    bool in_name = false;
    bool id_value_next = false;
    std::size_t name_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            // The character after a backslash is skipped, so an escaped quote doesn't end the
            // string and brackets inside strings never count as nesting.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
                // Only a member name can arm the id. A string value "id", as in {"method":"id"},
                // leaves it alone because name_expected was cleared by the name before it. Once an
                // id has been read, later ones are ignored.
                if (in_name) id_value_next = !shape.id && text.substr(name_start, i - name_start) == "id";
                in_name = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            in_name = depth == 1 && top_is_object && name_expected;
            name_start = i + 1;
            name_expected = false;
            break;
        case '{':
        case '[':
            // A top-level array has no member names, so its strings are never considered as ids.
            if (depth == 0) top_is_object = c == '{';
            if (++depth == 1) name_expected = top_is_object;
            shape.depth = std::max(shape.depth, depth);
            break;
        case '}':
        case ']':
            --depth;
            break;
        case ',':
            if (depth == 1) name_expected = top_is_object;
            break;
        case ':':
            if (depth == 1 && id_value_next) shape.id = integer_at(text, i + 1);
            id_value_next = false;
            break;
        default:
            break;
        }
    }
    return shape;
}

}  // namespace

// The meeting point of one waiting sender and the thread that delivers its reply. Its fields are
// read and written under mutex_. Shared ownership keeps it alive for the waiter after its entry
// has left pending_.
struct Connection::Pending {
    bool done = false;
    bool failed = false;
    Json result;
    std::string error;
};

Connection::Connection(std::unique_ptr<MessageTransport> transport, MessageLimits limits)
    : transport_(std::move(transport)), limits_(limits) {
    // The limit is set before start() so that it already holds for the first message. Callbacks
    // may arrive as soon as start() is called, which works because all members are initialised by
    // then.
    transport_->limit_message_size(limits_.max_bytes);
    transport_->start([this](std::string text) { on_message(text); },
                      [this](std::string reason) { on_transport_closed(reason); });
}

Connection::~Connection() {
    // Waiters are failed first, then the transport is stopped while the mutex and maps still
    // exist. The callbacks capture this, and transport_ is declared first and so destroyed last,
    // so leaving the shutdown to member destruction would let a late callback touch destroyed
    // members.
    close("the connection was destroyed");
    shutdown_transport();
}

// Callers hold mutex_. Ids start at 1 and are shared by all sessions, so the id alone identifies a
// reply.
int Connection::next_id() { return ++last_id_; }

void Connection::write(int id, const std::string& method, const Json& params, const std::string& session) {
    Json message = {{"id", id}, {"method", method}, {"params", params}};
    if (!session.empty()) message["sessionId"] = session;
    // The replace handler turns invalid UTF-8 in the parameters into replacement characters, where
    // the default handler would throw.
    transport_->send(message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Connection::Json Connection::send(const std::string& method, const Json& params, const std::string& session,
                                  int timeout_ms) {
    // Dereferencing is valid because an empty result comes only from abandon(), and none is passed
    // here.
    return *send_unless(method, params, session, timeout_ms, nullptr);
}

std::optional<Connection::Json> Connection::send_unless(const std::string& method, const Json& params,
                                                        const std::string& session, int timeout_ms,
                                                        const std::function<bool()>& abandon) {
    auto pending = std::make_shared<Pending>();
    int id;
    {
        // The entry must exist before the command is written, since the reply can arrive before
        // write() returns and would be dropped if its id were unknown. Checking closed_ under the
        // same lock means a close either throws here or finds a waiter that will notice it.
        std::lock_guard lock(mutex_);
        if (closed_) throw BrowserClosedError(close_reason_);
        id = next_id();
        pending_[id] = pending;
    }
    write(id, method, params, session);
    return wait_for_reply(id, pending, method, timeout_ms, abandon);
}

std::optional<Connection::Json> Connection::wait_for_reply(int id, const std::shared_ptr<Pending>& pending,
                                                           const std::string& method, int timeout_ms,
                                                           const std::function<bool()>& abandon) {
    // A negative time-out counts as 0, in which case the loop ends on its first pass and throws
    // unless the reply is already there.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    // Without abandon() one wait covers the whole time; with it the wait is
    // cut into slices so that the question is asked without our lock held.
    const auto slice = abandon ? std::chrono::milliseconds(25) : std::chrono::milliseconds(std::max(timeout_ms, 0));
    std::unique_lock lock(mutex_);
    for (;;) {
        auto now = std::chrono::steady_clock::now();
        if (pending->done || closed_ || now >= end) break;
        // The wait never runs past the end. With abandon() and a time-out of 60 ms, the slices are
        // about 25, 25 and 10 ms.
        changed_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(slice, end - now),
                          [&] { return pending->done || closed_; });
        if (pending->done || closed_ || !abandon) continue;
        lock.unlock();
        bool give_up = abandon();
        lock.lock();
        // The reply may have come while the lock was released for abandon(). In that case it wins,
        // and the next pass leaves the loop and returns it.
        if (give_up && !pending->done) {
            pending_.erase(id);
            return std::nullopt;
        }
    }
    // Once the id is gone, a late reply finds no entry and is dropped by on_message().
    pending_.erase(id);
    // The reply is checked before closed_, so an answer that arrived just before the connection
    // closed is still delivered.
    if (pending->done) {
        if (pending->failed) throw ProtocolError(method + ": " + pending->error);
        return std::move(pending->result);
    }
    if (closed_) throw BrowserClosedError(close_reason_);
    throw TimeoutError(method + ": no answer from the browser within " + std::to_string(timeout_ms) + " ms");
}

// Registers no Pending, so on_message() finds nothing for the reply and discards it, errors
// included. On a closed connection the command is silently skipped.
void Connection::post(const std::string& method, const Json& params, const std::string& session) {
    int id;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        id = next_id();
    }
    write(id, method, params, session);
}

void Connection::set_event_handler(const std::string& session, EventHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_[session] = std::make_shared<EventHandler>(std::move(handler));
}

// A handler already fetched by on_message() can still be running, or about to run, when this
// returns, so what it captures must outlive that call.
void Connection::remove_event_handler(const std::string& session) {
    std::lock_guard lock(mutex_);
    handlers_.erase(session);
}

void Connection::set_close_handler(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    close_handler_ = std::move(handler);
}

void Connection::on_message(const std::string& text) {
    if (text.size() > limits_.max_bytes) {
        // Only the first 4096 bytes are scanned for the id, which keeps refusing a huge message
        // cheap.
        refuse(shape_of(std::string_view(text).substr(0, kHeadBytes)).id,
               "longer than " + std::to_string(limits_.max_bytes) + " bytes");
        return;
    }
    const MessageShape shape = shape_of(text);
    // A depth equal to the limit passes: with the default of 256, 256 levels are parsed and 257
    // are refused.
    if (shape.depth > limits_.max_depth) {
        refuse(shape.id, "nested deeper than " + std::to_string(limits_.max_depth) + " levels");
        return;
    }
    // Exceptions are turned off here, so malformed text gives a discarded value and is ignored.
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return;
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
        std::lock_guard lock(mutex_);
        auto found = pending_.find(id->get<int>());
        if (found == pending_.end()) return;
        Pending& pending = *found->second;
        pending.done = true;
        if (auto error = message.find("error"); error != message.end()) {
            pending.failed = true;
            pending.error = error->value("message", std::string("unknown error"));
            if (error->contains("data") && (*error)["data"].is_string())
                pending.error += " (" + (*error)["data"].get<std::string>() + ")";
        } else {
            pending.result = message.value("result", Json::object());
        }
        // One condition variable serves every waiter and sleep(), so all are woken and each checks
        // its own condition again.
        changed_.notify_all();
        return;
    }
    std::string method = message.value("method", std::string());
    if (method.empty()) return;
    std::string session = message.value("sessionId", std::string());
    std::shared_ptr<EventHandler> handler;
    {
        // The shared pointer is copied under the lock and called after it is released. The handler
        // can then use post(), which takes the same mutex, and stays alive even if it is removed
        // or replaced meanwhile.
        std::lock_guard lock(mutex_);
        auto found = handlers_.find(session);
        if (found == handlers_.end()) return;
        handler = found->second;
    }
    (*handler)(method, message.value("params", Json::object()));
}

// A refused reply fails its command; a refused event is only counted, since
// nobody waits for it.
void Connection::refuse(std::optional<int> id, const std::string& reason) {
    std::lock_guard lock(mutex_);
    ++refused_;
    if (!id) return;
    auto found = pending_.find(*id);
    if (found == pending_.end()) return;
    Pending& pending = *found->second;
    pending.done = true;
    pending.failed = true;
    pending.error = "the browser's reply was refused because it is " + reason +
                    " (the DevTools client's limit for what a page sends)";
    changed_.notify_all();
}

int Connection::refused_messages() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

void Connection::on_transport_closed(const std::string& reason) {
    close("The browser has been closed or has crashed: " + reason + ".");
}

// Only the first call has an effect, so the first reason is the one reported from then on. The
// handler is moved out and run without the lock, so it may query the connection.
void Connection::close(const std::string& reason) {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        close_reason_ = reason;
        handler = std::move(close_handler_);
        changed_.notify_all();
    }
    if (handler) handler();
}

bool Connection::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

std::string Connection::close_reason() const {
    std::lock_guard lock(mutex_);
    return close_reason_;
}

void Connection::check_open() const {
    std::lock_guard lock(mutex_);
    if (closed_) throw BrowserClosedError(close_reason_);
}

// Replies also signal changed_, but the predicate looks only at closed_, so they don't shorten the
// sleep.
void Connection::sleep(int ms) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [&] { return closed_; });
    if (closed_) throw BrowserClosedError(close_reason_);
}

void Connection::shutdown_transport() {
    if (transport_) transport_->close();
}

}  // namespace pagedriver
