/*
 * Keeps the protocol state of one tab, or of one frame that runs in its own process. Events enter
 * through on_event() and update the current document's loader, its reached states, the document
 * count and the navigation flag under mutex_; changed_ then wakes the waits built on wait_until().
 * Commands leave through send_unless(), which turns a vanished target into a closed session.
 * Selector-engine calls run in an isolated world per frame, made on first use and cached until the
 * browser reports it gone. A page and its frame sessions share one FrameTargets, and closing the
 * page closes them too.
 */
#include "pagedriver/page_session.h"

#include <chrono>

#include "pagedriver/errors.h"
#include "pagedriver/selector_engine.h"

namespace pagedriver {

namespace {

const char* const kWorldName = "__pagedriver_utility__";

// Prefers the error's description, which includes the stack, then the thrown value as JSON (a
// thrown string keeps its quotes), then the general text.
std::string exception_text(const nlohmann::json& details) {
    if (details.contains("exception")) {
        const auto& exception = details["exception"];
        if (exception.contains("description") && exception["description"].is_string())
            return exception["description"].get<std::string>();
        if (exception.contains("value")) return exception["value"].dump();
    }
    return details.value("text", std::string("script error"));
}

}  // namespace

// Callers use this to tell a document that went away, where a retry makes sense, from a real
// failure. The texts are matched anywhere in the message.
bool is_lost_context(const std::string& message) {
    for (const char* text : {"Cannot find context", "Execution context was destroyed",
                             "Cannot find default execution context", "Inspected target navigated or closed",
                             "Not attached to an active page"})
        if (message.find(text) != std::string::npos) return true;
    return false;
}

[[noreturn]] void throw_script_error(const nlohmann::json& details, const std::string& what) {
    std::string text = exception_text(details);
    // Returns what follows the tag, without the stack trace: "Error: element:gone\n    at f" gives
    // "gone" for the tag "element:". Without a stack the whole rest is returned.
    auto tagged = [&](const std::string& tag) -> std::optional<std::string> {
        auto at = text.find(tag);
        if (at == std::string::npos) return std::nullopt;
        std::string rest = text.substr(at + tag.size());
        return rest.substr(0, rest.find("\n    at "));
    };
    if (auto rest = tagged("strict:")) throw StrictModeError(what + ": strict mode violation: resolved to " + *rest);
    if (auto rest = tagged("selector-syntax:")) throw SelectorError("invalid selector: " + *rest);
    if (auto rest = tagged("element:")) throw ElementError(what + ": " + *rest);
    throw EvaluationError(what + ": " + text);
}

void FrameTargets::add(const std::shared_ptr<PageSession>& session) {
    std::lock_guard lock(mutex_);
    // An iframe target's id is also its frame id, which is what find() is asked for. A newer
    // session for the same frame takes the old one's place.
    by_frame_[session->target_id()] = session;
}

// Searches by session id rather than frame id, so a late detach of a session that add() has
// already replaced leaves the newer one in place.
void FrameTargets::remove(const std::string& session_id) {
    std::lock_guard lock(mutex_);
    for (auto it = by_frame_.begin(); it != by_frame_.end(); ++it) {
        if (it->second->session_id() != session_id) continue;
        // Others may still hold the session through find(); marking it closed wakes their waits
        // and makes their next command throw.
        it->second->mark_closed("The frame has been detached.");
        by_frame_.erase(it);
        return;
    }
}

std::shared_ptr<PageSession> FrameTargets::find(const std::string& frame_id) const {
    std::lock_guard lock(mutex_);
    auto found = by_frame_.find(frame_id);
    return found == by_frame_.end() ? nullptr : found->second;
}

std::vector<std::string> FrameTargets::frame_ids() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& entry : by_frame_) ids.push_back(entry.first);
    return ids;
}

void FrameTargets::close_all(const std::string& reason) {
    std::lock_guard lock(mutex_);
    for (auto& [frame, session] : by_frame_) session->mark_closed(reason);
}

// Without frame_targets the session is a page and starts its own registry; a frame session
// receives the registry of the session it attached to, so frames at every depth end up in the same
// one.
PageSession::PageSession(std::shared_ptr<Connection> connection, std::string target_id, std::string session_id,
                         std::shared_ptr<FrameTargets> frame_targets)
    : connection_(std::move(connection)),
      target_id_(std::move(target_id)),
      session_id_(std::move(session_id)),
      frame_targets_(frame_targets ? frame_targets : std::make_shared<FrameTargets>()),
      is_frame_target_(frame_targets != nullptr) {}

namespace {

// Out-of-process frames (and workers) attach to the session of the page or
// frame that holds them, paused until told to run.
const PageSession::Json kAutoAttach = {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}};

}  // namespace

// The commands are posted in order without waiting for answers. Resuming the target comes last, so
// that events are already enabled when its document starts to run.
void PageSession::initialize(const Viewport& viewport) {
    post("Page.enable");
    post("Page.setLifecycleEventsEnabled", {{"enabled", true}});
    post("Runtime.enable");
    // A scale factor of 1 makes one CSS pixel one pixel of a screenshot.
    post("Emulation.setDeviceMetricsOverride",
         {{"width", viewport.width}, {"height", viewport.height}, {"deviceScaleFactor", 1}, {"mobile", false}});
    post("Target.setAutoAttach", kAutoAttach);
    post("Runtime.runIfWaitingForDebugger");
}

// The viewport and lifecycle events are set up on the page's session; a frame gets what engine
// calls and its own nested frames need.
void PageSession::initialize_frame_target() {
    post("Page.enable");
    post("Runtime.enable");
    post("Target.setAutoAttach", kAutoAttach);
    post("Runtime.runIfWaitingForDebugger");
}

std::shared_ptr<PageSession> PageSession::frame_target(const std::string& frame_id) const {
    return frame_targets_->find(frame_id);
}

std::vector<std::string> PageSession::out_of_process_frames() const { return frame_targets_->frame_ids(); }

void PageSession::on_frame_attached(const Json& params) {
    const Json& info = params.value("targetInfo", Json::object());
    std::string child_id = params.value("sessionId", "");
    if (info.value("type", "") != "iframe") {
        // Auto-attach pauses workers too, and nothing else here would resume them.
        connection_->post("Runtime.runIfWaitingForDebugger", Json::object(), child_id);
        return;
    }
    auto child = std::make_shared<PageSession>(connection_, info.value("targetId", ""), child_id, frame_targets_);
    // The connection stores the handler and the child holds the connection, so a strong pointer in
    // the handler would keep both alive in a cycle.
    std::weak_ptr<PageSession> weak = child;
    connection_->set_event_handler(child_id, [weak](const std::string& event, const Json& data) {
        if (auto alive = weak.lock()) alive->on_event(event, data);
    });
    // The handler is installed and the child registered before it is resumed, so its first events
    // and nested frames are not missed.
    frame_targets_->add(child);
    child->initialize_frame_target();
}

void PageSession::on_frame_detached(const Json& params) {
    std::string child_id = params.value("sessionId", "");
    connection_->remove_event_handler(child_id);
    frame_targets_->remove(child_id);
}

namespace {

// Navigations that replace the document (the others change only the address).
bool replaces_document(const std::string& navigation_type) {
    return navigation_type != "sameDocument" && navigation_type != "historySameDocument";
}

const char* lifecycle_name(LoadState state) { return state == LoadState::Load ? "load" : "DOMContentLoaded"; }

}  // namespace

// The branches update state or post commands; none of them waits for a browser reply.
void PageSession::on_event(const std::string& method, const Json& params) {
    if (method == "Page.lifecycleEvent") {
        on_lifecycle_event(params);
    } else if (method == "Page.frameNavigated") {
        const Json& frame = params.value("frame", Json::object());
        // Child frames report here as well; just the main frame's document counts for this
        // session.
        if (frame.contains("parentId") || frame.value("id", "") != target_id_) return;
        commit_document(frame.value("loaderId", ""));
    } else if (method == "Page.frameStartedNavigating") {
        if (params.value("frameId", "") != target_id_ || !replaces_document(params.value("navigationType", ""))) return;
        std::lock_guard lock(mutex_);
        // From here until a commit or a stop, document_reached() is false even though the old
        // document had loaded.
        navigation_under_way_ = true;
        changed_.notify_all();
    } else if (method == "Page.frameStoppedLoading") {
        if (params.value("frameId", "") != target_id_) return;
        std::lock_guard lock(mutex_);
        // Ends a navigation that brought no new document, such as one that was cancelled;
        // otherwise waits would run into their time-out.
        navigation_under_way_ = false;
        changed_.notify_all();
    } else if (method == "Target.attachedToTarget") {
        on_frame_attached(params);
    } else if (method == "Target.detachedFromTarget") {
        on_frame_detached(params);
    } else if (method == "Runtime.executionContextsCleared") {
        forget_utility_context();
    } else if (method == "Runtime.executionContextDestroyed") {
        forget_utility_context(params.value("executionContextId", 0));
    } else if (method == "Page.javascriptDialogOpening") {
        // Nobody answers dialogs for the caller; a pending dialog would block
        // every script. Alerts and leave-page questions are accepted, the rest
        // dismissed.
        std::string type = params.value("type", "");
        post("Page.handleJavaScriptDialog", {{"accept", type == "alert" || type == "beforeunload"}});
    } else if (method == "Inspector.targetCrashed") {
        mark_closed("The page crashed.");
    }
}

void PageSession::on_lifecycle_event(const Json& params) {
    if (params.value("frameId", "") != target_id_) return;
    std::string name = params.value("name", "");
    std::string loader = params.value("loaderId", "");
    // "init" opens every new document; "commit" the first blank one.
    if (name == "init" || name == "commit") {
        commit_document(loader);
        return;
    }
    {
        // A document whose commit was not reported (a new tab's first
        // navigation sometimes goes without) is known by its first state.
        // Late states of a document already replaced are dropped.
        std::lock_guard lock(mutex_);
        // If A was replaced by B, a late "load" of A is dropped because A is in
        // committed_loaders_. An unknown loader C passes and is committed below.
        if (loader.empty() || (loader != document_loader_ && committed_loaders_.count(loader) > 0)) return;
    }
    commit_document(loader);
    std::lock_guard lock(mutex_);
    // The lock was released in between, so another document may have been committed by now.
    if (loader != document_loader_) return;
    document_states_.insert(name);
    changed_.notify_all();
}

// One document can be reported several times, by frameNavigated, by "init" and by its first state.
// Comparing loader ids makes the repeats harmless, so the serial grows once per new document.
void PageSession::commit_document(const std::string& loader_id) {
    std::lock_guard lock(mutex_);
    if (loader_id.empty() || loader_id == document_loader_) return;
    document_loader_ = loader_id;
    document_states_.clear();
    ++document_serial_;
    // Keeps the set from growing without limit. Clearing comes before the insert so that the
    // current loader stays known.
    if (committed_loaders_.size() > 200) committed_loaders_.clear();
    committed_loaders_.insert(loader_id);
    navigation_under_way_ = false;
    changed_.notify_all();
}

// The caller must hold mutex_. While no document has been reported yet, any state counts as
// reached.
bool PageSession::document_reached(LoadState state) const {
    return !navigation_under_way_ && (document_loader_.empty() || document_states_.count(lifecycle_name(state)) > 0);
}

std::uint64_t PageSession::document_serial() const {
    std::lock_guard lock(mutex_);
    return document_serial_;
}

// Returns whether the condition held, false after the time-out, and throws if the session or
// browser is closed, even when the condition was met. reached runs with mutex_ held, so it must
// read the members directly and not call methods that lock, such as document_serial().
bool PageSession::wait_until(const std::function<bool()>& reached, int timeout_ms) {
    std::unique_lock lock(mutex_);
    // The connection's state is read without our lock (it takes its own).
    auto give_up = [&] { return closed_; };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    while (!reached() && !give_up()) {
        // Waits in slices of at most 100 ms, so that a closed connection is noticed between them;
        // 250 ms without a change are waited as about 100, 100 and 50.
        if (changed_.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)),
                                [&] { return reached() || give_up(); }))
            break;
        if (std::chrono::steady_clock::now() >= end) break;
        lock.unlock();
        bool browser_gone = connection_->closed();
        lock.lock();
        if (browser_gone) break;
    }
    // Asked again under the lock, because a change may have come in while the connection was being
    // checked.
    bool result = reached();
    // check_open() takes the same mutex, which is not recursive.
    lock.unlock();
    check_open();
    return result;
}

bool PageSession::wait_for_navigation(const std::string& loader_id, std::uint64_t since, LoadState state,
                                      int timeout_ms) {
    return wait_until(
        [&] {
            // Either our own document was committed, or some document came after since and no
            // navigation is pending. The second case covers redirects by script, whose loader id
            // the caller cannot know.
            bool committed = committed_loaders_.count(loader_id) > 0;
            bool replaced = document_serial_ > since && !navigation_under_way_;
            return (committed || replaced) && document_reached(state);
        },
        timeout_ms);
}

bool PageSession::wait_for_load_state(LoadState state, int timeout_ms) {
    return wait_until([&] { return document_reached(state); }, timeout_ms);
}

std::string PageSession::navigation_status(LoadState state) const {
    std::lock_guard lock(mutex_);
    if (navigation_under_way_) return "a navigation of the page is still under way";
    return "the page's document has not reached \"" + load_state_name(state) + "\"";
}

// Without an id all worlds are forgotten. With one, the map has to be scanned, since it is keyed
// by frame.
void PageSession::forget_utility_context(std::optional<int> only_id) {
    std::lock_guard lock(mutex_);
    if (!only_id) {
        utility_contexts_.clear();
        return;
    }
    for (auto it = utility_contexts_.begin(); it != utility_contexts_.end();) {
        if (it->second == *only_id)
            it = utility_contexts_.erase(it);
        else
            ++it;
    }
}

PageSession::Json PageSession::send(const std::string& method, const Json& params, int timeout_ms) {
    // Without an abandon condition there is no reason for an empty result, so it is dereferenced
    // directly.
    return *send_unless(method, params, timeout_ms, nullptr);
}

std::optional<PageSession::Json> PageSession::send_unless(const std::string& method, const Json& params,
                                                          int timeout_ms, const std::function<bool()>& abandon) {
    check_open();
    try {
        return connection_->send_unless(method, params, session_id_, timeout_ms, abandon);
    } catch (const ProtocolError& error) {
        // If the session was closed while the command was pending, the caller gets that reason
        // instead of the protocol's wording.
        check_open();
        std::string text = error.what();
        if (text.find("Session with given id not found") != std::string::npos ||
            text.find("No target with given id") != std::string::npos) {
            // The tab was closed outside this library. It is recorded so that later calls fail at
            // once, and check_open() then throws TargetClosedError.
            mark_closed("The page has been closed.");
            check_open();
        }
        throw;
    }
}

void PageSession::post(const std::string& method, const Json& params) {
    connection_->post(method, params, session_id_);
}

// Returns the frame's cached world or makes one and installs the selector engine in it. The lock
// is not held during the two commands, because event handling needs it to go on.
int PageSession::utility_context(const std::string& frame_id, int timeout_ms) {
    std::uint64_t serial;
    {
        std::lock_guard lock(mutex_);
        if (auto found = utility_contexts_.find(frame_id); found != utility_contexts_.end()) return found->second;
        serial = document_serial_;
    }
    // An isolated world shares the DOM with the page but has its own globals, so page scripts and
    // the engine do not disturb each other.
    Json world = send("Page.createIsolatedWorld",
                      {{"frameId", frame_id}, {"worldName", kWorldName}, {"grantUniveralAccess", true}},
                      timeout_ms);
    int id = world.value("executionContextId", 0);
    Json installed = send("Runtime.evaluate",
                          {{"expression", selector_engine_source()}, {"contextId", id}, {"returnByValue", true}},
                          timeout_ms);
    if (installed.contains("exceptionDetails")) throw_script_error(installed["exceptionDetails"], "selector engine");
    std::lock_guard lock(mutex_);
    // A world made while the main frame changed documents may already be
    // gone; it is used for this call only, and the next call makes a fresh
    // one. A child frame's world that goes away is forgotten by its
    // destruction event.
    if (frame_id != target_id_ || serial == document_serial_) utility_contexts_[frame_id] = id;
    return id;
}

std::optional<PageSession::Json> PageSession::call_engine(const std::string& operation, const Json& args,
                                                          int timeout_ms, bool by_value) {
    // An empty root object means the whole document.
    return call_engine_in(target_id_, {}, operation, args, timeout_ms, by_value);
}

namespace {

// Answers of the browser for a frame that is not (or no longer, or not yet)
// one of the session's own: it detached, moved to another process, or its
// newly attached target has not enabled its agents yet.
bool is_missing_frame(const std::string& message) {
    for (const char* text :
         {"No frame for given id", "Frame not found", "No frame with given id", "Agent needs to be enabled first"})
        if (message.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

// An empty optional means the place went away and the call may be repeated; an engine result of
// null or undefined comes back as JSON null instead. Other failures throw.
std::optional<PageSession::Json> PageSession::call_engine_in(const std::string& frame_id,
                                                             const std::string& root_object,
                                                             const std::string& operation, const Json& args,
                                                             int timeout_ms, bool by_value) {
    // Even a caller whose deadline has nearly run out gives the browser a full second to answer.
    timeout_ms = std::max(timeout_ms, 1000);
    int context = 0;
    Json reply;
    try {
        context = utility_context(frame_id, timeout_ms);
        // The arguments travel by value, while the shadow root is passed as a handle to a live
        // object of this world.
        Json arguments = Json::array({{{"value", args}}});
        arguments.push_back(root_object.empty() ? Json{{"value", nullptr}} : Json{{"objectId", root_object}});
        // The operation name is placed inside a quoted string of the script, so it must be a plain
        // name without quotes.
        Json params = {{"functionDeclaration", "function (args, root) { return globalThis.__pagedriver.run(root, '" +
                                                   operation + "', args); }"},
                       {"executionContextId", context},
                       {"arguments", arguments},
                       {"returnByValue", by_value},
                       {"awaitPromise", true}};
        reply = send("Runtime.callFunctionOn", params, timeout_ms);
    } catch (const ProtocolError& error) {
        // A child frame (in this process or in a frame target of its own)
        // may be between documents or processes: the caller asks again.
        const bool child_frame = frame_id != target_id_ || is_frame_target_;
        if (!is_lost_context(error.what()) && !(child_frame && is_missing_frame(error.what()))) throw;
        // A context of 0 means the failure came before a world was obtained, so there is no single
        // one to forget and all are dropped.
        forget_utility_context(context == 0 ? std::nullopt : std::optional<int>(context));
        return std::nullopt;
    }
    if (reply.contains("exceptionDetails")) {
        std::string text = exception_text(reply["exceptionDetails"]);
        // The text about a missing object covers a shadow root handle that died with its document.
        if (is_lost_context(text) || text.find("Could not find object") != std::string::npos) {
            forget_utility_context(context);
            return std::nullopt;
        }
        throw_script_error(reply["exceptionDetails"], operation);
    }
    const Json& result = reply["result"];
    // By reference, the caller gets the browser's description of the object, including its handle,
    // instead of a value.
    if (!by_value) return result;
    return result.contains("value") ? result["value"] : Json();
}

// Turns a node id into an object handle that call_engine_in() can take as root_object. It is
// resolved in the engine's own world because handles cannot be passed between worlds.
std::optional<std::string> PageSession::resolve_in_engine_world(const std::string& frame_id, int backend_node_id,
                                                                int timeout_ms) {
    try {
        int context = utility_context(frame_id, timeout_ms);
        Json resolved = send("DOM.resolveNode", {{"backendNodeId", backend_node_id}, {"executionContextId", context}},
                             timeout_ms);
        return resolved["object"].value("objectId", "");
    } catch (const ProtocolError& error) {
        // A node, frame or context that is gone gives an empty result; other errors are real and
        // pass through.
        if (!is_lost_context(error.what()) && !is_missing_frame(error.what()) &&
            std::string(error.what()).find("No node with given id") == std::string::npos)
            throw;
        return std::nullopt;
    }
}

void PageSession::sleep(int ms) {
    std::unique_lock lock(mutex_);
    // The condition keeps document changes, which signal the same variable, from ending the sleep
    // early.
    changed_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [&] { return closed_ || connection_->closed(); });
    lock.unlock();
    check_open();
}

void PageSession::check_open() const {
    // The connection is checked first, so a closed browser is reported as such even if the tab is
    // closed too.
    connection_->check_open();
    std::lock_guard lock(mutex_);
    if (closed_) throw TargetClosedError(closed_reason_);
}

void PageSession::mark_closed(const std::string& reason) {
    {
        std::lock_guard lock(mutex_);
        // The first reason is kept; later calls change nothing.
        if (closed_) return;
        closed_ = true;
        closed_reason_ = reason;
        changed_.notify_all();
    }
    // A page's frames go with it.
    if (!is_frame_target_) frame_targets_->close_all(reason);
}

// Sets no state itself. It makes sleep() look at the connection again; wait_until() notices the
// closed browser at the end of its current slice.
void PageSession::notify_browser_closed() {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

bool PageSession::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace pagedriver
