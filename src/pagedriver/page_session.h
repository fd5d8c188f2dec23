#pragma once
// The protocol session of one page target: its events, the state they
// establish (loaded documents, the engine's isolated world) and the calls
// into the selector engine.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "pagedriver/connection.h"
#include "pagedriver/geometry.h"

namespace pagedriver {

class PageSession {
public:
    using Json = nlohmann::json;

    PageSession(std::shared_ptr<Connection> connection, std::string target_id, std::string session_id);

    // Enables the domains the page needs, sets the viewport and lets a page
    // that waits for the debugger run. Only posts commands, so it may run on
    // the reader thread.
    void initialize(const Viewport& viewport);
    void on_event(const std::string& method, const Json& params);

    // Commands on this page; throw TargetClosedError once the page is gone.
    Json send(const std::string& method, const Json& params = Json::object(), int timeout_ms = 30000);
    void post(const std::string& method, const Json& params = Json::object());

    // Waits until the document of loader_id fired DOMContentLoaded. False
    // when the time ran out; throws when the page or browser went away.
    bool wait_for_dom_content_loaded(const std::string& loader_id, int timeout_ms);

    // Calls __pagedriver.<operation>(...args) in the engine's isolated world.
    // Nothing when the world went away meanwhile (a navigation); the caller
    // retries. by_value false returns the remote object (with objectId).
    std::optional<Json> call_engine(const std::string& operation, const Json& args, int timeout_ms,
                                    bool by_value = true);

    // Sleeps, failing at once when the browser closes or the page goes away.
    void sleep(int ms);
    void check_open() const;
    void mark_closed(const std::string& reason);
    void notify_browser_closed();
    bool closed() const;

    Connection& connection() { return *connection_; }
    const std::string& target_id() const { return target_id_; }
    const std::string& session_id() const { return session_id_; }

    // Input state of this page, used only from the owner thread: modifiers
    // held by Keyboard::down and the last mouse position.
    int held_modifiers = 0;
    double mouse_x = 0;
    double mouse_y = 0;

private:
    int utility_context(int timeout_ms);
    void forget_utility_context(std::optional<int> only_id = std::nullopt);

    std::shared_ptr<Connection> connection_;
    std::string target_id_;
    std::string session_id_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> loaded_documents_;
    int utility_context_id_ = 0;
    bool closed_ = false;
    std::string closed_reason_;
};

// Raised by engine calls: maps the engine's tagged exceptions to our errors.
[[noreturn]] void throw_script_error(const nlohmann::json& exception_details, const std::string& what);

}  // namespace pagedriver
