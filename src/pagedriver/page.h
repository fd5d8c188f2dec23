#pragma once
// One tab of the browser.

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "pagedriver/keyboard.h"
#include "pagedriver/locator.h"
#include "pagedriver/mouse.h"
#include "pagedriver/wait_state.h"

namespace pagedriver {

class BrowserContext;
class PageSession;

// A page (tab). Owned by its BrowserContext; use from the context's thread.
// Every call fails with BrowserClosedError once the context is closed and
// with TargetClosedError once this tab is closed.
class Page {
public:
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Navigates and returns once the page's current document has reached
    // wait_until: the new document, or whichever document replaced it on the
    // way (server redirects, script redirects, meta refresh). Throws
    // NavigationError with the browser's reason when the address cannot be
    // loaded and TimeoutError after timeout_ms.
    void goto_url(const std::string& url, int timeout_ms = kDefaultTimeoutMs,
                  LoadState wait_until = LoadState::DomContentLoaded);

    // Waits until no navigation is under way and the current document has
    // reached state; returns at once when it already has. TimeoutError after
    // timeout_ms.
    void wait_for_load_state(LoadState state = LoadState::Load, int timeout_ms = kDefaultTimeoutMs);

    // Waits a fixed time (still fails at once when the browser is closed).
    void wait_for_timeout(int ms);

    // The main frame's current address and the document title.
    std::string url();
    std::string title();

    // Evaluates script in the page's own JavaScript world and returns its
    // value as JSON (undefined becomes null; promises are awaited). When the
    // script is a function ("() => ...", "function () {...}"), it is called,
    // with arg as its one argument in the second form.
    // Throws EvaluationError when the script throws. A script whose document
    // is replaced under it (the page navigated) runs again on the new one.
    nlohmann::json evaluate(const std::string& script);
    nlohmann::json evaluate(const std::string& script, const nlohmann::json& arg);

    // Writes a PNG of the visible viewport to path (folders are created).
    // While the page changes documents it waits for the new one to load and
    // paint; TimeoutError after timeout_ms.
    void screenshot(const std::filesystem::path& path, int timeout_ms = kDefaultTimeoutMs);
    // Writes a PNG of an area of the viewport (CSS pixels, as bounding_box()
    // gives it).
    void screenshot_area(const std::filesystem::path& path, const BoundingBox& area,
                         int timeout_ms = kDefaultTimeoutMs);

    Keyboard& keyboard();
    Mouse& mouse();

    // Waits until the selector's first match reaches state. Throws
    // TimeoutError naming the selector and the time-out.
    void wait_for_selector(const std::string& selector, WaitState state = WaitState::Visible,
                           int timeout_ms = kDefaultTimeoutMs);

    // A lazy locator; nothing is looked up until it is used. The selector
    // may be a chain, into frames and shadow roots too (see locator.h).
    Locator locator(const std::string& selector);

    // Closes this tab.
    void close();
    bool is_closed() const;

    BrowserContext& context();

    // Internal: the protocol session behind this page.
    PageSession& session();

private:
    friend class BrowserContext;
    nlohmann::json evaluate_expression(const std::string& expression);
    void capture(const std::filesystem::path& path, const nlohmann::json& clip, int timeout_ms);
    Page(BrowserContext& context, std::shared_ptr<PageSession> session);

    BrowserContext& context_;
    std::shared_ptr<PageSession> session_;
    Keyboard keyboard_;
    Mouse mouse_;
};

}  // namespace pagedriver
