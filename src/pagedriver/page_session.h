#pragma once
// The protocol session of one page target: its events, the state they
// establish (loaded documents, the engine's isolated world) and the calls
// into the selector engine.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pagedriver/connection.h"
#include "pagedriver/geometry.h"
#include "pagedriver/wait_state.h"

namespace pagedriver {

class PageSession;

// The out-of-process frames of one page (site isolation gives a cross-origin
// iframe its own target), by frame id, which is also their target id. Shared
// by the page's session and its frames' sessions, since a frame nested in an
// out-of-process frame attaches through that frame's session.
class FrameTargets {
public:
    void add(const std::shared_ptr<PageSession>& session);
    void remove(const std::string& session_id);
    std::shared_ptr<PageSession> find(const std::string& frame_id) const;
    std::vector<std::string> frame_ids() const;
    void close_all(const std::string& reason);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<PageSession>> by_frame_;
};

class PageSession : public std::enable_shared_from_this<PageSession> {
public:
    using Json = nlohmann::json;

    // A page target's session; frame_targets is given for the session of an
    // out-of-process frame (the registry of its page).
    PageSession(std::shared_ptr<Connection> connection, std::string target_id, std::string session_id,
                std::shared_ptr<FrameTargets> frame_targets = nullptr);

    // Enables the domains the page needs, sets the viewport, attaches to its
    // out-of-process frames and lets a page that waits for the debugger run.
    // Only posts commands, so it may run on the reader thread.
    void initialize(const Viewport& viewport);
    void on_event(const std::string& method, const Json& params);

    // The session of an out-of-process frame of this page; null when the
    // frame lives in this page's process (or has not attached yet).
    std::shared_ptr<PageSession> frame_target(const std::string& frame_id) const;
    // The ids of the page's out-of-process frames attached now.
    std::vector<std::string> out_of_process_frames() const;

    // Commands on this page; throw TargetClosedError once the page is gone.
    Json send(const std::string& method, const Json& params = Json::object(), int timeout_ms = 30000);
    // Like send(), but returns nothing as soon as abandon() answers true.
    std::optional<Json> send_unless(const std::string& method, const Json& params, int timeout_ms,
                                    const std::function<bool()>& abandon);
    void post(const std::string& method, const Json& params = Json::object());

    // The main frame's documents. Every document that commits in the main
    // frame gets a new serial; its load states are recorded as they fire.
    // A document that is replaced before it loads (a script redirect, a meta
    // refresh) never reaches them, so every wait below looks at whichever
    // document is on show when it decides.
    std::uint64_t document_serial() const;

    // Waits until the navigation of loader_id (started after document
    // serial `since`) committed, or a newer document replaced it, and the
    // page then shows a document that reached state with no navigation under
    // way. False when the time ran out; throws when the page or browser
    // went away.
    bool wait_for_navigation(const std::string& loader_id, std::uint64_t since, LoadState state, int timeout_ms);

    // Waits until no navigation of the main frame is under way and its
    // document reached state. False when the time ran out.
    bool wait_for_load_state(LoadState state, int timeout_ms);

    // What the main frame is doing, for messages: "the document of <url> has
    // not reached domcontentloaded", "a navigation is under way".
    std::string navigation_status(LoadState state) const;

    // Calls __pagedriver.<operation>(...args) in the engine's isolated world
    // of the main frame. Nothing when the world went away meanwhile (a
    // navigation); the caller retries. by_value false returns the remote
    // object (with objectId).
    std::optional<Json> call_engine(const std::string& operation, const Json& args, int timeout_ms,
                                    bool by_value = true);
    // The same in the engine's world of frame frame_id (a frame of this
    // session), with the query starting at root_object (an object of that
    // world, a shadow root) when given. Nothing also when the frame has no
    // document yet or left this session's process.
    std::optional<Json> call_engine_in(const std::string& frame_id, const std::string& root_object,
                                       const std::string& operation, const Json& args, int timeout_ms,
                                       bool by_value = true);
    // The node backend_node_id of frame frame_id as an object of the
    // engine's world there; nothing when the document changed meanwhile.
    std::optional<std::string> resolve_in_engine_world(const std::string& frame_id, int backend_node_id,
                                                       int timeout_ms);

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
    int utility_context(const std::string& frame_id, int timeout_ms);
    void forget_utility_context(std::optional<int> only_id = std::nullopt);
    void on_frame_attached(const Json& params);
    void on_frame_detached(const Json& params);
    void initialize_frame_target();
    void on_lifecycle_event(const Json& params);
    void commit_document(const std::string& loader_id);
    bool document_reached(LoadState state) const;  // mutex_ held
    bool wait_until(const std::function<bool()>& reached, int timeout_ms);

    std::shared_ptr<Connection> connection_;
    std::string target_id_;
    std::string session_id_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // The main frame's current document: its loader, the load states it
    // fired, its serial. Empty loader: not known yet (nothing committed
    // since this session attached).
    std::string document_loader_;
    std::set<std::string> document_states_;
    std::uint64_t document_serial_ = 0;
    std::set<std::string> committed_loaders_;
    bool navigation_under_way_ = false;
    // The engine's world in each frame of this session, by frame id.
    std::map<std::string, int> utility_contexts_;
    std::shared_ptr<FrameTargets> frame_targets_;
    bool is_frame_target_ = false;
    bool closed_ = false;
    std::string closed_reason_;
};

// True for the browser's answers to a call whose document went away under
// it (a navigation): the call may be made again on the new document.
bool is_lost_context(const std::string& message);

// Raised by engine calls: maps the engine's tagged exceptions to our errors.
[[noreturn]] void throw_script_error(const nlohmann::json& exception_details, const std::string& what);

}  // namespace pagedriver
