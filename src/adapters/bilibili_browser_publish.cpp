// The publish click, the verification of the outcome, the manual question
// and the result records of a browser run.

#include <algorithm>

#include "adapters/account_identity.h"
#include "adapters/adapter_text.h"
#include "adapters/bilibili_browser.h"
#include "adapters/page_scripts.h"
#include "adapters/publish_step_refused.h"
#include "adapters/video_upload_error.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "core/publish_result.h"
#include "core/text.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// Tried in order, and the first button that can be clicked ends the search. has-text matches part
// of a label, so the longer 继续编辑 stands before 继续, which would match it too.
const std::vector<std::string> DIALOGS_BEFORE_CLICK = {
    "button:has-text('继续编辑')", "button:has-text('继续')", "button:has-text('是')",
    "button:has-text('确定')",     "button:has-text('ok')",   "button:has-text('OK')"};

// Looked for after publish has been pressed, with the ok/OK labels left out.
const std::vector<std::string> DIALOGS_AFTER_CLICK = {"button:has-text('继续编辑')", "button:has-text('继续')",
                                                      "button:has-text('是')", "button:has-text('确定')"};

// While one of these is visible, verification does not take a missing publish button as proof of
// success.
const std::vector<std::string> COVERING_DIALOGS = {"[class*='modal']:visible", "[class*='dialog']:visible",
                                                   "[role='dialog']:visible", "[class*='popup']:visible"};

// Broad words for the weakest sign, a page that merely left the form. An address holding "upload"
// cannot count as having left, though a success keyword may still be read there if none of the
// narrower markers below is in it.
const std::vector<std::string> FORM_ADDRESS_FRAGMENTS = {"upload",        "publish/publish",    "create",
                                                         "post/create",   "article/publish",    "content/post/video",
                                                         "enter_from=publish_page"};

// Read when nobody can be asked for the outcome, in the unattended branch of
// _prompt_manual_outcome.
const std::vector<std::string> AUTO_DETECT_SUCCESS_TEXTS = {"发布成功", "投稿成功", "已发布", "发布完成",
                                                            "稿件投递成功"};

// Case matters, so callers lower-case both sides where it should not. An empty part is found in
// every text, which is why the keyword loops skip empty entries.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Addresses of a publish form whatever words they hold (Douyin's form lives
// at content/publish?enter_from=publish_page too): never a success address.
const std::vector<std::string> FORM_PAGE_MARKERS = {"enter_from=publish_page", "content/post/video", "publish/publish",
                                                    "post/create"};

// Counts matches that do not overlap: "aa" is in "aaaa" twice. An empty part gives 0; without that
// test the search would find the same place again and again.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}


// Keeps an unreadable value apart from an empty one: null in the log, not "".
Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

}  // namespace

// ---- the publish click ----

void BilibiliBrowserAdapter::_scroll_to_bottom(Page& page, int pause_ms) {
    // A failed scroll does not stop the publish step, and its pause is skipped with it.
    try {
        page.evaluate(page_scripts::SCROLL_TO_BOTTOM);
        _pause(page, pause_ms);
    } catch (const std::exception&) {
        _check_cancelled();
    }
}

void BilibiliBrowserAdapter::_begin_final_publish(Page& page, const fs::path& log_path, const PublishTask& task,
                                                  Evidence& evidence, const fs::path& screenshot_dir) {
    _step_log(log_path, task, "final_publish_started", "ok", "",
              {{"selector_count", PUBLISH_BUTTON_SELECTORS().size()}});
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "before-final-publish", &log_path, &task));
    _scroll_to_bottom(page, 1000);
    // Comes after the scroll, because scrolling can load more text. Taken earlier, the snapshot
    // would lack that text and verification would count it as new since the click.
    _remember_page_before_publish(page);
}

// Sets the baseline that both the verification and the unattended detection compare with. An
// unreadable address is stored as empty, and verification then falls back on the address it finds
// at its own start.
void BilibiliBrowserAdapter::_remember_page_before_publish(Page& page) {
    url_before_publish_ = _safe_page_url(&page).value_or("");
    text_before_publish_ = _safe_page_text(page);
}

// Keeps the locator of the control about to be pressed, so that verification can ask later whether
// it is still visible.
void BilibiliBrowserAdapter::_remember_publish_control(const Locator& control) { publish_control_ = control; }

// Tries the publish button by selector, then by exact text, then by loose text, and returns after
// the first way that works. Finding no button is logged as a warning and not thrown, so a normal
// return does not mean that publish was clicked.
void BilibiliBrowserAdapter::_attempt_final_publish(Page& page, const fs::path& log_path, const PublishTask& task,
                                                    Evidence& evidence, const fs::path& screenshot_dir) {
    _begin_final_publish(page, log_path, task, evidence, screenshot_dir);
    // At most one dialog is closed here. A button that is visible but cannot be clicked is passed
    // over for the next selector.
    for (const auto& selector : DIALOGS_BEFORE_CLICK) {
        bool closed = false;
        try {
            Locator button = page.locator(selector).first();
            if (button.is_visible()) {
                button.click();
                _pause(page, 2000);
                closed = true;
            }
        } catch (const std::exception&) {
            _check_cancelled();
        }
        // Logged outside the try, so a failure to write the log is not mistaken for a dialog that
        // would not close.
        if (closed) {
            _step_log(log_path, task, "dialog_closed", "ok", "", {{"selector", selector}});
            break;
        }
    }

    // By selector.
    try {
        Locator button = _first_working_locator(page, PUBLISH_BUTTON_SELECTORS(), "final_publish_button", log_path,
                                                task, 10000);
        button.scroll_into_view_if_needed(3000);
        _pause(page, 500);
        // Stored before the click, since the click itself may take the page and the control away.
        // The script clicks further down store no control.
        _remember_publish_control(button);
        button.click(10000);
        _pause(page, 3000);
        // Publish has already been pressed here, so a problem with a follow-up dialog has its own
        // catch. Reaching the outer one would lead on to the text search and press publish a
        // second time.
        try {
            // A confirm about an unfinished upload is declined by the
            // pipeline, never accepted here.
            for (const auto& selector : DIALOGS_AFTER_CLICK) {
                // Asked again before each selector, as the confirm may come up between two looks,
                // and 继续 or 确定 could accept it.
                if (_unfinished_upload_confirm_shown(page)) break;
                Locator dialog_button = page.locator(selector).first();
                if (dialog_button.is_visible()) {
                    dialog_button.click();
                    _pause(page, 2000);
                    _step_log(log_path, task, "post_click_dialog_closed", "ok", "", {{"selector", selector}});
                    break;
                }
            }
        } catch (const std::exception&) {
            _check_cancelled();
        }
        _step_log(log_path, task, "final_publish_clicked", "ok", "",
                  {{"url", optional_text(_safe_page_url(&page))}, {"title", optional_text(_safe_page_title(&page))}});
        evidence.push_back(
            _screenshot(page, screenshot_dir, task.task_id, "after-final-publish-click", &log_path, &task));
        return;
    } catch (const std::exception&) {
        _check_cancelled();
    }

    // By the button's text, exact then loose.
    const std::pair<const char*, const char*> text_methods[] = {{page_scripts::CLICK_EXACT_PUBLISH_TEXT, "js"},
                                                                {page_scripts::CLICK_LOOSE_PUBLISH_TEXT, "js_loose"}};
    // The exact text goes first, as a loose match can also hit a control that merely contains the
    // word. A script that throws counts as a miss and the next one is tried.
    for (const auto& [script, method] : text_methods) {
        try {
            Json outcome = page.evaluate(script);
            // value() needs an object, so the type is tested first. A script reports its click
            // through "success"; a missing field reads as false.
            if (!outcome.is_object() || !outcome.value("success", false)) continue;
            _step_log(log_path, task, "final_publish_clicked", "ok", "",
                      {{"method", method}, {"text", outcome.value("text", "")}, {"tag", outcome.value("tag", "")}});
            evidence.push_back(
                _screenshot(page, screenshot_dir, task.task_id, "after-final-publish-click", &log_path, &task));
            return;
        } catch (const std::exception&) {
            _check_cancelled();
        }
    }

    // Reached when neither the selectors nor the two scripts produced a click.
    _step_log(log_path, task, "final_publish_not_found", "warning", "Publish button not found");
}

// ---- verification ----

TaskStatus BilibiliBrowserAdapter::_verify_publish_result(Page& page, const fs::path& log_path, const PublishTask& task,
                                                          Evidence& evidence, const fs::path& screenshot_dir) {
    // Looks at the page at a fixed interval and returns the first verdict. The order within a look
    // matters: lost login, verification prompt, failure text, and then, for a run that clicked,
    // success address, new success text, vanished form and left form. Signs against success go
    // first because a page can show both kinds at once.
    const int timeout = PUBLISH_VERIFY_TIMEOUT_SECONDS();
    const int interval = PUBLISH_VERIFY_POLL_INTERVAL_SECONDS();
    // Normally read after the click, so it may already be the next page. It serves as the form's
    // address when no snapshot was stored.
    const std::string url_before = _safe_page_url(&page).value_or("");
    // Success addresses and texts stand on a creator home page or a list of
    // earlier works whether or not this run published; only a run that
    // clicked publish may read them as its own success. Without a video, a
    // vanished form or a new address proves nothing either.
    const bool clicked = _publish_was_clicked();
    const bool video_selected = !_video_selection_failed();
    _say("[验证] 开始验证发布结果（最多等待" + std::to_string(timeout) + "秒）...");
    if (!clicked) _say("  [注意] 本次运行没有点击发布按钮，页面上的成功迹象不作为发布成功的依据");
    if (!video_selected) _say("  [注意] 本次运行没有选中视频，表单消失或地址变化不作为发布成功的依据");
    _step_log(log_path, task, "verify_publish_started", "ok", "",
              {{"url_before", url_before},
               {"timeout_seconds", timeout},
               {"success_url_keywords", PUBLISH_SUCCESS_URL_KEYWORDS()},
               {"success_text_keywords", PUBLISH_SUCCESS_TEXT_KEYWORDS()},
               {"failure_text_keywords", PUBLISH_FAILURE_TEXT_KEYWORDS()},
               {"publish_clicked", clicked},
               {"video_selected", video_selected}});

    // A selector that cannot be read counts as not visible. For the form's own selectors that
    // looks like "gone", so the vanished form is also tied to the pressed control, where an error
    // counts as still there.
    auto visible_now = [&](const std::string& selector) {
        try {
            return page.locator(selector).first().is_visible();
        } catch (const std::exception&) {
            _check_cancelled();
            return false;
        }
    };
    // The browser's own error page after a failed navigation: its document
    // is chrome-error://, while the address may still read as the one that failed.
    auto browser_error_page = [&](const std::string& lower_url) {
        // rfind with position 0 tests the beginning of the text and nothing further on.
        if (lower_url.rfind("chrome-error://", 0) == 0) return true;
        try {
            Json href = page.evaluate("location.href");
            return href.is_string() && href.get<std::string>().rfind("chrome-error://", 0) == 0;
        } catch (const std::exception&) {
            _check_cancelled();
            return false;
        }
    };
    // The page the click was made on is the form's page: an address counts
    // only once the page has left it (and is no other form address), a text
    // only when it is new since the click (a works list may show older
    // posts' 已发布), and the form only counts as gone once the control that
    // was pressed has gone.
    const std::string click_url = url_before_publish_.empty() ? url_before : url_before_publish_;
    // The two addresses are compared without their queries, but the form words are sought in the
    // whole address, because enter_from=publish_page stands in the query. A click on
    // publish/publish?a=1 followed by publish/publish?a=2 has therefore not moved on.
    auto moved_on = [&](const std::string& current, const std::vector<std::string>& form_words) {
        // An unknown address on either side cannot show a move.
        if (click_url.empty() || current.empty()) return false;
        if (ascii_lower(without_query(current)) == ascii_lower(without_query(click_url))) return false;
        const std::string lower = ascii_lower(current);
        return std::none_of(form_words.begin(), form_words.end(),
                            [&](const std::string& word) { return contains(lower, word); });
    };
    // Where a success address may be read: a new page that is no form.
    auto off_the_form = [&](const std::string& current) { return moved_on(current, FORM_PAGE_MARKERS); };
    // Left the form without a success address: nothing on the way to a
    // form either (upload, create, ...).
    auto left_form_page = [&](const std::string& current) { return moved_on(current, FORM_ADDRESS_FRAGMENTS); };
    // Compares counts, not presence. If 已发布 stood on the page twice at the click, two now mean
    // nothing and three mean a new one. With an empty snapshot a single occurrence is already new.
    auto new_since_click = [&](const std::string& text, const std::string& keyword) {
        return occurrences(text, keyword) > occurrences(text_before_publish_, keyword);
    };
    auto pressed_control_gone = [&] {
        // With no stored control, as after a script click alone, the vanished form cannot decide
        // and the address and text signs have to.
        if (!publish_control_) return false;
        try {
            return !publish_control_->first().is_visible();
        } catch (const std::exception&) {
            _check_cancelled();
            return false;
        }
    };
    // The verdicts inside the loop return through here, so each leaves a log entry with its reason
    // and a screenshot of the page it was based on.
    auto decided = [&](TaskStatus status, const std::string& event, Json data, const std::string& suffix) {
        _step_log(log_path, task, event, status == TaskStatus::WAITING_USER ? "waiting_user" : "ok", "", data);
        evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, suffix, &log_path, &task));
        return status;
    };

    // Counts the pauses, not the clock, so slow page reads stretch the real wait. With a timeout
    // of 10 and an interval of 3 the looks come at 3, 6, 9 and 12. The interval has to be positive
    // for the loop to end.
    int waited = 0;
    while (waited < timeout) {
        _pause(page, interval * 1000);
        waited += interval;
        // Address and text are read once per look and shared by most checks below, which keeps the
        // verdict and the logged address together.
        const std::string current_url = _safe_page_url(&page).value_or("");
        const std::string page_text = _safe_page_text(page);
        const std::string lower_url = ascii_lower(current_url);

        // A login page first: its address often carries the work page's
        // address in the query, where a success keyword may stand.
        if (_is_login_redirect_page(page)) {
            _say("  [登录失效] 验证中页面转到了登录页 → " + current_url);
            return decided(TaskStatus::WAITING_USER, "verify_login_lost", {{"url", current_url}, {"waited_s", waited}},
                           "verify-login-lost");
        }

        // A verification code asked after the click: nothing is posted until
        // a person types it, whatever else the page shows.
        for (const auto& selector : _optional_table("PUBLISH_VERIFICATION_PROMPT_SELECTORS")) {
            // Without a click a visible prompt has nothing to do with this run's publish and is
            // passed over.
            if (!clicked || !visible_now(selector)) continue;
            _say("  [验证码] 平台要求输入验证码，输入前作品不会发布");
            return decided(TaskStatus::WAITING_USER, "verify_needs_verification",
                           {{"selector", selector}, {"url", current_url}, {"waited_s", waited}},
                           "verify-needs-verification");
        }

        // A failure text wins over a success sign on the same page.
        for (const auto& keyword : PUBLISH_FAILURE_TEXT_KEYWORDS()) {
            // Unlike a success text, this one needs no click and is not compared with the
            // snapshot: a failure text that is on the page decides.
            if (keyword.empty() || !contains(page_text, keyword)) continue;
            _say("  [FAIL] 页面文本匹配失败关键词 '" + keyword + "'");
            return decided(TaskStatus::FAILED, "verify_publish_failed",
                           {{"method", "failure_text_keyword"}, {"keyword", keyword}, {"url", current_url},
                            {"waited_s", waited}},
                           "verify-failed");
        }

        // The success signs are read behind this test; a run without a click can end here as
        // failed or waiting, but not as published.
        if (clicked) {
            const bool error_page = browser_error_page(lower_url);
            if (video_selected && off_the_form(current_url)) {
                for (const auto& keyword : PUBLISH_SUCCESS_URL_KEYWORDS()) {
                    // The address was lower-cased above, so the keyword is too. The text keywords
                    // are compared as they stand.
                    if (keyword.empty() || !contains(lower_url, ascii_lower(keyword))) continue;
                    _say("  [OK] URL匹配成功关键词 '" + keyword + "' → " + current_url);
                    return decided(TaskStatus::PUBLISHED, "verify_publish_success",
                                   {{"method", "url_keyword"}, {"keyword", keyword}, {"url", current_url},
                                    {"waited_s", waited}},
                                   "verify-published");
                }
            }
            // Not tied to a change of address, because a success message can appear on the form
            // page itself.
            for (const auto& keyword : PUBLISH_SUCCESS_TEXT_KEYWORDS()) {
                if (keyword.empty() || !new_since_click(page_text, keyword)) continue;
                _say("  [OK] 页面文本匹配成功关键词 '" + keyword + "'");
                return decided(TaskStatus::PUBLISHED, "verify_publish_success",
                               {{"method", "text_keyword"}, {"keyword", keyword}, {"url", current_url},
                                {"waited_s", waited}},
                               "verify-published");
            }

            // The browser's own error page has no form either, and a home page
            // is where a swallowed publish lands too: they prove nothing.
            if (video_selected && !error_page && !_is_home_address(current_url)) {
                const auto& disappear = PUBLISH_FORM_DISAPPEAR_SELECTORS();
                const auto& appear = PUBLISH_SUCCESS_APPEAR_SELECTORS();
                // Both must be gone: the control that was pressed and everything in the table of
                // form selectors. If that table is empty, the control alone decides.
                const bool form_disappeared =
                    pressed_control_gone() && std::none_of(disappear.begin(), disappear.end(), visible_now);
                // An empty table gives false here; the test below then does without this sign and
                // rates the result "weak".
                const bool success_appeared =
                    !appear.empty() && std::any_of(appear.begin(), appear.end(), visible_now);
                // A page that moved on while it was read (a route home takes
                // the form with it) is judged at the next look, by its address.
                const bool same_page = _safe_page_url(&page).value_or("") == current_url;
                if (same_page && form_disappeared && (success_appeared || appear.empty())) {
                    const std::string level = appear.empty() ? "weak" : "strong";
                    // A strong result counts at once. A weak one has to wait until 6 seconds have
                    // passed: with an interval of 3 the first look is passed over and the second
                    // may decide, which gives a form that is just being redrawn time to return.
                    if (level == "strong" || waited >= 6) {
                        // A dialog may be what hides the button, so nothing is concluded from the
                        // missing form while one is up. The address test below still runs in the
                        // same look.
                        if (std::none_of(COVERING_DIALOGS.begin(), COVERING_DIALOGS.end(), visible_now)) {
                            _say("  [OK] DOM元素确认发布成功（" + level + ": form_disappeared=" +
                                 flag_text(form_disappeared) + ", success_appeared=" + flag_text(success_appeared) +
                                 "）");
                            return decided(TaskStatus::PUBLISHED, "verify_publish_success",
                                           {{"method", "dom_element_check"},
                                            {"confirm_level", level},
                                            {"form_disappeared", form_disappeared},
                                            {"success_appeared", success_appeared},
                                            {"url", current_url},
                                            {"waited_s", waited}},
                                           "verify-published");
                        }
                        // Thins out the messages. With an interval of 3 this is true at every
                        // third look, with an interval of 2 at 18, 36 and so on.
                        if (waited % 9 == 0)
                            _say("  [等待] 发布按钮不可见（可能被弹窗遮挡）... (" + std::to_string(waited) + "/" +
                                 std::to_string(timeout) + "s)");
                    }
                }

                // The weakest sign comes last. From upload/video to manage/list counts as
                // published; from upload/video to upload/done does not, since "upload" is still in
                // the address.
                if (left_form_page(current_url)) {
                    _say("  [OK] URL离开发布表单页 → " + current_url);
                    return decided(TaskStatus::PUBLISHED, "verify_publish_success",
                                   {{"method", "url_left_form"}, {"url_before", click_url}, {"url_after", current_url},
                                    {"waited_s", waited}},
                                   "verify-published");
                }
            }
        }
        if (waited % 9 == 0)
            _say("  [等待] 验证中... (" + std::to_string(waited) + "/" + std::to_string(timeout) + "s)");
    }

    _say("  [?] 验证超时(" + std::to_string(timeout) + "s)，无法自动判断发布结果");
    _step_log(log_path, task, "verify_publish_timeout", "waiting_user", "",
              {{"waited_s", waited}, {"final_url", optional_text(_safe_page_url(&page))}});
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "verify-timeout", &log_path, &task));
    // The outcome is unknown, so it is left to a person. FAILED would claim that nothing went out
    // although the work may be online.
    return TaskStatus::WAITING_USER;
}

// ---- asking the user ----

TaskStatus BilibiliBrowserAdapter::_prompt_manual_outcome(const fs::path& log_path, const PublishTask& task) {
    // Settles the outcome when the page did not. A person at a terminal chooses from this menu; an
    // unattended or cancellable run watches the last page for a while and otherwise ends as
    // WAITING_USER.
    _say("");
    _say("Manual result:");
    _say("  1) 已发布成功");
    _say("  2) 已保存草稿");
    _say("  3) 还在等待人工处理 / 短信验证码 / 未点发布");
    _say("  4) 失败或已放弃");

    // An input that was set on the adapter takes the place of standard input.
    ManualPromptInput& input = prompt_input_ ? *prompt_input_ : standard_input_;
    // A cancellable run (the desktop worker) never waits on the terminal: a
    // read of standard input cannot be interrupted, so a stop would hang.
    if (!input.is_interactive() || cancellation() != nullptr) {
        // A success text on a page this run never published from is not its
        // success: without a click the answer is left to a person.
        const bool clicked = _publish_was_clicked();
        _say("Non-interactive mode: auto-detecting publish result (30s)...");
        if (_last_page && !clicked)
            _say("Auto-detect skipped: no publish button was clicked in this run, defaulting to WAITING_USER");
        if (_last_page && clicked) {
            // Ten pauses of 3 seconds make the announced 30. Reading the page comes on top, with
            // up to 2 seconds allowed for the text, so the whole wait can be longer.
            for (int attempt = 0; attempt < 10; ++attempt) {
                _pause(*_last_page, 3000);
                std::string url;
                std::string body;
                try {
                    url = _last_page->url();
                    body = _last_page->locator("body").first().inner_text_with_shadow_roots(2000);
                } catch (const std::exception&) {
                    // A page that cannot be read uses up this attempt and the next one tries
                    // again, unless the run was stopped.
                    _check_cancelled();
                    continue;
                }
                // As in verification: only a text that was not on the page
                // at the click.
                for (const auto& text : AUTO_DETECT_SUCCESS_TEXTS) {
                    // A text that was there once at the click and is there once now is skipped; it
                    // has to occur more often than before.
                    if (occurrences(body, text) <= occurrences(text_before_publish_, text)) continue;
                    _step_log(log_path, task, "auto_publish_detected", "ok", "", {{"url", url}});
                    _say("Auto-detected: publish succeeded!");
                    return TaskStatus::PUBLISHED;
                }
            }
            _say("Auto-detect timeout, defaulting to WAITING_USER");
        }
        // Logged as choice 3, the menu's entry for waiting, with the reason beside it, so the log
        // tells it from an answer somebody typed.
        _step_log(log_path, task, "manual_result_auto", "waiting_user", "",
                  {{"choice", "3"}, {"reason", "non-interactive"}, {"publish_clicked", clicked}});
        return TaskStatus::WAITING_USER;
    }

    while (true) {
        *console_ << "Choose 1/2/3/4 (default 3): " << std::flush;
        std::optional<std::string> line = input.read_line();
        // The input has ended and asking again would find the same end, so the default applies. An
        // empty line is different: it is an answer, handled below.
        if (!line) {
            _step_log(log_path, task, "manual_result_eof", "waiting_user", "", {{"choice", "3"}});
            return TaskStatus::WAITING_USER;
        }
        std::string choice = trim_unicode(*line);
        // Enter alone, or nothing but blanks, takes the default named in the prompt.
        if (choice.empty()) choice = "3";
        // An answer without a status leads back to the question. The text that is logged is also
        // the one parsed into the result, so the two cannot differ.
        if (auto status = manual_choice_status(choice)) {
            _step_log(log_path, task, "manual_result_recorded", *status, "", {{"choice", choice}});
            return parse_status(*status);
        }
        _say("Please choose 1, 2, 3, or 4.");
    }
}

// ---- result records ----

std::string BilibiliBrowserAdapter::_manual_result_message(TaskStatus outcome, const fs::path& log_path,
                                                           const fs::path& screenshot_dir) {
    const std::string evidence_note =
        " Step log: " + path_text(log_path) + ". Screenshots: " + path_text(screenshot_dir) + ".";
    // This message and the next apply while the outcome is still open. Once a person has said
    // published, drafted or failed, that answer is reported instead. A lost login comes first if
    // both happened.
    if (_login_lost_during_verification() && outcome == TaskStatus::WAITING_USER)
        return _platform_name() +
               " 登录已失效：验证发布结果时页面转到了登录页，无法确认稿件是否已发布。请重新登录，"
               "在创作中心确认稿件状态后再重新运行此任务。" +
               evidence_note;
    if (_verification_asked_during_verification() && outcome == TaskStatus::WAITING_USER)
        return _platform_name() +
               " 在发布时要求输入短信验证码，输入前作品不会发布。请在创作中心查看：若作品未发布，重新运行此任务并在"
               "打开的浏览器窗口中输入验证码（交互运行会等你完成）；若已发布，用 mark 记为已发布，不要再次运行。" +
               evidence_note;
    std::string prefix;
    switch (outcome) {
        case TaskStatus::PUBLISHED: prefix = "Manual result recorded: published."; break;
        case TaskStatus::DRAFTED: prefix = "Manual result recorded: saved as draft."; break;
        case TaskStatus::FAILED: prefix = "Manual result recorded: failed or abandoned."; break;
        default:
            // Also covers a status without a case of its own, so the prefix is not left empty.
            prefix = "Manual result recorded: still waiting for user action, SMS verification, or final confirmation.";
    }
    // Added whatever the outcome, because a recorded answer does not change that this run handed
    // over no video.
    if (_video_selection_failed())
        prefix += " No video was selected (the video upload failed), so the platform did not receive this run's "
                  "video; check the video file and the upload page, then run the task again.";
    return prefix + evidence_note;
}

// Turns an exception into a FAILED result. The message is worded for the user, while the plain
// error text goes into the log and the result's error field. The page may be null when the run
// failed before it had one; there is then no error screenshot.
PublishResult BilibiliBrowserAdapter::_failed_result(const std::exception& error, const std::string& step, Page* page,
                                                     const fs::path& screenshot_dir, const fs::path& log_path,
                                                     const PublishTask& task, Evidence& evidence) {
    const std::string message = _friendly_error_message(error, step, log_path);
    std::optional<std::string> screenshot;
    if (page) {
        try {
            screenshot = _screenshot(*page, screenshot_dir, task.task_id, "error", &log_path, &task);
            evidence.push_back(*screenshot);
        } catch (const std::exception&) {
            // A failed screenshot must not hide the error being reported. There is no cancel check
            // here as in the other catches, because throwing at this point would lose the result
            // record.
            screenshot.reset();
        }
    }
    const std::string error_text = describe_error(error);
    // A composed text with the error, step, platform and task; it holds no call stack.
    const std::string traceback = error_text + "\n  during step " + step + " of the " + _platform_name() +
                                  " browser run (task " + task.task_id + ")";
    _step_log(log_path, task, "run_failed", "failed", message,
              {{"step", step},
               {"error", error_text},
               {"traceback", traceback},
               {"url", optional_text(_safe_page_url(page))},
               {"title", optional_text(_safe_page_title(page))},
               {"screenshot_path", optional_text(screenshot)}});
    PublishResult result(task.task_id, task.platform, TaskStatus::FAILED, message);
    result.evidence_dir = path_text(screenshot_dir);
    result.evidence_paths = evidence;
    // The step log is added to the result's own copy, so the caller's evidence list keeps just
    // what was collected during the run.
    result.evidence_paths.push_back(path_text(log_path));
    result.error = error_text;
    return result;
}

// Picks the wording from the specific to the general, and the first match wins: three exception
// types that bring their own explanation, then a locked profile recognised by its text, then a
// plain pointer to the log.
std::string BilibiliBrowserAdapter::_friendly_error_message(const std::exception& error, const std::string& step,
                                                            const fs::path& log_path) {
    const std::string text = describe_error(error);
    const std::string name = _platform_name();
    // A cast of a pointer gives null for another type instead of throwing, so these tests can
    // follow one another.
    if (dynamic_cast<const VideoUploadError*>(&error))
        return name + " video upload failed at step " + step + ": " + error.what() + ". Step log: " +
               path_text(log_path);
    // A run on the wrong user: the message says which users and what to do.
    if (dynamic_cast<const AccountMismatchError*>(&error))
        return std::string(error.what()) + ". Stopped at step " + step + ". Step log: " + path_text(log_path);
    // A step that refused to go on says itself what happened and what to do.
    if (dynamic_cast<const PublishStepRefused*>(&error))
        return std::string(error.what()) + " Failed at step " + step + ". Step log: " + path_text(log_path);
    // Windows error 32 means that another process has the file open. It is recognised by the error
    // number or by the Chinese system message, not by the exception's type.
    if (contains(text, "WinError 32") || contains(text, "另一个程序正在使用此文件"))
        return name + " browser profile is locked by another process. Please close all Edge/" + name +
               " windows opened by the publisher, end remaining msedge.exe processes in Task Manager if needed, then "
               "rerun the upload assistant. Failed at step " +
               step + ". Step log: " + path_text(log_path);
    // Leaves out the error itself; _failed_result writes it to the step log named here, under
    // run_failed.
    return name + " browser automation failed at step " + step + ". See step log: " + path_text(log_path);
}

}  // namespace qc
