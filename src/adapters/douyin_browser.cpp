/*
 * Carries one task through the Douyin upload page by overriding the login, title, description,
 * tag, declaration and publish steps of BilibiliBrowserAdapter. The methods here share no fields:
 * limits and selectors come from tables(), and results go to the step log and the evidence list.
 * The text steps and the declaration dialog turn a page error into a logged warning, so the run
 * goes on without that field. Topics travel inside the description, which leaves the tag step
 * nothing to fill. The publish step tries three page scripts in turn and hands over to the base
 * when none of them has clicked.
 */
#include "adapters/douyin_browser.h"

#include "adapters/adapter_text.h"
#include "adapters/topic_text.h"
#include "core/errors.h"
#include "core/text.h"
#include "pagedriver/wait_state.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// Clicks the first <button>, else the first [role="button"], whose trimmed
// text is exactly "发布"; returns {method, tag, className, text} or null.
const char* const CLICK_EXACT_PUBLISH_BUTTON = R"JS(() => {
  const exact = (element) => (element.textContent || '').trim() === '发布';
  const groups = [['button', 'exact_button_click'], ['[role="button"]', 'exact_role_button_click']];
  for (const [selector, method] of groups) {
    for (const element of document.querySelectorAll(selector)) {
      if (!exact(element)) continue;
      element.click();
      return { method, tag: element.tagName, className: String(element.getAttribute('class') || '').slice(0, 80),
               text: element.textContent.trim() };
    }
  }
  return null;
})JS";

// Clicks the parent of the first <span> whose trimmed text is exactly "发布"
// when that parent is a button or has role="button".
const char* const CLICK_PUBLISH_SPAN_PARENT = R"JS(() => {
  for (const span of document.querySelectorAll('span')) {
    if ((span.textContent || '').trim() !== '发布') continue;
    const parent = span.parentElement;
    if (!parent || (parent.tagName !== 'BUTTON' && parent.getAttribute('role') !== 'button')) continue;
    parent.click();
    return { method: 'span_parent_button_click', tag: parent.tagName,
             className: String(parent.getAttribute('class') || '').slice(0, 50) };
  }
  return null;
})JS";

// Clicks the first element whose trimmed text is exactly "发布", of a button's
// size, in the lower half of the window (a "发布" in the header is passed over).
const char* const CLICK_PUBLISH_BY_POSITION = R"JS(() => {
  for (const element of document.querySelectorAll('*')) {
    if ((element.textContent || '').trim() !== '发布') continue;
    const rect = element.getBoundingClientRect();
    if (!(rect.width > 50 && rect.width < 200 && rect.height > 20 && rect.height < 60)) continue;
    if (!(rect.top > window.innerHeight / 2)) continue;
    element.click();
    return { method: 'coordinate_filtered_click', tag: element.tagName,
             className: String(element.getAttribute('class') || '').slice(0, 50),
             rect: { x: rect.x, y: rect.y, w: rect.width, h: rect.height } };
  }
  return null;
})JS";

}  // namespace

// The limit goes to topic_line, so the cut falls between whole topics and the description itself
// is never shortened. With no topics the description comes back unchanged, without a trailing line
// feed.
std::string douyin_description_text(const PublishTask& task, size_t topic_limit) {
    const std::string topics = topic_line(task.tags, topic_limit);
    return topics.empty() ? task.description : task.description + "\n" + topics;
}

PublishPlatform DouyinBrowserAdapter::platform() const { return PublishPlatform::DOUYIN; }

// Must not be negative: _fill_title converts it to size_t, where -1 would become a huge limit and
// no title would be cut.
int DouyinBrowserAdapter::DOUYIN_TITLE_MAX_LENGTH() const {
    return static_cast<int>(tables().integer("DOUYIN_TITLE_MAX_LENGTH"));
}

// Must not be negative either, since _fill_description converts it to size_t. It serves twice
// there: as the cap on the topics written and as the threshold for the warning about left-out
// ones.
int DouyinBrowserAdapter::DOUYIN_TOPIC_LIMIT() const {
    return static_cast<int>(tables().integer("DOUYIN_TOPIC_LIMIT"));
}

// ---- login ----

bool DouyinBrowserAdapter::_ensure_logged_in(BrowserContext& context, Page& page, const std::string& upload_url,
                                             const fs::path& screenshot_dir, const fs::path& log_path,
                                             const PublishTask& task, Evidence& evidence) {
    // The centre keeps the upload address for a visitor whose session it
    // refused and shows its login panel there: cookies alone prove nothing.
    const bool panel = _is_login_redirect_page(page);
    // The panel overrules both kinds of proof. With login cookies present and the panel showing,
    // cookie_ok is false, storage_ok below is false too, and the user is asked to log in.
    const bool cookie_ok = _looks_logged_in(context) && !panel;
    _step_log(log_path, task, "login_check", "ok", "",
              {{"logged_in", cookie_ok}, {"login_panel", panel}, {"cookie_names", _login_cookie_names(context)}});
    if (cookie_ok) {
        _step_log(log_path, task, "login_confirmed", "ok", "", {{"method", "cookie"}});
        return true;
    }
    // Tried only after the cookies did not settle it, so the method in the login_confirmed entry
    // names the proof that was accepted. The panel value is the one read at the start; the page is
    // not asked again.
    const bool storage_ok = _check_login_via_localStorage(page) && !panel;
    _step_log(log_path, task, "login_check_localStorage", "ok", "", {{"logged_in", storage_ok}});
    if (storage_ok) {
        _step_log(log_path, task, "login_confirmed", "ok", "", {{"method", "localStorage"}});
        return true;
    }

    // From here on the user has to act in the open window. The status waiting_user sets this entry
    // apart from the automatic checks before it.
    _step_log(log_path, task, "login_required", "waiting_user");
    _say("");
    _say(display_name(platform()) + " login is required.");
    _say("A browser window has been opened by the program.");
    _say("Auto-detecting login status every 3 seconds (max 180s)...");
    _say("The page will NOT refresh during login - scan the QR code at your own pace.");

    // The lambda is the test for one poll: nullopt means keep waiting, a string means logged in
    // and is the message to report. It captures by reference, which holds because the wait ends
    // before this method returns.
    const std::optional<int> detected_after = _wait_for_login(page, [&](int waited) -> std::optional<std::string> {
        // Both sources are read before either is judged, so the log entry of a poll shows the
        // state of both even when one would have been enough.
        const bool cookie_now = _looks_logged_in(context);
        const bool storage_now = _check_login_via_localStorage(page);
        _step_log(log_path, task, "login_poll", "ok", "",
                  {{"waited_s", waited},
                   {"cookie_ok", cookie_now},
                   {"localStorage_ok", storage_now},
                   {"cookie_names", _login_cookie_names(context)}});
        // Either source ends the wait, and the cookie is named when both hold. At 6 seconds with
        // only localStorage set, the message is "Login detected after 6s! (method: localStorage)".
        if (!cookie_now && !storage_now) return std::nullopt;
        return "Login detected after " + std::to_string(waited) + "s! (method: " +
               (cookie_now ? "cookie" : "localStorage") + ")";
    });
    // The result of this method is whatever _end_login_wait makes of the outcome. An empty
    // detected_after stands for a wait that ran out, which is the case the timeout text is for.
    return _end_login_wait(page, upload_url, detected_after,
                           "Login not detected within " + std::to_string(LOGIN_WAIT_S) + "s.", screenshot_dir,
                           log_path, task, evidence);
}

// ---- the text fields ----

void DouyinBrowserAdapter::_fill_title(Page& page, const PublishTask& task, const fs::path& log_path) {
    // A missing title is a normal case, logged as ok, and the page is not touched.
    if (task.title.empty()) {
        _step_log(log_path, task, "title_fill_skipped", "ok", "Task title is empty.");
        return;
    }
    // The try also covers reading the limit from the tables, so an error there skips the title
    // like a page error does and does not stop the run.
    try {
        const size_t max_length = static_cast<size_t>(DOUYIN_TITLE_MAX_LENGTH());
        const size_t original_length = code_point_count(task.title);
        std::string title = task.title;
        // Lengths are in code points, not bytes: a Chinese character takes three bytes in UTF-8
        // but counts as one. If the limit were 30, a title of 30 would go in whole and one of 31
        // would be cut.
        if (original_length > max_length) {
            title = text_preview(task.title, max_length);
            // The truncated length is counted from the text that text_preview returned, not
            // assumed to equal the limit, so the log shows what is really sent to the field.
            _step_log(log_path, task, "title_truncated", "ok", "",
                      {{"original_length", original_length},
                       {"truncated_length", code_point_count(title)},
                       {"max_length", max_length}});
            _say("  [提示] 标题截断到" + std::to_string(max_length) + "字: " + title);
        }
        const size_t length = code_point_count(title);
        _step_log(log_path, task, "title_fill_started", "ok", "",
                  {{"title_length", length}, {"original_length", original_length}});
        Locator field = _fill_text_with_candidates(page, TITLE_SELECTORS(), title, "title", log_path, task, 5000);
        // Read back for the log alone: the text is not compared with the title, and a difference
        // does not change the outcome of the step.
        const std::string actual = _locator_text(field);
        _step_log(log_path, task, "title_fill_success", "ok", "",
                  {{"title_length", length}, {"actual_preview", text_preview(actual, 80)}});
    } catch (const std::exception& e) {
        // Comes before the warning so that a cancelled run can end here; otherwise its exception
        // would be taken for a failed title and the next step would start.
        _check_cancelled();
        _step_log(log_path, task, "title_fill_failed", "warning", e.what());
        _say(std::string("[警告] 标题填写失败，跳过: ") + e.what());
    }
}

void DouyinBrowserAdapter::_fill_description(Page& page, const PublishTask& task, const fs::path& log_path) {
    const size_t limit = static_cast<size_t>(DOUYIN_TOPIC_LIMIT());
    const std::string content = douyin_description_text(task, limit);
    // Counts the topics of all tags, while the content above is already capped. With 7 topics and
    // a limit of 5, five are written and the user is told that the rest were left out; filling
    // goes on.
    const size_t topic_count = count_topics(task.tags);
    if (topic_count > limit) {
        _step_log(log_path, task, "topics_capped", "warning", "", {{"topic_count", topic_count}, {"limit", limit}});
        _say("  [提示] 抖音最多添加" + std::to_string(limit) + "个话题，其余话题未填写");
    }
    // Tests the combined text, so a task with topics but no description is still filled in.
    // Trimming serves this test only; the content is sent with its white space intact.
    if (trim_unicode(content).empty()) {
        _step_log(log_path, task, "description_fill_skipped", "ok", "Task description is empty.");
        return;
    }
    try {
        const size_t length = code_point_count(content);
        _step_log(log_path, task, "description_fill_started", "ok", "", {{"content_length", length}});
        Locator field = _first_working_locator(page, DESCRIPTION_SELECTORS(), "description", log_path, task, 5000);
        _fill_locator(field, content);
        // Gives the page time to react to the typed text before the Escape below; a key sent too
        // early could come before the suggestion list it has to close.
        _pause(page, 500);
        // A "#topic" at the end opens the topic suggestions, whose list takes
        // the next click elsewhere (the publish click) only to close itself.
        field.press("Escape", 2000);
        _step_log(log_path, task, "description_fill_success", "ok", "",
                  {{"content_length", length}, {"note", "verification relaxed for contenteditable"}});
    } catch (const std::exception& e) {
        // The Escape press is inside the try as well, so this branch can be reached with the text
        // already in the field: the warning does not prove that the description is empty.
        _check_cancelled();
        _step_log(log_path, task, "description_fill_failed", "warning", e.what());
        _say(std::string("[警告] 简介+话题填写失败，跳过: ") + e.what());
    }
}

// Overridden so that the tag step of the base does not run: the topics are already in the
// description.
void DouyinBrowserAdapter::_fill_tags(Page&, const PublishTask& task, const fs::path& log_path) {
    _step_log(log_path, task, "tag_fill_skipped", "ok", "抖音话题已在简介中一起填写");
}

// ---- the declaration ----

void DouyinBrowserAdapter::_fill_copyright_ai_declaration(Page& page, const fs::path& log_path,
                                                          const PublishTask& task) {
    // The base's way is used only when the form has no dialog entry. A dialog that was found but
    // failed also returns true, so the base does not then search the rest of the page.
    if (!_declare_in_dialog(page, log_path, task))
        BilibiliBrowserAdapter::_fill_copyright_ai_declaration(page, log_path, task);
}

bool DouyinBrowserAdapter::_declare_in_dialog(Page& page, const fs::path& log_path, const PublishTask& task) {
    // Takes the first visible entry in table order. The search stands outside the try below, so an
    // exception from it reaches the caller and is not reported as a failed dialog.
    std::optional<Locator> entry;
    for (const auto& selector : tables().strings("DOUYIN_DECLARATION_ENTRY_SELECTORS")) {
        Locator candidate = page.locator(selector).first();
        if (candidate.is_visible()) {
            entry = candidate;
            break;
        }
    }
    if (!entry) return false;
    const std::string option = tables().text("DOUYIN_DECLARATION_OPTION");
    _step_log(log_path, task, "copyright_fill_started", "ok", "", {{"method", "declaration_dialog"}});
    try {
        entry->click(5000);
        // The option and the confirm button are then looked up inside this dialog, so the same
        // words elsewhere on the page cannot be clicked by mistake.
        const Locator dialog =
            _first_working_locator(page, tables().strings("DOUYIN_DECLARATION_DIALOG_SELECTORS"), "declaration_dialog",
                                   log_path, task, 5000);
        dialog.locator("text=" + option).first().click(5000);
        dialog.locator("button:has-text('" + tables().text("DOUYIN_DECLARATION_CONFIRM") + "')").first().click(5000);
        // The dialog going away is taken as the sign that the choice was accepted. If it stays
        // open, the wait ends in an exception and the user is asked to choose by hand.
        dialog.wait_for(pagedriver::WaitState::Hidden, _selector_timeout_ms(5000));
        _step_log(log_path, task, "copyright_fill_success", "ok", "",
                  {{"value", option}, {"method", "declaration_dialog"}});
    } catch (const std::exception& e) {
        _check_cancelled();
        // No guessing elsewhere on the page: loose "AI" texts stand in menus too.
        _step_log(log_path, task, "copyright_fill_failed", "warning",
                  "Could not choose the declaration in its dialog, user must choose it manually",
                  {{"error", describe_error(e)}});
        _say(std::string("[警告] 自主声明选择失败，请在页面上手动选择: ") + e.what());
    }
    return true;
}

// ---- the publish click ----

void DouyinBrowserAdapter::_attempt_final_publish(Page& page, const fs::path& log_path, const PublishTask& task,
                                                  Evidence& evidence, const fs::path& screenshot_dir) {
    _begin_final_publish(page, log_path, task, evidence, screenshot_dir);

    // One way to click: the script returns an object describing the element it clicked, or null
    // when nothing matched. The failure event is logged only when an exception is caught, not for
    // a null.
    struct Strategy {
        const char* script;
        const char* failure_event;
        int pause_before_screenshot_ms;
    };
    // Ordered from strict to loose. A button holding a span "发布" and a further label "新" has the
    // text "发布新", so the first script passes it over and the second finds it through the span. The
    // third accepts any element and relies on size and position, hence its last place.
    const Strategy strategies[] = {{CLICK_EXACT_PUBLISH_BUTTON, "publish_exact_button_failed", 0},
                                   {CLICK_PUBLISH_SPAN_PARENT, "publish_span_parent_failed", 5000},
                                   {CLICK_PUBLISH_BY_POSITION, "publish_coordinate_failed", 5000}};
    for (const auto& strategy : strategies) {
        try {
            Json clicked = page.evaluate(strategy.script);
            // Null means that this script clicked nothing, so the next one may try.
            if (!clicked.is_object()) continue;
            _step_log(log_path, task, "final_publish_clicked", "ok", "", clicked);
            _say("  [OK] 发布按钮点击成功（" + clicked.value("method", std::string("unknown")) + "）");
            if (strategy.pause_before_screenshot_ms > 0) _pause(page, strategy.pause_before_screenshot_ms);
            evidence.push_back(
                _screenshot(page, screenshot_dir, task.task_id, "after-final-publish-click", &log_path, &task));
            // Once the click is logged and its screenshot kept, the looser scripts and the base's
            // search are skipped.
            return;
        } catch (const std::exception& e) {
            _check_cancelled();
            // Logged as ok because one failed script does not decide the step: another script or
            // the base's search still follows.
            _step_log(log_path, task, strategy.failure_event, "ok", e.what());
        }
    }
    BilibiliBrowserAdapter::_attempt_final_publish(page, log_path, task, evidence, screenshot_dir);
}

}  // namespace qc
