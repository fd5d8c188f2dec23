// Xiaohongshu: the way back from the creator home page, the upload wait,
// title, typed description and topics confirmed from the suggestion list.

#include "adapters/xiaohongshu_browser.h"

#include <algorithm>

#include "adapters/adapter_text.h"
#include "core/errors.h"
#include "core/text.h"
#include "pagedriver/wait_state.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// Fills the publish page by watching what it shows and typing as a user would. Opening checks for
// the publish page's own elements and goes by the home page's entry when they are missing; the
// login step repeats that after a login. The video step polls the page text until the upload reads
// as finished. The description must be typed before the topics, since both go into the same editor
// and the description step empties it first. Failures in the video, title, description and topic
// steps are logged and do not stop the run, after a call to _check_cancelled.
const size_t TITLE_LIMIT = 20;

// Elements that show the publish page itself rather than the home page.
const std::vector<std::string> PUBLISH_PAGE_MARKERS = {"input.upload-input", "input[placeholder*='填写标题']",
                                                       ".upload-content"};

// Page texts that show the upload has finished, and those that show it has not.
const std::vector<std::string> UPLOAD_FINISHED_TEXTS = {"重新上传", "检测为高清视频", "智能推荐封面"};
// One of these texts on the page overrules a finished text, as both kinds can be shown together.
const std::vector<std::string> UPLOAD_RUNNING_TEXTS = {"上传中", "剩余时间"};

// Each unfinished poll ends in a pause of 2 seconds, so the wait lasts at least 120 x 2 = 240
// seconds before it is given up, plus the time spent reading the page.
const int UPLOAD_POLLS = 120;

const char* const TOPIC_LIST = "#creator-editor-topic-container";
// Begins with the same container as TOPIC_LIST; if the container's id changes, both must change
// together.
const char* const FIRST_TOPIC_SUGGESTION = "#creator-editor-topic-container .item";

// Clicks the home page's entry into video publishing: a card or button that
// names a video note, else a side or navigation link to publishing.
const char* const CLICK_PUBLISH_ENTRY = R"JS(() => {
  const text = (element) => (element.textContent || '').trim();
  const entries = document.querySelectorAll(
    'a[class*="card"], button[class*="card"], div[class*="card"], [role="button"]');
  for (const entry of entries) {
    const label = text(entry);
    if (label.includes('发布视频') || label.includes('视频笔记')) {
      entry.click();
      return { success: true, method: 'js_click', text: label.slice(0, 50) };
    }
  }
  for (const link of document.querySelectorAll('[class*="side"] a, [class*="nav"] a')) {
    const label = text(link);
    if (label.includes('发布笔记') || (link.getAttribute('href') || '').includes('publish')) {
      link.click();
      return { success: true, method: 'sidebar_publish', text: label.slice(0, 50) };
    }
  }
  return { success: false };
})JS";

// Compares bytes, which is enough for UTF-8: a whole character cannot match in the middle of
// another one.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool contains_any(const std::string& text, const std::vector<std::string>& parts) {
    return std::any_of(parts.begin(), parts.end(), [&](const std::string& part) { return contains(text, part); });
}

}  // namespace

// Only cuts, unlike the WeChat Channels title: symbols, spaces and emoji stay and count towards
// the 20 characters.
std::string xiaohongshu_title(const std::string& title) { return text_preview(title, TITLE_LIMIT); }

// Returns the bare topic, so "##旅行 " gives "旅行"; _fill_tags puts the single "#" back. A tag with
// nothing but "#" gives an empty string, which the caller must skip.
std::string xiaohongshu_topic_text(const std::string& tag) {
    const std::string trimmed = trim_unicode(tag);
    const size_t start = trimmed.find_first_not_of('#');
    return start == std::string::npos ? std::string() : trimmed.substr(start);
}

// ---- class-level tables ----

PublishPlatform XiaohongshuBrowserAdapter::platform() const { return PublishPlatform::XIAOHONGSHU; }

// The table's number is passed on as it is; _fill_tags takes care of a negative one.
int XiaohongshuBrowserAdapter::MAX_TAGS() const { return static_cast<int>(tables().integer("MAX_TAGS")); }

// ---- login ----

bool XiaohongshuBrowserAdapter::_looks_logged_in(BrowserContext& context) {
    // One of the required cookies is enough, not the full set. An error while reading them counts
    // as not logged in.
    try {
        const auto required = _login_required_cookies();
        const auto names = _login_cookie_names(context);
        // Only the account's cookies: every visitor gets a1, xsecappid and
        // the like before any login.
        for (const auto& name : names)
            if (required.count(name)) return true;
        return false;
    } catch (const std::exception&) {
        _check_cancelled();
        return false;
    }
}

// ---- opening the publish page ----

bool XiaohongshuBrowserAdapter::on_publish_page(Page& page) {
    // Asks for a visible marker and not just a present one. The try surrounds the whole loop, so
    // an error on one marker ends the search with false, and callers then treat the page as not
    // being the publish page.
    try {
        for (const auto& marker : PUBLISH_PAGE_MARKERS)
            if (page.locator(marker).first().is_visible()) return true;
    } catch (const std::exception&) {
        _check_cancelled();
    }
    return false;
}

// The answer comes from the base class and is not changed by the reopening, whose uncaught errors
// pass to the caller.
bool XiaohongshuBrowserAdapter::_ensure_logged_in(BrowserContext& context, Page& page, const std::string& upload_url,
                                                  const fs::path& screenshot_dir, const fs::path& log_path,
                                                  const PublishTask& task, Evidence& evidence) {
    // A login made while the run opened the page leaves the browser on the
    // creator home page the login lands on; the publish page is then opened
    // again, with its way back from the home page.
    const bool logged_in = BilibiliBrowserAdapter::_ensure_logged_in(context, page, upload_url, screenshot_dir,
                                                                     log_path, task, evidence);
    // Skipped when the publish page is already showing, so that a ready page is not loaded again.
    if (logged_in && !on_publish_page(page)) {
        _step_log(log_path, task, "reopen_after_login", "ok", "", {{"url", _safe_page_url(&page).value_or("")}});
        _open_upload_page(page, upload_url, screenshot_dir, log_path, task, evidence, "reopened");
    }
    return logged_in;
}

// Returns early when the address leads straight to the publish page; otherwise it clicks the home
// page's entry, and loads the address a second time if no click succeeds. Both ways end with a
// screenshot under the caller's suffix.
void XiaohongshuBrowserAdapter::_open_upload_page(Page& page, const std::string& upload_url,
                                                  const fs::path& screenshot_dir, const fs::path& log_path,
                                                  const PublishTask& task, Evidence& evidence,
                                                  const std::string& suffix) {
    _step_log(log_path, task, "goto_upload_started", "ok", "", {{"url", upload_url}});
    // The first load is not caught, so a page that cannot be reached ends the step here. The
    // second load further down is caught.
    page.goto_url(upload_url, 60000);
    _pause(page, 3000);
    _step_log(log_path, task, "goto_upload_result", "ok", "", {{"url", _safe_page_url(&page).value_or("")}});

    if (on_publish_page(page)) {
        _step_log(log_path, task, "goto_upload_success", "ok", "",
                  {{"method", "direct_url"}, {"url", _safe_page_url(&page).value_or("")}});
        evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, suffix, &log_path, &task));
        return;
    }

    // Every page without a visible marker is handled as the home page, whatever its address; the
    // address is logged to show where the browser really ended up.
    _step_log(log_path, task, "redirected_to_homepage", "ok", "", {{"url", _safe_page_url(&page).value_or("")}});
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "homepage", &log_path, &task));
    _say("[小红书] 被重定向到首页，点击'发布视频笔记'入口...");

    bool clicked = false;
    // The entry may be drawn late, so the script runs up to three times with 2 seconds after each
    // miss.
    for (int attempt = 1; attempt <= 3 && !clicked; ++attempt) {
        try {
            Json outcome = page.evaluate(CLICK_PUBLISH_ENTRY);
            // The script reports a miss as success: false without throwing, so a miss and an error
            // both lead to the pause and the next round.
            if (outcome.is_object() && outcome.value("success", false)) {
                _step_log(log_path, task, "publish_entry_clicked", "ok", "", outcome);
                _pause(page, 3000);
                clicked = true;
                break;
            }
        } catch (const std::exception& e) {
            _check_cancelled();
            _step_log(log_path, task, "publish_entry_click_failed", "warning", e.what());
        }
        _pause(page, 2000);
    }
    // Only used when no click was made; after a click, loading the address again would throw away
    // the page it opened.
    if (!clicked) {
        try {
            page.goto_url(upload_url, 60000);
            _pause(page, 5000);
            _step_log(log_path, task, "goto_upload_retry", "ok", "", {{"url", upload_url}});
        } catch (const std::exception&) {
            _check_cancelled();
        }
    }
    // The page is not checked again here. If it is still the wrong one, _select_video_file fails
    // to find its input and logs that.
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, suffix, &log_path, &task));
    _step_log(log_path, task, "goto_upload_final", "ok", "", {{"url", _safe_page_url(&page).value_or("")}});
}

// ---- the video ----

void XiaohongshuBrowserAdapter::_select_video_file(Page& page, const PublishTask& task, const fs::path& log_path,
                                                   Evidence& evidence, const fs::path& screenshot_dir) {
    // A missing input or a refused file ends up in the handler below, which logs, tells the user
    // and takes a screenshot; the method then returns as usual.
    try {
        _step_log(log_path, task, "video_upload_started", "ok", "", {{"video_path", task.video_path}});
        Locator input = _first_working_locator(page, VIDEO_INPUT_SELECTORS(), "video_input", log_path, task, 10000);
        input.set_input_files(fs::path(task.video_path));
        _pause(page, 3000);
        _say("等待视频上传完成...");

        bool finished = false;
        // Polls the page text, because the end of the upload is recognised by words on the page
        // and not by an event.
        for (int attempt = 0; attempt < UPLOAD_POLLS; ++attempt) {
            try {
                // Includes the text inside shadow roots, which a plain inner text would leave out,
                // so a status shown there is still found.
                const std::string text = page.locator("body").first().inner_text_with_shadow_roots(3000);
                // Both halves are needed. A page showing "重新上传" beside "上传中" counts as still
                // running; it is finished only once the second text is gone.
                if (contains_any(text, UPLOAD_FINISHED_TEXTS) && !contains_any(text, UPLOAD_RUNNING_TEXTS)) {
                    _step_log(log_path, task, "video_upload_completed", "ok", "", {{"attempt", attempt}});
                    finished = true;
                    break;
                }
            } catch (const std::exception&) {
                // A failed read says nothing about the upload, so it only costs this poll and the
                // next one tries again.
                _check_cancelled();
            }
            // True for attempts 9, 19 and so on up to 119, which gives a message about every 20
            // seconds and not at each poll.
            if (attempt % 10 == 9) {
                std::string progress;
                try {
                    // The remaining time is an extra for the message. If it cannot be read,
                    // progress stays empty and the message appears without it.
                    progress = page.locator("text=%剩余时间%").first().inner_text(_selector_timeout_ms(1000));
                } catch (const std::exception&) {
                    _check_cancelled();
                }
                // Counts only the pauses made so far: at attempt 9 there have been nine of 2
                // seconds, so it shows 18s. The real time is somewhat longer.
                _say("  上传中... (" + std::to_string(attempt * 2) + "s) " + progress);
            }
            _pause(page, 2000);
        }
        // Running out of polls is a warning and not a failure; the text fields are still filled
        // while the upload may go on.
        if (!finished) _step_log(log_path, task, "video_upload_timeout_continue", "warning", "上传超时，尝试继续填写");

        _pause(page, 3000);
        _step_log(log_path, task, "video_upload_selected", "ok", "", {{"video_path", task.video_path}});
        evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "video-selected", &log_path, &task));
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "video_upload_failed", "warning", e.what());
        _say(std::string("[警告] 视频上传失败，跳过: ") + e.what());
        evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "video-upload-failed", &log_path, &task));
    }
}

// ---- the text fields ----

void XiaohongshuBrowserAdapter::_fill_title(Page& page, const PublishTask& task, const fs::path& log_path) {
    // The cut comes before the empty test and the logging, so the lengths below belong to the text
    // that is really entered.
    const std::string title = xiaohongshu_title(task.title);
    if (title.empty()) {
        _step_log(log_path, task, "title_fill_skipped");
        return;
    }
    try {
        const size_t length = code_point_count(title);
        // With a title of 25 characters this logs title_length 20 and truncated_from 25. Equal
        // numbers mean that nothing was cut.
        _step_log(log_path, task, "title_fill_started", "ok", "",
                  {{"title_length", length}, {"truncated_from", code_point_count(task.title)}});
        _fill_text_with_candidates(page, TITLE_SELECTORS(), title, "title", log_path, task, 10000);
        _step_log(log_path, task, "title_fill_success", "ok", "", {{"title_length", length}});
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "title_fill_failed", "warning", e.what());
        _say(std::string("[警告] 标题填写失败，跳过: ") + e.what());
    }
}

void XiaohongshuBrowserAdapter::_fill_description(Page& page, const PublishTask& task, const fs::path& log_path) {
    // Trimming serves only this test; the text typed below keeps its own spaces and line breaks.
    if (trim_unicode(task.description).empty()) {
        _step_log(log_path, task, "description_fill_skipped", "ok", "Task description is empty.");
        return;
    }
    const size_t length = code_point_count(task.description);
    try {
        _step_log(log_path, task, "description_fill_started", "ok", "", {{"content_length", length}});
        Locator editor =
            _first_working_locator(page, DESCRIPTION_SELECTORS(), "description", log_path, task, 10000);
        // The keyboard calls below name no element and go to whatever has the focus, so the editor
        // must be clicked first.
        editor.click(5000);
        _pause(page, 300);
        // Selects and deletes what the editor holds, so that text left from before does not mix
        // with the new one. This would also wipe topics already entered, which is why _fill_tags
        // has to run after this method.
        page.keyboard().press("Control+A");
        page.keyboard().press("Delete");
        page.keyboard().type(task.description, 10);
        // Closes the description with a line break, ahead of the topics that _fill_tags types into
        // the same editor.
        page.keyboard().press("Enter");
        _step_log(log_path, task, "description_fill_success", "ok", "", {{"content_length", length}});
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "description_fill_failed", "warning", e.what());
        _say(std::string("[警告] 描述填写失败，跳过: ") + e.what());
    }
}

// Types each topic and confirms it by clicking the first suggestion; a topic that gets no
// suggestion is deleted again, so it does not stay behind as plain text.
void XiaohongshuBrowserAdapter::_fill_tags(Page& page, const PublishTask& task, const fs::path& log_path) {
    if (task.tags.empty()) {
        _step_log(log_path, task, "tag_fill_skipped", "ok", "Task tags are empty.");
        return;
    }
    // The clamp must come before the cast: -1 turned into size_t would be a huge number, and the
    // limit would no longer limit anything.
    const size_t max_tags = static_cast<size_t>(std::max(0, MAX_TAGS()));
    // Taking the smaller number keeps the iterator inside the list. The cut comes before the
    // cleaning, so a blank tag uses up a place: with a limit of 3, "a", "#", "b", "c" keeps the
    // first three and only "a" and "b" are typed.
    std::vector<std::string> kept(task.tags.begin(), task.tags.begin() + std::min(max_tags, task.tags.size()));
    if (task.tags.size() > max_tags)
        _step_log(log_path, task, "tag_count_warning", "warning", "",
                  {{"original_count", task.tags.size()}, {"max", max_tags}, {"truncated_tags", kept}});

    // Records whether a click on an editor went through, since the typing below depends on the
    // focus alone.
    bool focused = false;
    try {
        Locator editor =
            _first_working_locator(page, DESCRIPTION_SELECTORS(), "description_for_tags", log_path, task, 5000);
        editor.click(3000);
        _pause(page, 200);
        focused = true;
    } catch (const std::exception&) {
        _check_cancelled();
    }
    // Second choice when the table's selectors fail: the last editable element on the page.
    if (!focused) {
        try {
            page.locator("[contenteditable='true']").last().click(3000);
            _pause(page, 200);
            focused = true;
        } catch (const std::exception&) {
            _check_cancelled();
        }
    }
    // Without focus the keys would land somewhere unknown on the page, so no topic is typed at
    // all.
    if (!focused) {
        _step_log(log_path, task, "tag_fill_no_contenteditable", "warning", "无法定位描述输入框");
        return;
    }

    // Holds only the topics whose suggestion was clicked, for the summary at the end.
    Json filled = Json::array();
    for (const auto& tag : kept) {
        const std::string clean = xiaohongshu_topic_text(tag);
        if (clean.empty()) continue;
        _step_log(log_path, task, "tag_fill_started", "ok", "", {{"tag", clean}});
        // The "#" is part of the typed text, so it also counts when the text is deleted again.
        const std::string typed = "#" + clean;
        try {
            page.keyboard().type(typed, 30);
        } catch (const std::exception& e) {
            _check_cancelled();
            _step_log(log_path, task, "tag_fill_error", "warning", e.what(), {{"tag", clean}});
            _say("[警告] 标签 '" + clean + "' 填写失败: " + e.what());
            continue;
        }
        // Typing alone does not make a topic here; it counts only after the click. The list is
        // awaited before its first entry, as the entry lies inside it.
        try {
            page.wait_for_selector(TOPIC_LIST, pagedriver::WaitState::Visible, _selector_timeout_ms(6000));
            // Takes the first entry without comparing its text with the tag, so the order of the
            // page's suggestions decides.
            Locator suggestion = page.locator(FIRST_TOPIC_SUGGESTION).first();
            suggestion.wait_for(pagedriver::WaitState::Visible, _selector_timeout_ms(4000));
            suggestion.click(5000);
            filled.push_back(clean);
            _step_log(log_path, task, "tag_fill_success", "ok", "", {{"tag", clean}});
        } catch (const std::exception& e) {
            _check_cancelled();
            _step_log(log_path, task, "tag_candidate_not_found", "warning", e.what(), {{"tag", clean}});
            // One Backspace is pressed for each code point. "#旅行" needs 3; its 7 bytes would be
            // too many and would eat into the text before it.
            const size_t typed_characters = code_point_count(typed);
            try {
                for (size_t i = 0; i < typed_characters; ++i) page.keyboard().press("Backspace");
            } catch (const std::exception&) {
                // An error while deleting ends only the clean-up; the loop goes on with the next
                // tag.
                _check_cancelled();
            }
            _step_log(log_path, task, "tag_fill_skipped", "ok", "话题候选未出现，已清除输入", {{"tag", clean}});
        }
    }
    // total counts the tags left after the cut, blank ones included. With 12 tags, a limit of 10
    // and 7 confirmed topics, it logs 7 names and a total of 10.
    _step_log(log_path, task, "tag_fill_summary", "ok", "", {{"filled_tags", filled}, {"total", kept.size()}});
}

// Changes nothing on the page; the log entry is the only trace that the step was reached.
void XiaohongshuBrowserAdapter::_fill_copyright_ai_declaration(Page&, const fs::path& log_path,
                                                               const PublishTask& task) {
    _step_log(log_path, task, "copyright_fill_skipped", "ok", "小红书原创声明在发布时弹窗处理，不在发布前预勾选");
}

}  // namespace qc
