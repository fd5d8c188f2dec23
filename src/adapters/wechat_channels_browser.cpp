// WeChat Channels: the post-creation form reached directly or through the
// home page's entry button, the login wait, the video with its long wait
// for the form, the short title and the description with topics.

#include "adapters/wechat_channels_browser.h"

#include <QList>
#include <QString>

#include "adapters/adapter_text.h"
#include "core/errors.h"
#include "core/text.h"
#include "pagedriver/wait_state.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// Drives the post form page by page, overriding steps of the Bilibili adapter. Opening tries the
// form's own address first and goes by the home page's entry button when no uploader shows there;
// the login step opens the form again if a login has left the browser elsewhere. The video step
// then sets the file and waits for the title input, which has to exist before the title and
// description steps can fill it in. Topics travel inside the description text. A failure in the
// video, title or description step is logged and the run goes on, after _check_cancelled has been
// called.
const size_t SHORT_TITLE_LIMIT = 10;
// Starts with a slash because wechat_channels_form_address joins it to a host part that ends
// before any slash.
const char* const FORM_PATH = "/platform/post/create";

// Clicks the first visible element whose whole text is the entry for
// posting a video (hidden copies stand in collapsed menus).
const char* const CLICK_ENTRY_BUTTON = R"JS(() => {
  for (const element of document.querySelectorAll('button, a, span, div, [role="button"]')) {
    const label = (element.textContent || '').trim();
    if (element.getClientRects().length === 0 || getComputedStyle(element).visibility === 'hidden') continue;
    if (label === '发表视频' || label === '发布视频') {
      element.click();
      return { success: true, text: label, tag: element.tagName,
               className: String(element.getAttribute('class') || '').slice(0, 60) };
    }
  }
  return { success: false };
})JS";

// Works on whole code points, so full-width letters and digits, spaces, punctuation and emoji all
// fail the test. Chinese characters outside the one range U+4E00 to U+9FFF fail it too.
bool allowed_in_short_title(char32_t point) {
    return (point >= 0x4E00 && point <= 0x9FFF) || (point >= 'a' && point <= 'z') || (point >= 'A' && point <= 'Z') ||
           (point >= '0' && point <= '9');
}

}  // namespace

// Spaces inside the title go as well as those at its ends, so "AI 视频, 第2集!" becomes "AI视频第2集". A
// title made only of symbols gives an empty string, which _fill_title has to handle.
std::string wechat_channels_clean_title(const std::string& title) {
    QString kept;
    // Going through UCS-4 makes an emoji arrive as one point and not as two surrogate halves. Each
    // point that passes is at most 0x9FFF and so fits one QChar; a range above 0xFFFF added to the
    // test would need another way to append.
    for (char32_t point : QString::fromStdString(title).toUcs4())
        if (allowed_in_short_title(point)) kept.append(QChar(point));
    return kept.toStdString();
}

// Cleaning comes before cutting, so that symbols do not use up the limit. "第1集：春天的故事（上）完整版" cleans
// to 12 characters and gives "第1集春天的故事上完"; cut first, it would keep only 8 usable characters.
std::string wechat_channels_short_title(const std::string& title) {
    return text_preview(wechat_channels_clean_title(title), SHORT_TITLE_LIMIT);
}

// For the description "周末" and the tags " #旅行 ", "##" and "美食" the result is "周末", a line break,
// then "#旅行 #美食". The order of the tags is kept and duplicates are not removed.
std::string wechat_channels_description_text(const std::string& description, const std::vector<std::string>& tags) {
    std::string topics;
    for (const auto& tag : tags) {
        const std::string trimmed = trim_unicode(tag);
        // Only leading "#" characters are passed over; one further in stays, so "C#" is kept
        // whole.
        const size_t start = trimmed.find_first_not_of('#');
        // A tag that is blank or nothing but "#" has no start. Without this check substr would be
        // called with npos and throw.
        if (start == std::string::npos) continue;
        topics += (topics.empty() ? "#" : " #") + trimmed.substr(start);
    }
    // With no topics the description goes back untouched, even if it is only white space;
    // _fill_description tests for that case itself.
    if (topics.empty()) return description;
    // A blank description is dropped, so that the text does not open with an empty line above the
    // topics.
    if (trim_unicode(description).empty()) return topics;
    return description + "\n" + topics;
}

std::string wechat_channels_form_address(const std::string& home_url) {
    const size_t scheme_end = home_url.find("://");
    // The search for the host's end must start after "://", or it would stop at the slashes of the
    // scheme. An address without a scheme is searched from its beginning.
    const size_t host_start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
    // When nothing follows the host this is npos, and substr then takes the whole address.
    const size_t host_end = home_url.find_first_of("/?#", host_start);
    return home_url.substr(0, host_end) + FORM_PATH;
}

// ---- class-level tables ----

PublishPlatform WechatChannelsBrowserAdapter::platform() const { return PublishPlatform::WECHAT_CHANNELS; }

const WechatChannelsBrowserAdapter::Selectors& WechatChannelsBrowserAdapter::PUBLISH_ENTRY_BUTTON_SELECTORS() const {
    return tables().strings("PUBLISH_ENTRY_BUTTON_SELECTORS");
}

std::string WechatChannelsBrowserAdapter::_page_check_url() { return wechat_channels_form_address(_upload_url()); }

void WechatChannelsBrowserAdapter::_reach_form_for_check(Page& page) {
    // There is nothing to press when the uploader is already there, and on the login page pressing
    // could not lead to it.
    if (_first_present(page, VIDEO_INPUT_SELECTORS()) || _is_login_redirect_page(page)) return;
    try {
        Json outcome = page.evaluate(CLICK_ENTRY_BUTTON);
        // The result of the wait is not used and nothing is returned: the caller has to look at
        // the page to learn whether the form came up.
        if (outcome.is_object() && outcome.value("success", false))
            _wait_for_any(page, VIDEO_INPUT_SELECTORS(), 60000);
    } catch (const std::exception&) {
        // An error here leaves the page as it is and does not reach the caller, unless
        // _check_cancelled throws.
        _check_cancelled();
    }
}

// ---- login ----

bool WechatChannelsBrowserAdapter::_looks_logged_in(BrowserContext& context) {
    try {
        const auto required = _login_required_cookies();
        // One match is enough. If the table required a and b, a context holding only b would count
        // as logged in.
        for (const auto& name : _login_cookie_names(context))
            if (required.count(name)) return true;
        return false;
    } catch (const std::exception&) {
        // Cookies that cannot be read count as not logged in, once the cancel check has run.
        _check_cancelled();
        return false;
    }
}

// The result is the base class's answer alone; opening the form again does not change it, though
// an error thrown while doing so passes to the caller.
bool WechatChannelsBrowserAdapter::_ensure_logged_in(BrowserContext& context, Page& page,
                                                     const std::string& upload_url, const fs::path& screenshot_dir,
                                                     const fs::path& log_path, const PublishTask& task,
                                                     Evidence& evidence) {
    // The home address is the site root, so every page of the site, the
    // login page too, contains it: waiting for the page to reach it would
    // end the login wait at once. The wait watches for the form's address
    // instead. A login made while the run opened the form leaves the
    // browser on the home page, so the form is then opened again the way
    // the run opened it.
    const bool logged_in = BilibiliBrowserAdapter::_ensure_logged_in(
        context, page, wechat_channels_form_address(upload_url), screenshot_dir, log_path, task, evidence);
    // The reopening is skipped when the uploader is already present, so a form that is ready is
    // not loaded a second time.
    if (logged_in && !_first_present(page, VIDEO_INPUT_SELECTORS())) {
        _step_log(log_path, task, "reopen_after_login", "ok", "", {{"url", _safe_page_url(&page).value_or("")}});
        // Takes the home address, not the form's: _open_upload_page works out the form's address
        // itself and needs the home page for its second way in. The suffix "reopened" tells this
        // screenshot from that of the first opening.
        _open_upload_page(page, upload_url, screenshot_dir, log_path, task, evidence, "reopened");
    }
    return logged_in;
}

// ---- opening the form ----

void WechatChannelsBrowserAdapter::_open_upload_page(Page& page, const std::string& upload_url,
                                                     const fs::path& screenshot_dir, const fs::path& log_path,
                                                     const PublishTask& task, Evidence& evidence,
                                                     const std::string& suffix) {
    // upload_url is the home page's address here, and both are needed: the form's for the direct
    // try and the last resort, the home page's for the way through the button.
    const std::string form_url = wechat_channels_form_address(upload_url);
    _step_log(log_path, task, "goto_form_direct", "ok", "", {{"url", form_url}});
    // The direct try may fail without harm. An error in this block is logged and leads on to the
    // home page, while the navigations further down are not caught and end the step.
    try {
        page.goto_url(form_url, 30000);
        _pause(page, 3000);
        // The uploader decides, not the address reached, because the form's address may open the
        // home page instead.
        if (_first_present(page, VIDEO_INPUT_SELECTORS())) {
            _step_log(log_path, task, "form_direct_success");
            _say("  [OK] directly opened publish form page");
            evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "form-direct", &log_path, &task));
            _step_log(log_path, task, "goto_upload_success", "ok", "", {{"url", _safe_page_url(&page).value_or("")}});
            evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, suffix, &log_path, &task));
            return;
        }
        _step_log(log_path, task, "form_direct_no_form", "ok", "", {{"url", _safe_page_url(&page).value_or("")}});
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "form_direct_failed", "ok", e.what());
    }

    _step_log(log_path, task, "goto_homepage", "ok", "", {{"url", upload_url}});
    // No handler surrounds this call: if the home page cannot be loaded either, the error goes to
    // the caller.
    page.goto_url(upload_url, 30000);
    _pause(page, 5000);
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "homepage", &log_path, &task));

    bool clicked = false;
    // Each round tries the script first and then the table's selectors. Five rounds without a
    // click add up to 15 seconds of pauses before the last resort below.
    for (int attempt = 1; attempt <= 5 && !clicked; ++attempt) {
        _step_log(log_path, task, "looking_for_publish_btn", "ok", "", {{"attempt", attempt}});
        try {
            Json outcome = page.evaluate(CLICK_ENTRY_BUTTON);
            // The type is tested first, so that "success" is read only from an object.
            if (outcome.is_object() && outcome.value("success", false)) {
                _step_log(log_path, task, "publish_btn_clicked", "ok", "", outcome);
                _say("  [OK] click publish entry button");
                clicked = true;
                break;
            }
        } catch (const std::exception& e) {
            _check_cancelled();
            _step_log(log_path, task, "js_click_failed", "ok", e.what());
        }
        for (const auto& selector : PUBLISH_ENTRY_BUTTON_SELECTORS()) {
            // The try stands inside the loop, so a selector that throws does not keep the next
            // ones from being tried.
            try {
                Locator button = page.locator(selector).first();
                if (!button.is_visible()) continue;
                button.click();
                _step_log(log_path, task, "publish_btn_clicked", "ok", "", {{"selector", selector}});
                _say("  [OK] click publish entry button (selector)");
                clicked = true;
                break;
            } catch (const std::exception&) {
                _check_cancelled();
            }
        }
        // The break above leaves only the selector loop. This one ends the rounds, without the
        // waiting message and the pause.
        if (clicked) break;
        _say("  waiting for publish entry button... (" + std::to_string(attempt) + "/5)");
        _pause(page, 3000);
    }
    if (!clicked) {
        _step_log(log_path, task, "publish_btn_not_found", "warning");
        _say("  [WARN] publish entry button not found, try direct URL");
        // The last resort is the form's address once more; an error here is not caught.
        page.goto_url(form_url, 30000);
    }

    _pause(page, 3000);
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "after-click-publish-btn", &log_path, &task));
    _say("waiting for upload form...");
    // The uploader may live in an iframe that stays empty for tens of seconds.
    if (auto found = _wait_for_any(page, VIDEO_INPUT_SELECTORS(), 60000)) {
        _step_log(log_path, task, "upload_form_ready", "ok", "", {{"selector", *found}});
    } else if (_is_login_redirect_page(page)) {
        // Being sent to the login page is not an error at this point. The method returns normally,
        // and _ensure_logged_in opens the form again after a login.
        _step_log(log_path, task, "upload_form_login_redirect", "warning", "",
                  {{"url", _safe_page_url(&page).value_or("")}});
    } else {
        evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "form-load-check", &log_path, &task));
        _step_log(log_path, task, "upload_form_timeout", "warning");
        // Gives a slow form ten more seconds. Nothing is thrown afterwards, because
        // _select_video_file looks for the input itself and logs its absence.
        _pause(page, 10000);
    }
    // Reached after each of the three outcomes above; the entry that tells of a found uploader is
    // upload_form_ready.
    _step_log(log_path, task, "goto_upload_success", "ok", "", {{"url", _safe_page_url(&page).value_or("")}});
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, suffix, &log_path, &task));
}

// ---- the video ----

void WechatChannelsBrowserAdapter::_select_video_file(Page& page, const PublishTask& task, const fs::path& log_path,
                                                      Evidence& evidence, const fs::path& screenshot_dir) {
    // One handler covers the whole step, so a missing input or a refused file ends it with a
    // warning, a message and a screenshot, and the method returns as usual.
    try {
        _step_log(log_path, task, "video_upload_started", "ok", "", {{"video_path", task.video_path}});
        Locator input = _first_working_locator(page, VIDEO_INPUT_SELECTORS(), "video_input", log_path, task, 15000);
        input.set_input_files(fs::path(task.video_path));
        _step_log(log_path, task, "video_file_set", "ok", "", {{"video_path", task.video_path}});
        _pause(page, 3000);
        evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "video-selected", &log_path, &task));
        _say("waiting for video upload and form...");
        // The title input stands for a form that is ready to be filled. It says nothing of how far
        // the upload has come, so the video may still be uploading when this method returns.
        if (_wait_for_any(page, tables().strings("TITLE_READY_SELECTORS"), 120000)) {
            _say("  title input found");
        } else {
            _say("  title input timeout, falling back to wait...");
            // After two minutes without a title input the step waits a fixed time and goes on;
            // _fill_title then makes its own search.
            _pause(page, 15000);
        }
        _pause(page, 3000);
        _step_log(log_path, task, "video_upload_selected", "ok", "", {{"video_path", task.video_path}});
        evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "after-upload", &log_path, &task));
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "video_upload_failed", "warning", e.what());
        _say(std::string("[WARN] video upload failed: ") + e.what());
        evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "video-upload-failed", &log_path, &task));
    }
}

// ---- the text fields ----

void WechatChannelsBrowserAdapter::_fill_title(Page& page, const PublishTask& task, const fs::path& log_path) {
    if (task.title.empty()) {
        _step_log(log_path, task, "title_fill_skipped");
        return;
    }
    // The cleaned title is kept apart from the cut one because the log entries below show both.
    // The result equals that of wechat_channels_short_title.
    const std::string clean = wechat_channels_clean_title(task.title);
    const std::string short_title = text_preview(clean, SHORT_TITLE_LIMIT);
    // A title such as "！？" is not empty but has nothing left after cleaning.
    if (short_title.empty()) {
        _step_log(log_path, task, "title_fill_skipped_empty_after_clean");
        return;
    }
    // The platform refuses a short title below its minimum without a word;
    // an empty one it takes.
    const size_t minimum = static_cast<size_t>(tables().integer("SHORT_TITLE_MIN_LENGTH"));
    // Counts code points, not bytes: "你好" has a size() of 6 in UTF-8 but a length of 2, and with a
    // minimum of 4 it would be left out.
    if (code_point_count(short_title) < minimum) {
        _step_log(log_path, task, "title_fill_skipped_too_short", "warning", "",
                  {{"clean_title", clean}, {"length", code_point_count(short_title)}, {"minimum", minimum}});
        _say("  [提示] 短标题至少需要" + std::to_string(minimum) + "个字，标题去掉符号后只有" +
             std::to_string(code_point_count(short_title)) + "个字，未填写短标题");
        return;
    }
    _step_log(log_path, task, "title_fill_started", "ok", "",
              {{"original", task.title}, {"clean_title", clean}, {"final", short_title}});
    try {
        _fill_text_with_candidates(page, TITLE_SELECTORS(), short_title, "title", log_path, task, 5000);
        _step_log(log_path, task, "title_fill_success");
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "title_fill_failed", "warning", e.what());
    }
}

// Builds the description and topics into one text and sets it in one go, so this method does the
// work for the tags as well.
void WechatChannelsBrowserAdapter::_fill_description(Page& page, const PublishTask& task, const fs::path& log_path) {
    const std::string text = wechat_channels_description_text(task.description, task.tags);
    // Blank only when the description is blank and no tag survives the cleaning; a task with tags
    // alone is still filled in.
    if (trim_unicode(text).empty()) {
        _step_log(log_path, task, "description_fill_skipped");
        return;
    }
    _step_log(log_path, task, "waiting_for_description_box");
    // A timeout here is logged but does not end the step, since each attempt below searches for
    // the editor again.
    if (_wait_for_any(page, tables().strings("DESCRIPTION_READY_SELECTORS"), 30000)) {
        _pause(page, 1500);
        _step_log(log_path, task, "description_box_ready", "ok", "", {{"status", "visible"}});
    } else {
        _step_log(log_path, task, "description_box_timeout", "warning", "No description box appeared");
    }

    // The editor is located anew in each round, so a page that replaced it in between does not
    // spoil the next attempt.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        _step_log(log_path, task, "description_fill_started", "ok", "", {{"attempt", attempt}});
        try {
            Locator editor =
                _first_working_locator(page, DESCRIPTION_SELECTORS(), "description", log_path, task, 10000);
            _fill_locator(editor, text);
            _pause(page, 800);
            // Success means that no call threw; the text is not read back from the editor.
            _step_log(log_path, task, "description_fill_success", "ok", "",
                      {{"attempt", attempt}, {"note", "relaxed verification for contenteditable"}});
            return;
        } catch (const std::exception& e) {
            _check_cancelled();
            // The last failure is logged and swallowed, so the caller cannot tell it from success
            // except through the log.
            if (attempt == 3) {
                _step_log(log_path, task, "description_fill_failed", "warning", e.what());
                return;
            }
            _step_log(log_path, task, "description_fill_retry", "warning", "",
                      {{"attempt", attempt}, {"error", describe_error(e)}});
            _pause(page, 2000);
        }
    }
}

// The topics are already in the text that _fill_description sets; writing them here too would put
// them in twice.
void WechatChannelsBrowserAdapter::_fill_tags(Page&, const PublishTask& task, const fs::path& log_path) {
    _step_log(log_path, task, "tag_fill_skipped");
}

}  // namespace qc
