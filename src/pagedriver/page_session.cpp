#include "pagedriver/page_session.h"

#include <chrono>

#include "pagedriver/errors.h"
#include "pagedriver/selector_engine.h"

namespace pagedriver {

namespace {

const char* const kWorldName = "__pagedriver_utility__";

bool is_lost_context(const std::string& message) {
    return message.find("Cannot find context") != std::string::npos ||
           message.find("Execution context was destroyed") != std::string::npos ||
           message.find("Cannot find default execution context") != std::string::npos ||
           message.find("Inspected target navigated or closed") != std::string::npos;
}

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

[[noreturn]] void throw_script_error(const nlohmann::json& details, const std::string& what) {
    std::string text = exception_text(details);
    auto tagged = [&](const std::string& tag) -> std::optional<std::string> {
        auto at = text.find(tag);
        if (at == std::string::npos) return std::nullopt;
        std::string rest = text.substr(at + tag.size());
        return rest.substr(0, rest.find("\n    at "));
    };
    if (auto rest = tagged("strict:")) throw StrictModeError(what + ": strict mode violation: resolved to " + *rest);
    if (auto rest = tagged("selector-syntax:")) throw SelectorError(what + ": invalid selector: " + *rest);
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

void PageSession::on_event(const std::string& method, const Json& params) {
    if (method == "Page.lifecycleEvent") {
        if (params.value("name", "") != "DOMContentLoaded" || params.value("frameId", "") != target_id_) return;
        std::lock_guard lock(mutex_);
        if (loaded_documents_.size() > 200) loaded_documents_.clear();
        loaded_documents_.insert(params.value("loaderId", ""));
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

void PageSession::forget_utility_context(std::optional<int> only_id) {
    std::lock_guard lock(mutex_);
    if (!only_id || *only_id == utility_context_id_) utility_context_id_ = 0;
}

PageSession::Json PageSession::send(const std::string& method, const Json& params, int timeout_ms) {
    check_open();
    try {
        return connection_->send(method, params, session_id_, timeout_ms);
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

bool PageSession::wait_for_dom_content_loaded(const std::string& loader_id, int timeout_ms) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(std::max(timeout_ms, 0)), [&] {
        return closed_ || loaded_documents_.count(loader_id) > 0 || connection_->closed();
    });
    bool loaded = loaded_documents_.count(loader_id) > 0;
    lock.unlock();
    check_open();
    return loaded;
}

int PageSession::utility_context(int timeout_ms) {
    {
        std::lock_guard lock(mutex_);
        if (utility_context_id_ != 0) return utility_context_id_;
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
    utility_context_id_ = id;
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
