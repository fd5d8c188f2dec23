#include "pagedriver/page.h"

#include <chrono>
#include <regex>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "pagedriver/browser_context.h"
#include "pagedriver/errors.h"
#include "pagedriver/page_session.h"
#include "pagedriver/polling.h"

namespace pagedriver {

namespace {

// "() => ...", "x => ...", "async (a) => ...", "function (...) {...}".
bool is_function_text(const std::string& script) {
    static const std::regex function_form(
        R"(^\s*(async\s+)?(function\b|\([^)]*\)\s*=>|[A-Za-z_$][\w$]*\s*=>))");
    return std::regex_search(script, function_form);
}

nlohmann::json evaluation_value(const nlohmann::json& reply, const std::string& what) {
    if (reply.contains("exceptionDetails")) throw_script_error(reply["exceptionDetails"], what);
    const auto& result = reply["result"];
    return result.contains("value") ? result["value"] : nlohmann::json();
}

}  // namespace

Page::Page(BrowserContext& context, std::shared_ptr<PageSession> session)
    : context_(context), session_(std::move(session)), keyboard_(*session_), mouse_(*session_) {}

Page::~Page() = default;

void Page::goto_url(const std::string& url, int timeout_ms) {
    Deadline deadline(timeout_ms);
    std::string failure = "page.goto: Timeout " + std::to_string(timeout_ms) + "ms exceeded navigating to \"" +
                          url + "\", waiting until \"domcontentloaded\"";
    nlohmann::json reply;
    try {
        reply = session_->send("Page.navigate", {{"url", url}, {"frameId", session_->target_id()}},
                               deadline.remaining());
    } catch (const TimeoutError&) {
        throw TimeoutError(failure);
    }
    std::string error_text = reply.value("errorText", "");
    if (!error_text.empty()) throw NavigationError("page.goto: " + error_text + " at " + url);
    std::string loader = reply.value("loaderId", "");
    if (loader.empty()) return;  // a same-document navigation (fragment change)
    if (!session_->wait_for_dom_content_loaded(loader, deadline.remaining())) throw TimeoutError(failure);
}

void Page::wait_for_timeout(int ms) { session_->sleep(ms); }

std::string Page::url() {
    session_->check_open();
    auto info = session_->connection().send("Target.getTargetInfo", {{"targetId", session_->target_id()}});
    return info["targetInfo"].value("url", "");
}

std::string Page::title() {
    auto value = evaluate("document.title");
    return value.is_string() ? value.get<std::string>() : std::string();
}

nlohmann::json Page::evaluate(const std::string& script) {
    std::string expression = is_function_text(script) ? "(" + script + ")()" : script;
    auto reply = session_->send("Runtime.evaluate", {{"expression", expression},
                                                     {"returnByValue", true},
                                                     {"awaitPromise", true},
                                                     {"userGesture", true}});
    return evaluation_value(reply, "page.evaluate");
}

nlohmann::json Page::evaluate(const std::string& script, const nlohmann::json& arg) {
    if (!is_function_text(script)) return evaluate(script);
    std::string expression = "(" + script + ")(" + arg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
    auto reply = session_->send("Runtime.evaluate", {{"expression", expression},
                                                     {"returnByValue", true},
                                                     {"awaitPromise", true},
                                                     {"userGesture", true}});
    return evaluation_value(reply, "page.evaluate");
}

void Page::screenshot(const std::filesystem::path& path) {
    auto reply = session_->send("Page.captureScreenshot", {{"format", "png"}});
    QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(reply.value("data", "")));
    QString target = QString::fromStdWString(path.wstring());
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        throw Error("page.screenshot: could not write " + path.string() + ": " + file.errorString().toStdString());
}

Keyboard& Page::keyboard() { return keyboard_; }
Mouse& Page::mouse() { return mouse_; }

void Page::wait_for_selector(const std::string& selector, WaitState state, int timeout_ms) {
    auto steps = nlohmann::json::array({nlohmann::json{{"selector", selector}, {"nth", nullptr}}});
    wait_for_state(*session_, steps, false, state, timeout_ms,
                   "page.wait_for_selector", "\"" + selector + "\"");
}

Locator Page::locator(const std::string& selector) { return Locator(*this, {Locator::Step{selector, std::nullopt}}); }

void Page::close() {
    if (session_->closed()) return;
    session_->connection().send("Target.closeTarget", {{"targetId", session_->target_id()}});
    session_->mark_closed("The page has been closed.");
}

bool Page::is_closed() const { return session_->closed() || session_->connection().closed(); }

BrowserContext& Page::context() { return context_; }

PageSession& Page::session() { return *session_; }

}  // namespace pagedriver
