/*
 * Takes one task through the Kuaishou publish page by overriding steps of BilibiliBrowserAdapter,
 * from login to the final click. The title and description steps are tied by title_filled_: the
 * first records whether the title got a field of its own, and the second puts it into the
 * description when it did not, so the title step must run first. A missing video or file input
 * ends the run with NotFoundError, while page errors in the text steps are only logged. The final
 * click tries a page script before falling back to the base.
 */
#include "adapters/kuaishou_browser.h"

#include <QUrl>

#include "adapters/adapter_text.h"
#include "adapters/topic_text.h"
#include "core/errors.h"
#include "core/local_config.h"
#include "core/text.h"
#include "pagedriver/wait_state.h"

namespace qc {

namespace fs = std::filesystem;

namespace kuaishou_scripts {

// Returns a selector, not the element, because the C++ side builds its own Locator from it. The
// placeholder search covers the whole page before any maxlength is looked at, so a later field
// named as a title beats an earlier short input. Quotes and backslashes in the placeholder are
// escaped, or they would end the attribute value early. An input with maxlength 20 and no telling
// placeholder gives input[maxlength="20"].
const char* const FIND_TITLE_FIELD = R"JS(() => {
  const namesTitle = (text) => { const lower = String(text || '').toLowerCase();
                                 return lower.includes('标题') || lower.includes('title'); };
  const quoted = (text) => text.replace(/["\\]/g, '\\$&');
  for (const element of document.querySelectorAll('input, textarea')) {
    const placeholder = element.getAttribute('placeholder') || '';
    if (namesTitle(placeholder))
      return { found: true, selector: element.tagName + '[placeholder="' + quoted(placeholder) + '"]',
               tag: element.tagName, placeholder };
  }
  for (const element of document.querySelectorAll('input')) {
    if (!element.hasAttribute('maxlength')) continue;
    const length = element.maxLength;
    if (length >= 1 && length <= 50)
      return { found: true, selector: 'input[maxlength="' + length + '"]', tag: element.tagName, maxlength: length };
  }
  for (const element of document.querySelectorAll('div[contenteditable="true"]')) {
    const placeholder = element.getAttribute('data-placeholder') ?? element.getAttribute('placeholder') ?? '';
    if (namesTitle(placeholder))
      return { found: true, selector: 'div[contenteditable][data-placeholder*="标题"]', tag: 'div', placeholder };
  }
  return { found: false };
})JS";

}  // namespace kuaishou_scripts

namespace {

// Clicks the first control whose whole trimmed text is "发布" (so not
// "立即发布"); an enclosing div of that text comes before the button in it.
const char* const CLICK_EXACT_PUBLISH_CONTROL = R"JS(() => {
  for (const element of document.querySelectorAll('button, input, [role="button"], label, div')) {
    if ((element.textContent || '').trim() !== '发布') continue;
    element.click();
    return { success: true, text: '发布', tag: element.tagName };
  }
  return { success: false };
})JS";

// Part of the publish page's address: being on it needs no navigation.
const char* const PUBLISH_PAGE_PATH = "/article/publish/video";

// The creator platform's host, from the built-in upload address.
std::string creator_host() {
    // Read from the built-in table, not from the upload_url passed to the login step, so a
    // different upload address does not change the host the login wait looks for. The at() call
    // throws if the platform has no entry.
    const std::string address = DEFAULT_PLATFORM_UPLOAD_URLS().at(PublishPlatform::KUAISHOU);
    return QUrl(QString::fromStdString(address)).host().toStdString();
}

// Plain, case-sensitive substring search; an empty part counts as found.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// A title T, a description D and a topic line G give three lines T, D, G; with the title already
// in its own field the result is D, G. When the task has none of them the result is empty, which
// the description step takes as its sign to skip.
std::string kuaishou_description_text(const PublishTask& task, bool title_filled_on_its_own) {
    std::vector<std::string> lines;
    if (!task.title.empty() && !title_filled_on_its_own) lines.push_back(task.title);
    if (!task.description.empty()) lines.push_back(task.description);
    std::string text;
    // The line feed goes before each line except the first, so the joined text neither starts nor
    // ends with one from this loop.
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    // The cap is fixed here at 4, so with six usable tags the last two do not appear in the text.
    const std::string topics = topic_line(task.tags, 4);
    if (!topics.empty()) text += "\n" + topics;
    return text;
}

PublishPlatform KuaishouBrowserAdapter::platform() const { return PublishPlatform::KUAISHOU; }

const KuaishouBrowserAdapter::Selectors& KuaishouBrowserAdapter::TIMING_BUTTON_SELECTORS() const {
    return tables().strings("TIMING_BUTTON_SELECTORS");
}

// ---- login ----

bool KuaishouBrowserAdapter::_ensure_logged_in(BrowserContext& context, Page& page, const std::string& upload_url,
                                               const fs::path&, const fs::path& log_path, const PublishTask& task,
                                               Evidence&) {
    // Account cookies on a page that shows the login is a session the
    // platform refused.
    const bool logged_in = _looks_logged_in(context) && !_is_login_redirect_page(page);
    _step_log(log_path, task, "login_check", "ok", "",
              {{"logged_in", logged_in}, {"cookie_names", _login_cookie_names(context)}});
    if (logged_in) {
        _step_log(log_path, task, "login_confirmed");
        // An address that cannot be read becomes an empty string, which does not hold the publish
        // path, so the page is then opened afresh.
        const std::string current = _safe_page_url(&page).value_or("");
        // A page already on the publish form is left alone, which saves a reload.
        if (!contains(current, PUBLISH_PAGE_PATH)) {
            _step_log(log_path, task, "navigate_to_upload", "ok", "", {{"from_url", current}, {"to_url", upload_url}});
            try {
                page.goto_url(upload_url, 60000);
                _pause(page, 3000);
                _step_log(log_path, task, "navigate_to_upload_done", "ok", "",
                          {{"url", _safe_page_url(&page).value_or("")}});
            } catch (const std::exception& e) {
                // A failed navigation is only a warning and the method still returns true: its
                // result speaks of the session, not of the page that is open.
                _check_cancelled();
                _step_log(log_path, task, "navigate_to_upload_failed", "warning", e.what());
            }
        }
        return true;
    }

    _step_log(log_path, task, "login_required", "waiting_user");
    _say("");
    _say(_platform_name() + " login is required.");
    _say("A browser window has been opened by the program.");
    _say("Auto-detecting login status every 3 seconds (max 180s)...");
    _say("The page will NOT refresh during login - scan the QR code at your own pace.");

    // Worked out once before the wait, since it does not change between polls.
    const std::string host = creator_host();
    // Each poll accepts two signs, first the cookies and then the page's address. A returned
    // string ends the wait and nullopt continues it; has_value() then drops the number of seconds,
    // as only success matters below.
    const bool success = _wait_for_login(page, [&](int waited) -> std::optional<std::string> {
        const bool now_logged_in = _looks_logged_in(context);
        _step_log(log_path, task, "login_poll", "ok", "",
                  {{"waited_s", waited}, {"logged_in", now_logged_in}, {"cookie_names", _login_cookie_names(context)}});
        if (now_logged_in) return "Login detected after " + std::to_string(waited) + "s!";
        try {
            // Being on the creator host counts as logged in unless the address holds "passport".
            // This way a login is noticed even when the cookie check has not recognised it.
            const std::string current = page.url();
            if (contains(current, host) && !contains(current, "passport"))
                return "Login detected (page redirected) after " + std::to_string(waited) + "s!";
        } catch (const std::exception&) {
            // An address that cannot be read at this moment is no answer either way, so the poll
            // ends without a result and the next one asks again.
            _check_cancelled();
        }
        return std::nullopt;
    }).has_value();

    // A wait that ran out is reported by returning false, not by an exception, and the user is
    // told to log in and start again.
    if (!success) {
        _step_log(log_path, task, "login_not_confirmed", "waiting_user");
        _say("Login state not confirmed yet. Please login and run again.");
        return false;
    }
    // After a login the page may have ended up elsewhere on the platform, while the next steps
    // need the publish form. As above, an unreadable address leads to navigation and a failed one
    // is only logged.
    if (!contains(_safe_page_url(&page).value_or(""), PUBLISH_PAGE_PATH)) {
        try {
            page.goto_url(upload_url, 60000);
            _pause(page, 3000);
            _step_log(log_path, task, "goto_upload_success", "ok", "", {{"url", upload_url}});
        } catch (const std::exception& e) {
            _check_cancelled();
            _step_log(log_path, task, "goto_upload_failed", "warning", e.what());
        }
    }
    return true;
}

// ---- the video ----

void KuaishouBrowserAdapter::_select_video_file(Page& page, const PublishTask& task, const fs::path& log_path,
                                                Evidence& evidence, const fs::path& screenshot_dir) {
    _step_log(log_path, task, "video_upload_started", "ok", "", {{"video_path", task.video_path}});
    const fs::path video(task.video_path);
    std::error_code ec;
    // The overload with an error code does not throw. It returns false when the path cannot be
    // examined, so such a path is reported as not found too.
    if (!fs::exists(video, ec)) {
        const std::string message = "Video file not found: " + task.video_path;
        _step_log(log_path, task, "video_file_not_found", "failed", message);
        throw NotFoundError(message);
    }
    // Makes the path independent of the working directory. If that fails, ec stays set and the
    // loop below passes the path as the task gave it; ec must therefore not be reused before the
    // loop ends.
    const fs::path absolute = fs::absolute(video, ec);
    // Selectors are tried in table order until one takes the file. Each attempt has its own
    // timeout, so with several dead selectors the waits add up before the step fails.
    for (const auto& selector : VIDEO_INPUT_SELECTORS()) {
        try {
            // Setting the file waits for the input as long as any action does.
            page.locator(selector).first().set_input_files(ec ? video : absolute, _selector_timeout_ms(30000));
        } catch (const std::exception& e) {
            // Without this call a cancelled run would go on to the next selector, since a failed
            // attempt is otherwise only logged.
            _check_cancelled();
            _step_log(log_path, task, "video_input_attempt_failed", "ok", selector + ": " + e.what());
            continue;
        }
        _step_log(log_path, task, "video_upload_selected", "ok", "", {{"video_path", task.video_path}});
        evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "video-selected", &log_path, &task));
        _say("等待视频上传处理...");
        // Together with the half second after the Escape key, a selected video asks for 15.5
        // seconds of waiting before the text steps begin.
        _pause(page, 15000);
        // Escape closes a popup that may lie over the form. An error from the key press is
        // ignored, since the file has already been handed over.
        try {
            page.keyboard().press("Escape");
        } catch (const std::exception&) {
            _check_cancelled();
        }
        _pause(page, 500);
        _step_log(log_path, task, "popup_closed");
        _step_log(log_path, task, "video_upload_completed");
        return;
    }
    // Reached when no selector took the file, or the list is empty. Without a video there is
    // nothing to publish, so this throws where the text steps would only warn.
    const std::string message = "No usable selector found for video_input";
    _step_log(log_path, task, "video_upload_failed", "warning", message);
    throw NotFoundError(message);
}

// ---- the text fields ----

void KuaishouBrowserAdapter::_fill_title(Page& page, const PublishTask& task, const fs::path& log_path) {
    // Cleared before anything else, so a value from an earlier task cannot survive. The early
    // return and all failure paths below then leave it false.
    title_filled_ = false;
    if (task.title.empty()) {
        _step_log(log_path, task, "title_fill_skipped");
        return;
    }
    // Two nested tries keep the causes apart in the log: the outer one catches a failing probe,
    // the inner one a field that was found but could not be filled. Both lead to the fallback at
    // the end.
    try {
        Json probe = page.evaluate(kuaishou_scripts::FIND_TITLE_FIELD);
        if (probe.is_object() && probe.value("found", false)) {
            _step_log(log_path, task, "title_input_found_by_js", "ok", "", probe);
            const std::string selector = probe.value("selector", "");
            try {
                Locator field = page.locator(selector).first();
                // The probe does not look at visibility, so a hidden input can be found. The wait
                // then times out and the title goes into the description.
                field.wait_for(pagedriver::WaitState::Visible, _selector_timeout_ms(5000));
                _fill_locator(field, task.title);
                _pause(page, 500);
                _step_log(log_path, task, "title_fill_success", "ok", "", {{"selector", selector}});
                // Set only after the fill and the pause went through. Set any earlier, a failure
                // in between would leave the title out of the description as well.
                title_filled_ = true;
                return;
            } catch (const std::exception& e) {
                _check_cancelled();
                _step_log(log_path, task, "title_fill_js_selector_failed", "warning", e.what());
            }
        } else {
            _step_log(log_path, task, "title_input_not_found_by_js", "ok", "", {{"found", false}});
        }
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "title_js_probe_failed", "warning", e.what());
    }
    // Common end of three cases: no field found, a field that could not be filled, and a probe
    // that failed. It is logged as ok because the title still reaches the page through the
    // description.
    _step_log(log_path, task, "title_fill_fallback_to_description", "ok", "快手标题未找到独立输入框，将合并到描述中");
}

void KuaishouBrowserAdapter::_fill_description(Page& page, const PublishTask& task, const fs::path& log_path) {
    // Depends on the flag left by _fill_title in this run. Called before it, this would use the
    // flag's old value and could repeat the title or leave it out.
    const std::string content = kuaishou_description_text(task, title_filled_);
    // A title without a field of its own is part of this text, so a task that has nothing but a
    // title still gets filled in here.
    if (trim_unicode(content).empty()) {
        _step_log(log_path, task, "description_fill_skipped", "ok", "Task description is empty.");
        return;
    }
    try {
        const size_t length = code_point_count(content);
        // The log entry records whether the flag was false, so a failure further down can be read
        // as concerning the title too.
        _step_log(log_path, task, "description_fill_started", "ok", "",
                  {{"content_length", length}, {"title_merged", !title_filled_}});
        Locator field = _first_working_locator(page, DESCRIPTION_SELECTORS(), "description", log_path, task, 5000);
        _fill_locator(field, content);
        _pause(page, 800);
        _step_log(log_path, task, "description_fill_success", "ok", "",
                  {{"content_length", length}, {"note", "relaxed verification"}});
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "description_fill_failed", "warning", e.what());
        _say(std::string("[警告] 简介+话题填写失败，跳过: ") + e.what());
    }
}

// Overridden to keep the base's tag step from running, as the description already holds the
// topics.
void KuaishouBrowserAdapter::_fill_tags(Page&, const PublishTask& task, const fs::path& log_path) {
    _step_log(log_path, task, "tag_fill_skipped", "ok", "快手话题已在简介中一起填写");
}

// ---- the publish click ----

void KuaishouBrowserAdapter::_attempt_final_publish(Page& page, const fs::path& log_path, const PublishTask& task,
                                                    Evidence& evidence, const fs::path& screenshot_dir) {
    // Presses at most one settings button: the first visible one in table order. A selector that
    // is hidden or raises an error is passed over, and finding none does not stop the publish
    // step.
    for (const auto& selector : TIMING_BUTTON_SELECTORS()) {
        bool clicked = false;
        try {
            Locator button = page.locator(selector).first();
            if (button.is_visible()) {
                button.click();
                _pause(page, 1000);
                clicked = true;
            }
        } catch (const std::exception&) {
            _check_cancelled();
        }
        // Leaving the loop here matters: a second selector may match the same button and press it
        // again.
        if (clicked) {
            _step_log(log_path, task, "timing_button_clicked", "ok", "", {{"selector", selector}});
            break;
        }
    }
    _scroll_to_bottom(page, 1000);
    try {
        Json clicked = page.evaluate(CLICK_EXACT_PUBLISH_CONTROL);
        // A result of success false means that no control had exactly this text; nothing was
        // clicked and the base's search takes over.
        if (clicked.is_object() && clicked.value("success", false)) {
            // Leaves the platform 10 seconds to respond, so the screenshot shows the page after
            // the click and not in the middle of it.
            _pause(page, 10000);
            _step_log(log_path, task, "final_publish_clicked", "ok", "",
                      {{"method", "js"}, {"text", clicked.value("text", "")}, {"tag", clicked.value("tag", "")}});
            evidence.push_back(
                _screenshot(page, screenshot_dir, task.task_id, "after-final-publish-click", &log_path, &task));
            return;
        }
    } catch (const std::exception&) {
        _check_cancelled();
    }
    // Last resort, reached when the script found no control or an exception was caught above.
    BilibiliBrowserAdapter::_attempt_final_publish(page, log_path, task, evidence, screenshot_dir);
}

}  // namespace qc
