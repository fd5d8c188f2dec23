#include "pagedriver/page_session.h"

#include <chrono>

#include "pagedriver/errors.h"
#include "pagedriver/selector_engine.h"

namespace pagedriver {

namespace {

const char* const kWorldName = "__pagedriver_utility__";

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

bool is_lost_context(const std::string& message) {
    for (const char* text : {"Cannot find context", "Execution context was destroyed",
                             "Cannot find default execution context", "Inspected target navigated or closed",
                             "Not attached to an active page"})
        if (message.find(text) != std::string::npos) return true;
    return false;
}

[[noreturn]] void throw_script_error(const nlohmann::json& details, const std::string& what) {
    std::string text = exception_text(details);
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

PageSession::PageSession(std::shared_ptr<Connection> connection, std::string target_id, std::string session_id)
    : connection_(std::move(connection)), target_id_(std::move(target_id)), session_id_(std::move(session_id)) {}

void PageSession::initialize(const Viewport& viewport) {
    post("Page.enable");
    post("Page.setLifecycleEventsEnabled", {{"enabled", true}});
    post("Runtime.enable");
    post("Emulation.setDeviceMetricsOverride",
         {{"width", viewport.width}, {"height", viewport.height}, {"deviceScaleFactor", 1}, {"mobile", false}});
    post("Runtime.runIfWaitingForDebugger");
}

namespace {

// Navigations that replace the document (the others change only the address).
bool replaces_document(const std::string& navigation_type) {
    return navigation_type != "sameDocument" && navigation_type != "historySameDocument";
}

const char* lifecycle_name(LoadState state) { return state == LoadState::Load ? "load" : "DOMContentLoaded"; }

}  // namespace

void PageSession::on_event(const std::string& method, const Json& params) {
    if (method == "Page.lifecycleEvent") {
        on_lifecycle_event(params);
    } else if (method == "Page.frameNavigated") {
        const Json& frame = params.value("frame", Json::object());
        if (frame.contains("parentId") || frame.value("id", "") != target_id_) return;
        commit_document(frame.value("loaderId", ""));
    } else if (method == "Page.frameStartedNavigating") {
        if (params.value("frameId", "") != target_id_ || !replaces_document(params.value("navigationType", ""))) return;
        std::lock_guard lock(mutex_);
        navigation_under_way_ = true;
        changed_.notify_all();
    } else if (method == "Page.frameStoppedLoading") {
        if (params.value("frameId", "") != target_id_) return;
        std::lock_guard lock(mutex_);
        navigation_under_way_ = false;
        changed_.notify_all();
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
        if (loader.empty() || (loader != document_loader_ && committed_loaders_.count(loader) > 0)) return;
    }
    commit_document(loader);
    std::lock_guard lock(mutex_);
    if (loader != document_loader_) return;
    document_states_.insert(name);
    changed_.notify_all();
}

void PageSession::commit_document(const std::string& loader_id) {
    std::lock_guard lock(mutex_);
    if (loader_id.empty() || loader_id == document_loader_) return;
    document_loader_ = loader_id;
    document_states_.clear();
    ++document_serial_;
    if (committed_loaders_.size() > 200) committed_loaders_.clear();
    committed_loaders_.insert(loader_id);
    navigation_under_way_ = false;
    changed_.notify_all();
}

bool PageSession::document_reached(LoadState state) const {
    return !navigation_under_way_ && (document_loader_.empty() || document_states_.count(lifecycle_name(state)) > 0);
}

std::uint64_t PageSession::document_serial() const {
    std::lock_guard lock(mutex_);
    return document_serial_;
}

bool PageSession::wait_until(const std::function<bool()>& reached, int timeout_ms) {
    std::unique_lock lock(mutex_);
    // The connection's state is read without our lock (it takes its own).
    auto give_up = [&] { return closed_; };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    while (!reached() && !give_up()) {
        if (changed_.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)),
                                [&] { return reached() || give_up(); }))
            break;
        if (std::chrono::steady_clock::now() >= end) break;
        lock.unlock();
        bool browser_gone = connection_->closed();
        lock.lock();
        if (browser_gone) break;
    }
    bool result = reached();
    lock.unlock();
    check_open();
    return result;
}

bool PageSession::wait_for_navigation(const std::string& loader_id, std::uint64_t since, LoadState state,
                                      int timeout_ms) {
    return wait_until(
        [&] {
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

void PageSession::forget_utility_context(std::optional<int> only_id) {
    std::lock_guard lock(mutex_);
    if (!only_id || *only_id == utility_context_id_) utility_context_id_ = 0;
}

PageSession::Json PageSession::send(const std::string& method, const Json& params, int timeout_ms) {
    return *send_unless(method, params, timeout_ms, nullptr);
}

std::optional<PageSession::Json> PageSession::send_unless(const std::string& method, const Json& params,
                                                          int timeout_ms, const std::function<bool()>& abandon) {
    check_open();
    try {
        return connection_->send_unless(method, params, session_id_, timeout_ms, abandon);
    } catch (const ProtocolError& error) {
        check_open();
        std::string text = error.what();
        if (text.find("Session with given id not found") != std::string::npos ||
            text.find("No target with given id") != std::string::npos) {
            mark_closed("The page has been closed.");
            check_open();
        }
        throw;
    }
}

void PageSession::post(const std::string& method, const Json& params) {
    connection_->post(method, params, session_id_);
}

int PageSession::utility_context(int timeout_ms) {
    std::uint64_t serial;
    {
        std::lock_guard lock(mutex_);
        if (utility_context_id_ != 0) return utility_context_id_;
        serial = document_serial_;
    }
    Json world = send("Page.createIsolatedWorld",
                      {{"frameId", target_id_}, {"worldName", kWorldName}, {"grantUniveralAccess", true}},
                      timeout_ms);
    int id = world.value("executionContextId", 0);
    Json installed = send("Runtime.evaluate",
                          {{"expression", selector_engine_source()}, {"contextId", id}, {"returnByValue", true}},
                          timeout_ms);
    if (installed.contains("exceptionDetails")) throw_script_error(installed["exceptionDetails"], "selector engine");
    std::lock_guard lock(mutex_);
    // A world made while the page changed documents may already be gone; it
    // is used for this call only, and the next call makes a fresh one.
    if (serial == document_serial_) utility_context_id_ = id;
    return id;
}

std::optional<PageSession::Json> PageSession::call_engine(const std::string& operation, const Json& args,
                                                          int timeout_ms, bool by_value) {
    timeout_ms = std::max(timeout_ms, 1000);
    int context = 0;
    Json reply;
    try {
        context = utility_context(timeout_ms);
        reply = send("Runtime.callFunctionOn",
                     {{"functionDeclaration", "function (args) { return globalThis.__pagedriver." + operation +
                                                  "(...args); }"},
                      {"executionContextId", context},
                      {"arguments", Json::array({{{"value", args}}})},
                      {"returnByValue", by_value},
                      {"awaitPromise", true}},
                     timeout_ms);
    } catch (const ProtocolError& error) {
        if (!is_lost_context(error.what())) throw;
        forget_utility_context(context == 0 ? std::nullopt : std::optional<int>(context));
        return std::nullopt;
    }
    if (reply.contains("exceptionDetails")) {
        std::string text = exception_text(reply["exceptionDetails"]);
        if (is_lost_context(text)) {
            forget_utility_context(context);
            return std::nullopt;
        }
        throw_script_error(reply["exceptionDetails"], operation);
    }
    const Json& result = reply["result"];
    if (!by_value) return result;
    return result.contains("value") ? result["value"] : Json();
}

void PageSession::sleep(int ms) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [&] { return closed_ || connection_->closed(); });
    lock.unlock();
    check_open();
}

void PageSession::check_open() const {
    connection_->check_open();
    std::lock_guard lock(mutex_);
    if (closed_) throw TargetClosedError(closed_reason_);
}

void PageSession::mark_closed(const std::string& reason) {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    closed_ = true;
    closed_reason_ = reason;
    changed_.notify_all();
}

void PageSession::notify_browser_closed() {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

bool PageSession::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace pagedriver
