/*
 * Drives one tab by turning navigation, script evaluation, screenshots and selector waits into
 * protocol commands on its PageSession. The session follows the browser's events and counts the
 * documents it has seen. goto_url() and capture() compare that count to notice a document replaced
 * under them, while evaluate_expression() goes by the error of a lost script context. These three
 * spend one Deadline per call across their steps and retries.
 */
#include "pagedriver/page.h"

#include <chrono>
#include <regex>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "pagedriver/browser_context.h"
#include "pagedriver/errors.h"
#include "pagedriver/locator_query.h"
#include "pagedriver/page_session.h"
#include "pagedriver/polling.h"
#include "pagedriver/selector_chain.h"

namespace pagedriver {

namespace {

// "() => ...", "x => ...", "async (a) => ...", "function (...) {...}".
bool is_function_text(const std::string& script) {
    // The arrow has to follow the closing parenthesis, so "(a + b) * 2" stays an expression while
    // "(a) => a * 2" counts as a function.
    static const std::regex function_form(
        R"(^\s*(async\s+)?(function\b|\([^)]*\)\s*=>|[A-Za-z_$][\w$]*\s*=>))");
    return std::regex_search(script, function_form);
}

nlohmann::json evaluation_value(const nlohmann::json& reply, const std::string& what) {
    if (reply.contains("exceptionDetails")) throw_script_error(reply["exceptionDetails"], what);
    const auto& result = reply["result"];
    // A result without "value", as for undefined, becomes JSON null.
    return result.contains("value") ? result["value"] : nlohmann::json();
}

}  // namespace

// Members are initialised in declaration order, so session_ must stay declared before keyboard_
// and mouse_, which are built from *session_; the session parameter has been moved from by then.
Page::Page(BrowserContext& context, std::shared_ptr<PageSession> session)
    : context_(context), session_(std::move(session)), keyboard_(*session_), mouse_(*session_) {}

Page::~Page() = default;

void Page::goto_url(const std::string& url, int timeout_ms, LoadState wait_until) {
    Deadline deadline(timeout_ms);
    // Built when thrown, so the message tells the state of the navigation at the moment of
    // failure.
    auto failure = [&] {
        return TimeoutError("page.goto: Timeout " + std::to_string(timeout_ms) + "ms exceeded navigating to \"" + url +
                            "\", waiting until \"" + load_state_name(wait_until) + "\" (" +
                            session_->navigation_status(wait_until) + ")");
    };
    // Read before the command goes out, so that a document committed while the browser is still
    // answering shows up as a change.
    std::uint64_t before = session_->document_serial();
    nlohmann::json reply;
    try {
        reply = session_->send("Page.navigate", {{"url", url}, {"frameId", session_->target_id()}},
                               deadline.remaining());
    } catch (const TimeoutError&) {
        throw failure();
    }
    std::string loader = reply.value("loaderId", "");
    std::string error_text = reply.value("errorText", "");
    // Tested ahead of the error text, so a reply carrying both is reported as a download.
    if (reply.value("isDownload", false)) throw NavigationError("page.goto: Download is starting at " + url);
    // A navigation the page itself started meanwhile may replace ours before
    // it commits; that is not a failure, the page is then followed there.
    bool replaced = error_text == "net::ERR_ABORTED" && session_->document_serial() != before;
    if (!error_text.empty() && !replaced) throw NavigationError("page.goto: " + error_text + " at " + url);
    if (loader.empty() && error_text.empty()) return;  // a same-document navigation (fragment change)
    // Documents that committed before the browser answered (the blank one of
    // a new tab) cannot stand for ours.
    std::uint64_t answered = session_->document_serial();
    // After a replacement the newer document may have committed before the answer, so counting
    // starts at before. Otherwise it starts at answered: with answered at 1, the first document
    // does not count, yet our own does even if it committed early, because the session remembers
    // committed loaders.
    if (!session_->wait_for_navigation(loader, replaced ? before : answered, wait_until, deadline.remaining()))
        throw failure();
}

void Page::wait_for_load_state(LoadState state, int timeout_ms) {
    if (!session_->wait_for_load_state(state, timeout_ms))
        throw TimeoutError("page.wait_for_load_state: Timeout " + std::to_string(timeout_ms) +
                           "ms exceeded waiting for \"" + load_state_name(state) + "\" (" +
                           session_->navigation_status(state) + ")");
}

void Page::wait_for_timeout(int ms) { session_->sleep(ms); }

std::string Page::url() {
    // The request goes straight to the connection and bypasses the session's send(), so the check
    // for a closed tab is made here.
    session_->check_open();
    auto info = session_->connection().send("Target.getTargetInfo", {{"targetId", session_->target_id()}});
    return info["targetInfo"].value("url", "");
}

std::string Page::title() {
    auto value = evaluate("document.title");
    return value.is_string() ? value.get<std::string>() : std::string();
}

nlohmann::json Page::evaluate_expression(const std::string& expression) {
    // A document replaced during the call takes its script with it; the
    // script then runs once more, on the document that took its place.
    constexpr int kAttempts = 3;
    Deadline deadline(kDefaultTimeoutMs);
    for (int attempt = 1;; ++attempt) {
        nlohmann::json reply;
        std::string lost;
        try {
            // The floor of 1 ms keeps the time-out positive when the deadline has just run out.
            reply = session_->send("Runtime.evaluate", {{"expression", expression},
                                                        {"returnByValue", true},
                                                        {"awaitPromise", true},
                                                        {"userGesture", true}},
                                   std::max(deadline.remaining(), 1));
            // A lost context can arrive as a script exception inside a normal reply as well as a
            // protocol error; both lead to the same retry.
            if (reply.contains("exceptionDetails") && is_lost_context(reply["exceptionDetails"].dump()))
                lost = "the page navigated while the script ran";
        } catch (const ProtocolError& error) {
            if (!is_lost_context(error.what())) throw EvaluationError(std::string("page.evaluate: ") + error.what());
            lost = error.what();
        } catch (const TimeoutError&) {
            throw TimeoutError("page.evaluate: Timeout " + std::to_string(kDefaultTimeoutMs) +
                               "ms exceeded waiting for the script's result");
        }
        if (lost.empty()) return evaluation_value(reply, "page.evaluate");
        if (attempt == kAttempts || deadline.expired())
            throw EvaluationError("page.evaluate: the page kept navigating while the script ran (" + lost + ")");
        // The result is ignored: if the new document is not ready in time, the script is still
        // tried on it.
        session_->wait_for_load_state(LoadState::DomContentLoaded, deadline.remaining());
    }
}

nlohmann::json Page::evaluate(const std::string& script) {
    // The parentheses make "function () {...}" an expression that can be called; "() => 1" becomes
    // "(() => 1)()".
    return evaluate_expression(is_function_text(script) ? "(" + script + ")()" : script);
}

nlohmann::json Page::evaluate(const std::string& script, const nlohmann::json& arg) {
    // A plain expression has no parameter to receive arg, so arg is dropped.
    if (!is_function_text(script)) return evaluate(script);
    // The argument is pasted in as a JSON literal. The replace mode swaps invalid UTF-8 for the
    // replacement character, where the default mode would throw.
    return evaluate_expression("(" + script + ")(" +
                               arg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")");
}

void Page::screenshot(const std::filesystem::path& path, int timeout_ms) { capture(path, nullptr, timeout_ms); }

void Page::screenshot_area(const std::filesystem::path& path, const BoundingBox& area, int timeout_ms) {
    // A clip is given in document coordinates: the viewport's scroll offset
    // is added to the area's viewport coordinates.
    auto metrics = session_->send("Page.getLayoutMetrics", nlohmann::json::object(), timeout_ms);
    const auto& viewport = metrics.value("cssVisualViewport", nlohmann::json::object());
    // With the page scrolled down by 500, an area at y 100 is clipped at y 600.
    capture(path,
            {{"x", area.x + viewport.value("pageX", 0.0)},
             {"y", area.y + viewport.value("pageY", 0.0)},
             {"width", area.width},
             {"height", area.height},
             {"scale", 1}},
            timeout_ms);
}

void Page::capture(const std::filesystem::path& path, const nlohmann::json& clip, int timeout_ms) {
    // A document that is replaced before it paints never answers a capture
    // (the browser waits for a frame that does not come). So the capture
    // waits for the page to settle, and starts over on the next document
    // when one replaces the current one meanwhile.
    constexpr int kSettleMs = 10000;
    Deadline deadline(timeout_ms);
    auto failure = [&] {
        return TimeoutError("page.screenshot: Timeout " + std::to_string(timeout_ms) +
                            "ms exceeded waiting for the page to paint (" +
                            session_->navigation_status(LoadState::DomContentLoaded) + ")");
    };
    std::optional<nlohmann::json> reply;
    while (!reply) {
        // The result is ignored: a document still loading after 10 seconds is captured as it is.
        session_->wait_for_load_state(LoadState::DomContentLoaded, std::min(deadline.remaining(), kSettleMs));
        // Read after settling and before the capture, so a change from here on abandons the
        // request and the loop starts over.
        std::uint64_t serial = session_->document_serial();
        try {
            nlohmann::json params = {{"format", "png"}};
            if (!clip.is_null()) params["clip"] = clip;
            reply = session_->send_unless("Page.captureScreenshot", params,
                                          std::max(deadline.remaining(), 1), [&] {
                                              return session_->document_serial() != serial || session_->closed();
                                          });
        } catch (const ProtocolError& error) {
            if (!is_lost_context(error.what())) throw;
            // A short pause keeps the loop from spinning while the browser switches documents; it
            // also throws if the tab was closed.
            session_->sleep(std::min(50, deadline.remaining()));
        } catch (const TimeoutError&) {
            throw failure();
        }
        if (!reply && deadline.expired()) throw failure();
    }
    QByteArray png = QByteArray::fromBase64(QByteArray::fromStdString(reply->value("data", "")));
    // The path goes through wide characters so that names outside ASCII survive.
    QString target = QString::fromStdWString(path.wstring());
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an existing picture untouched.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        throw Error("page.screenshot: could not write " + path.string() + ": " + file.errorString().toStdString());
}

Keyboard& Page::keyboard() { return keyboard_; }
Mouse& Page::mouse() { return mouse_; }

void Page::wait_for_selector(const std::string& selector, WaitState state, int timeout_ms) {
    // Not strict: several matches are allowed.
    LocatorQuery query(*session_, parse_selector_chain(selector), false);
    wait_for_state(query, state, timeout_ms, "page.wait_for_selector", "\"" + selector + "\"");
}

Locator Page::locator(const std::string& selector) { return Locator(*this, parse_selector_chain(selector)); }

void Page::close() {
    // A second close() does nothing. The session is marked closed after the browser has accepted
    // the command, so a failed command leaves the page open.
    if (session_->closed()) return;
    session_->connection().send("Target.closeTarget", {{"targetId", session_->target_id()}});
    session_->mark_closed("The page has been closed.");
}

bool Page::is_closed() const { return session_->closed() || session_->connection().closed(); }

BrowserContext& Page::context() { return context_; }

PageSession& Page::session() { return *session_; }

}  // namespace pagedriver
