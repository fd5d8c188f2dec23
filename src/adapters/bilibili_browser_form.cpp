// The upload form: handing over the video, closing covering dialogs, filling
// title, description and tags, and the AI-content declaration.

#include <algorithm>
#include <cctype>

#include "adapters/adapter_text.h"
#include "adapters/bilibili_browser.h"
#include "adapters/page_scripts.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/text.h"
#include "pagedriver/wait_state.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// Matches are logged as warnings and do not stop the upload step; the last entry is broad enough
// to match elements that have nothing to do with the video.
const std::vector<std::string> UPLOAD_ERROR_INDICATORS = {".error-message", ".upload-error", "text=格式不支持",
                                                          "text=文件格式错误", "text=上传失败", "[class*='error']"};

// Any one of these being visible ends the wait in _select_video_file. They show that the form can
// be filled in, not that the video has finished uploading.
const std::vector<std::string> UPLOAD_FORM_READY_INDICATORS = {
    "input[placeholder*='标题']", "textarea[placeholder*='简介']", "textarea[placeholder*='描述']"};

// Ordered from the notification dialog's own buttons to ever broader patterns. _dismiss_dialogs
// stops after the first successful click, so the order decides which dialog is closed.
const std::vector<std::string> DIALOG_CLOSE_BUTTONS = {
    ".videoup-notification-dialog .bcc-dialog__close",
    ".videoup-notification-dialog [class*='close']",
    ".videoup-notification-dialog button[aria-label*='关闭']",
    ".videoup-notification-dialog button[aria-label*='Close']",
    ".bcc-dialog__wrap-mask + .bcc-dialog__wrap .bcc-dialog__close",
    ".bcc-dialog__close",
    "[class*='dialog'] [class*='close']"};

const char* const AI_DECLARATION_TEXT = "含AI生成内容";
const char* const DECLARATION_LABEL_TEXT = "创作声明";

// How long (nominal) the text strategy looks for any sign of a declaration,
// its label or its option, before giving up: a page without one ends there
// instead of waiting out the option click's whole time-out. A page that shows
// either text keeps that full wait.
constexpr int DECLARATION_PRESENCE_WAIT_MS = 3000;
// Gives 3000 / 250 = 12 further looks after the immediate first one.
constexpr int DECLARATION_PRESENCE_POLL_MS = 250;

// The text that names a form field: its aria-label, placeholder and
// data-placeholder, its <label for>, else the label-like element beside it
// in the nearest of its four closest ancestors that has one.
const char* const FIELD_LABEL_TEXT = R"JS((element) => {
  const own = ['aria-label', 'placeholder', 'data-placeholder'].map((name) => element.getAttribute(name) || '');
  let label = '';
  if (element.id) {
    const owner = document.querySelector('label[for="' + CSS.escape(element.id) + '"]');
    if (owner) label = owner.textContent;
  }
  for (let node = element.parentElement, level = 0; !label && node && level < 4; node = node.parentElement, ++level) {
    for (const child of node.children) {
      if (child.contains(element)) continue;
      if (child.matches('label, .label, [class*="label"], [class*="Label"]')) { label = child.textContent; break; }
    }
  }
  return (own.join(' ') + ' ' + label).replace(/\s+/g, ' ').trim().slice(0, 80);
})JS";

// Counts matches without asking for visibility, so text that is in the page but still hidden is
// enough to keep waiting for the option.
bool declaration_shown(pagedriver::Page& page) {
    return page.locator(std::string("text=") + DECLARATION_LABEL_TEXT).count() > 0 ||
           page.locator(std::string("text=") + AI_DECLARATION_TEXT).count() > 0;
}

// Strips '#' from the front alone: "##cat" becomes "cat", "a#b" stays as it is, and a text made up
// of '#' becomes empty, which _fill_tags then skips.
std::string strip_leading_hashes(const std::string& text) {
    size_t start = text.find_first_not_of('#');
    return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace

// ---- locating and filling primitives ----

pagedriver::Locator BilibiliBrowserAdapter::_first_working_locator(Page& page, const Selectors& selectors,
                                                                   const std::string& action, const fs::path& log_path,
                                                                   const PublishTask& task, int timeout_ms) {
    // Used in log entries alone, so a page that cannot give its address leaves "unknown" and the
    // search goes on.
    std::string page_url = "unknown";
    try {
        page_url = page.url();
    } catch (const std::exception&) {
        _check_cancelled();
    }
    // A selector that matches already is taken at once; only when none does
    // is each one waited for in turn, so a form with several builds' entries
    // does not wait out the entries of other builds.
    if (selectors.size() > 1) {
        // Skipped for a single selector, where the wait below already returns at once if the
        // element is there. The logged time is 0 because nothing was waited for.
        if (auto present = _first_present(page, selectors)) {
            _step_log(log_path, task, "selector_attempt", "ok", "",
                      {{"action", action}, {"selector", *present}, {"success", true}, {"elapsed_ms", 0},
                       {"page_url", page_url}});
            _say("  >> 找到 " + action + ": " + *present);
            return page.locator(*present).first();
        }
    }
    std::string last_error;
    // Each selector has the full time-out to itself, so the worst case is their sum: three entries
    // at 5000 ms take up to 15 seconds before scaling.
    for (const auto& selector : selectors) {
        const long long started = monotonic_ms();
        std::optional<Locator> found;
        try {
            Locator candidate = page.locator(selector).first();
            // Waits for the element to be in the page, not to be visible, because this method also
            // finds the video's file input, which pages often hide.
            candidate.wait_for(pagedriver::WaitState::Attached, _selector_timeout_ms(timeout_ms));
            found = candidate;
        } catch (const std::exception& e) {
            _check_cancelled();
            // Overwritten by each failure, so the final exception carries the reason of the last
            // selector tried; the earlier ones are found in the log.
            last_error = describe_error(e);
        }
        const long long elapsed = monotonic_ms() - started;
        if (found) {
            _step_log(log_path, task, "selector_attempt", "ok", "",
                      {{"action", action}, {"selector", selector}, {"success", true}, {"elapsed_ms", elapsed},
                       {"page_url", page_url}});
            _say("  >> 找到 " + action + ": " + selector);
            return *found;
        }
        _step_log(log_path, task, "selector_attempt", "failed", "",
                  {{"action", action}, {"selector", selector}, {"success", false}, {"elapsed_ms", elapsed},
                   {"error", last_error}});
    }
    _say("  XX 未找到 " + action + "，所有选择器都失败");
    // The one way out without a locator. An empty selector list also ends here, with no error text
    // to quote.
    throw NotFoundError("No usable selector found for " + action + ". Last error: " + last_error);
}

std::optional<pagedriver::Locator> BilibiliBrowserAdapter::_labelled_match(Page& page, const std::string& selector,
                                                                           const std::string& action,
                                                                           const fs::path& log_path,
                                                                           const PublishTask& task) {
    // The label table's name is built from the action: "title" leads to TITLE_LABEL_TEXTS.
    // Renaming an action therefore also changes which label table is looked up.
    std::string table = action;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char& c : table) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto& wanted = _optional_table(table + "_LABEL_TEXTS");
    const auto& broad = _optional_table("BROAD_FIELD_SELECTORS");
    const Locator matches = page.locator(selector);
    // Labels are checked just for selectors listed as broad, and just when the action has wanted
    // texts. In all other cases the first match is taken unchecked.
    if (wanted.empty() || std::find(broad.begin(), broad.end(), selector) == broad.end()) return matches.first();
    Json labels = Json::array();
    const int count = matches.count();
    for (int index = 0; index < count; ++index) {
        const Locator candidate = matches.nth(index);
        // A label that cannot be read stays empty and so matches no word. It is still added to the
        // list, which keeps the logged labels in line with the element indexes.
        std::string label;
        try {
            Json text = candidate.evaluate(FIELD_LABEL_TEXT);
            if (text.is_string()) label = text.get<std::string>();
        } catch (const std::exception&) {
            _check_cancelled();
        }
        labels.push_back(label);
        for (const auto& word : wanted) {
            // An empty word would be found in every label and would accept the first field
            // whatever it is, so it is skipped.
            if (word.empty() || label.find(word) == std::string::npos) continue;
            _step_log(log_path, task, "field_label_checked", "ok", "",
                      {{"action", action}, {"selector", selector}, {"index", index}, {"label", label}});
            return candidate;
        }
    }
    // Logged as "ok" because this is not yet a failure of the field: the caller turns the nullopt
    // into an error for this selector and tries the next one.
    _step_log(log_path, task, "field_label_mismatch", "ok", "",
              {{"action", action}, {"selector", selector}, {"labels", labels}});
    return std::nullopt;
}

pagedriver::Locator BilibiliBrowserAdapter::_fill_text_with_candidates(Page& page, const Selectors& selectors,
                                                                       const std::string& value,
                                                                       const std::string& action,
                                                                       const fs::path& log_path,
                                                                       const PublishTask& task, int timeout_ms) {
    // Fields on the page now are tried before those that may still mount.
    Selectors ordered;
    // Table order is kept inside each group: for A, B and C with just B on the page, the order
    // tried is B, A, C.
    for (bool present_pass : {true, false})
        for (const auto& selector : selectors)
            if (_first_present(page, {selector}).has_value() == present_pass) ordered.push_back(selector);
    std::string last_error;
    // A selector counts as successful when its field was found, has a fitting label, took the text
    // and reads back as holding it. Falling short at any point moves on to the next selector, and
    // the last reason is kept for the final error.
    for (const auto& selector : ordered) {
        std::optional<Locator> filled;
        std::string actual;
        try {
            // Passing one selector at a time keeps the choice between candidates in this loop. The
            // call serves mainly to wait for the element and log the attempt, since the label
            // check below replaces the locator it returns.
            Locator field = _first_working_locator(page, {selector}, action, log_path, task, timeout_ms);
            // A broad selector may match another field of the form first.
            if (auto labelled = _labelled_match(page, selector, action, log_path, task))
                field = *labelled;
            else
                throw NotFoundError("no match of " + selector + " is labelled as the " + action);
            _fill_locator(field, value);
            // Read from the page because a fill that raised no error does not prove that a
            // scripted editor kept the text.
            actual = _locator_text(field);
            filled = field;
        } catch (const std::exception& e) {
            _check_cancelled();
            last_error = describe_error(e);
            _step_log(log_path, task, "field_fill_attempt_failed", "failed", "",
                      {{"action", action}, {"selector", selector}, {"error", last_error}});
            // Skips the verification, as filled and actual are not set for a selector that threw.
            continue;
        }
        const bool matches = _field_value_matches(actual, value);
        const std::string preview = text_preview(actual, 80);
        _step_log(log_path, task, "field_fill_verify", "ok", "",
                  {{"action", action}, {"selector", selector}, {"success", matches}, {"actual_preview", preview}});
        if (matches) return *filled;
        last_error = "selector filled but verification failed: " + selector + "; actual=" + preview;
    }
    throw NotFoundError("No usable field found for " + action + ". Last error: " + last_error);
}

// Tries three ways in turn: the driver's fill, selecting all and typing over it, and setting the
// value by script. Each is used when the one before threw, not when the text failed to stick; that
// is checked by the caller. The fixed limits add up to 15 seconds for the first way and 25 for the
// second, so a stubborn field can take 40 seconds to reach the script.
void BilibiliBrowserAdapter::_fill_locator(const Locator& locator, const std::string& value) {
    try {
        locator.click(5000);
        locator.fill(value, 10000);
        return;
    } catch (const std::exception&) {
        _check_cancelled();
    }
    try {
        locator.press("Control+A", 5000);
        locator.type(value, 10, 20000);
        return;
    } catch (const std::exception&) {
        _check_cancelled();
    }
    // Stands outside any try block: with no further way left, its error goes to the caller, which
    // logs it and moves on to its next selector.
    locator.evaluate(page_scripts::SET_ELEMENT_VALUE, value);
}

// Enters one tag and commits it with Enter, so that the same input can take the next one. Errors
// of the click and of the Enter key are left to _fill_tags, which logs them against that tag and
// continues.
void BilibiliBrowserAdapter::_fill_tag(const Locator& locator, const std::string& value) {
    locator.click(3000);
    try {
        locator.fill(value, 5000);
    } catch (const std::exception&) {
        _check_cancelled();
        locator.type(value, 10, 10000);
    }
    locator.press("Enter", 5000);
}

// Reads a field whatever its kind: input_value suits inputs and text areas, while editable blocks
// are read by their inner text or, failing that, by script. An empty answer counts as no answer,
// so a truly empty field passes through all three ways and comes back as an empty string. Errors
// other than a cancellation are not passed on.
std::string BilibiliBrowserAdapter::_locator_text(const Locator& locator) {
    try {
        std::string value = locator.input_value(1000);
        if (!value.empty()) return value;
    } catch (const std::exception&) {
        _check_cancelled();
    }
    try {
        // Reached when input_value gave nothing, as with a rich-text editor, which may need a
        // moment to render the text just entered.
        _pause(locator.page(), 300);
    } catch (const std::exception&) {
        _check_cancelled();
    }
    try {
        std::string text = locator.inner_text(2000);
        if (!text.empty()) return text;
    } catch (const std::exception&) {
        _check_cancelled();
    }
    try {
        Json text = locator.evaluate(page_scripts::ELEMENT_TEXT);
        if (text.is_string()) return text.get<std::string>();
    } catch (const std::exception&) {
        _check_cancelled();
    }
    return {};
}

// Compares without white space and accepts extra text around the value, because editors re-wrap
// lines and may show a counter beside the text. "a b" with "c" on the next line becomes "abc",
// which is found in "abc3/80", the squeezed form of "a b c 3/80".
bool BilibiliBrowserAdapter::_field_value_matches(const std::string& actual, const std::string& expected) {
    const std::string wanted = without_white_space(expected);
    // An empty string is found in any text, so without this test a blank value would count as
    // verified in every field.
    if (wanted.empty()) return false;
    return without_white_space(actual).find(wanted) != std::string::npos;
}

// Includes text inside shadow roots, so that parts of the page built as web components are read
// too. A failure gives an empty string, since the result just feeds the log entry that lists
// visible tags.
std::string BilibiliBrowserAdapter::_safe_page_text(Page& page) {
    try {
        return page.locator("body").first().inner_text_with_shadow_roots(2000);
    } catch (const std::exception&) {
        return {};
    }
}

// Works in three stages: guide tours first, then at most one dialog close button, then Escape.
// None of them is required to find anything, and a failed click is passed over, so a page without
// dialogs goes through unchanged.
void BilibiliBrowserAdapter::_dismiss_dialogs(Page& page, const fs::path& log_path, const PublishTask& task) {
    // The platform's own guide tours (GUIDE_CLOSE_SELECTORS) cover the form,
    // Escape does not close them, and a tour may have several steps.
    for (int round = 0; round < 3; ++round) {
        // One round presses each guide selector at most once, so a tour of several steps needs
        // several rounds. The first round that closes nothing ends the search, and three is the
        // limit for a tour that keeps coming back.
        bool closed_any = false;
        for (const auto& selector : _optional_table("GUIDE_CLOSE_SELECTORS")) {
            try {
                // The newest tour is the last one and lies on top of older ones.
                Locator close = page.locator(selector).last();
                if (!close.is_visible()) continue;
                close.click(2000);
                // Gives the page time to remove the guide or show its next step before the next
                // selector is looked for.
                _pause(page, 500);
                closed_any = true;
                _step_log(log_path, task, "guide_closed", "ok", "", {{"selector", selector}});
            } catch (const std::exception&) {
                _check_cancelled();
            }
        }
        if (!closed_any) break;
    }
    for (const auto& selector : DIALOG_CLOSE_BUTTONS) {
        bool closed = false;
        try {
            Locator button = page.locator(selector).first();
            if (button.is_visible()) {
                button.click(2000);
                _pause(page, 500);
                closed = true;
            }
        } catch (const std::exception&) {
            _check_cancelled();
        }
        if (closed) {
            _step_log(log_path, task, "dialog_dismissed", "ok", "", {{"selector", selector}});
            _say("  [OK] 关闭弹窗: " + selector);
            // One click is enough here: several entries match the same dialog, and going on could
            // close something else with the broader ones.
            break;
        }
    }
    try {
        // Sent whether or not a button was found, for layers that none of the selectors match.
        page.keyboard().press("Escape");
        _pause(page, 500);
    } catch (const std::exception&) {
        _check_cancelled();
    }
}

// ---- the video ----

void BilibiliBrowserAdapter::_select_video_file(Page& page, const PublishTask& task, const fs::path& log_path,
                                                Evidence& evidence, const fs::path& screenshot_dir) {
    // The whole step sits in one try block: a failed upload ends as a warning with its own
    // screenshot, and the method then returns to its caller instead of passing the error on.
    try {
        _step_log(log_path, task, "video_upload_started", "ok", "", {{"video_path", task.video_path}});
        Locator input = _first_working_locator(page, VIDEO_INPUT_SELECTORS(), "video_input", log_path, task, 8000);
        input.set_input_files(fs::path(task.video_path));
        // Gives the page a moment to reject the file, so that an error shown at once is there for
        // the scan below.
        _pause(page, 2000);

        for (const auto& indicator : UPLOAD_ERROR_INDICATORS) {
            try {
                Locator error = page.locator(indicator).first();
                if (error.is_visible())
                    _step_log(log_path, task, "video_upload_error", "warning", "", {{"error", error.inner_text()}});
            } catch (const std::exception&) {
                _check_cancelled();
            }
        }

        _say("等待视频上传和处理（这可能需要一些时间）...");
        bool ready = false;
        // Up to 45 passes with 2000 ms between them, so about 90 seconds plus the time of the
        // lookups. The first visible form field ends the wait early.
        for (int pass = 0; pass < 45 && !ready; ++pass) {
            for (const auto& indicator : UPLOAD_FORM_READY_INDICATORS) {
                try {
                    if (page.locator(indicator).first().is_visible()) {
                        ready = true;
                        break;
                    }
                } catch (const std::exception&) {
                    _check_cancelled();
                }
            }
            if (!ready) _pause(page, 2000);
        }
        // A form that never showed is not treated as a failure: after this last pause the step
        // goes on, and the text steps have waits of their own.
        if (!ready) _pause(page, 3000);

        // The entry says "selected", not "uploaded": at this point the file has been handed over,
        // and the transfer may still be running.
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

void BilibiliBrowserAdapter::_fill_title(Page& page, const PublishTask& task, const fs::path& log_path) {
    // Returns before any field is looked for, so whatever title the form already holds is left
    // alone.
    if (task.title.empty()) {
        _step_log(log_path, task, "title_fill_skipped", "ok", "Task title is empty.");
        return;
    }
    try {
        // Counted in code points, not bytes: "标题" counts as 2, although it takes 6 bytes in UTF-8.
        const size_t length = code_point_count(task.title);
        _step_log(log_path, task, "title_fill_started", "ok", "", {{"title_length", length}});
        // Returns a locator just for a field that passed the read-back, so reaching the next line
        // means the title was verified. If no selector passes, it throws and the catch below turns
        // that into a warning.
        Locator field = _fill_text_with_candidates(page, TITLE_SELECTORS(), task.title, "title", log_path, task, 5000);
        std::string actual = _locator_text(field);
        _step_log(log_path, task, "title_fill_success", "ok", "",
                  {{"title_length", length}, {"actual_preview", text_preview(actual, 80)}});
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "title_fill_failed", "warning", e.what());
        _say(std::string("[警告] 标题填写失败，跳过: ") + e.what());
    }
}

void BilibiliBrowserAdapter::_fill_description(Page& page, const PublishTask& task, const fs::path& log_path) {
    // A description of nothing but white space counts as empty; _field_value_matches would reject
    // such a text even after a good fill.
    if (trim_unicode(task.description).empty()) {
        _step_log(log_path, task, "description_fill_skipped", "ok", "Task description is empty.");
        return;
    }
    try {
        const size_t length = code_point_count(task.description);
        _step_log(log_path, task, "description_fill_started", "ok", "", {{"description_length", length}});
        // Works as for the title: the action name also picks the label table, here
        // DESCRIPTION_LABEL_TEXTS, which keeps a broad selector from putting the description into
        // another field.
        Locator field = _fill_text_with_candidates(page, DESCRIPTION_SELECTORS(), task.description, "description",
                                                   log_path, task, 5000);
        std::string actual = _locator_text(field);
        _step_log(log_path, task, "description_fill_success", "ok", "",
                  {{"description_length", length}, {"actual_preview", text_preview(actual, 80)}});
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "description_fill_failed", "warning", e.what());
        _say(std::string("[警告] 简介填写失败，跳过: ") + e.what());
    }
}

void BilibiliBrowserAdapter::_fill_tags(Page& page, const PublishTask& task, const fs::path& log_path) {
    if (task.tags.empty()) {
        _step_log(log_path, task, "tag_fill_skipped", "ok", "Task tags are empty.");
        return;
    }
    // Optional because it is set inside the try block and used after it; the catch returns, so it
    // holds a locator from there on.
    std::optional<Locator> input;
    try {
        // Looked up once and used for every tag, so the missing-input wait is paid at most once
        // per task.
        input = _first_working_locator(page, TAG_SELECTORS(), "tags", log_path, task, 5000);
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "tag_fill_failed", "warning", std::string("标签输入框未找到，跳过标签填写: ") + e.what());
        _say("[警告] 标签输入框未找到，跳过标签填写");
        return;
    }

    Json filled = Json::array();
    for (const auto& tag : task.tags) {
        // White space goes first, so that the hashes are at the front: " #cat " becomes "#cat" and
        // then "cat".
        const std::string clean = strip_leading_hashes(trim_unicode(tag));
        if (clean.empty()) {
            _step_log(log_path, task, "tag_fill_skipped", "ok", "Empty tag after trimming.", {{"tag", tag}});
            continue;
        }
        _step_log(log_path, task, "tag_fill_started", "ok", "", {{"tag", clean}});
        try {
            _fill_tag(*input, clean);
        } catch (const std::exception& e) {
            _check_cancelled();
            _step_log(log_path, task, "tag_fill_error", "warning", e.what(), {{"tag", clean}});
            _say("[警告] 标签 '" + clean + "' 填写失败: " + e.what());
            // One bad tag does not cost the others; it is just left out of the filled list.
            continue;
        }
        // Means that the text and the Enter key went through without an error, not that the page
        // accepted the tag. The visible list built below gives the hint about that.
        filled.push_back(clean);
        _step_log(log_path, task, "tag_fill_success", "ok", "", {{"tag", clean}});
    }

    // Read once, after the last tag, so one page read serves the whole comparison.
    const std::string page_text = _safe_page_text(page);
    Json visible = Json::array();
    // A tag counts as visible wherever its text stands in the page, so "cat" is also found in
    // "category". The result is logged and decides nothing.
    for (const auto& tag : filled)
        if (page_text.find(tag.get<std::string>()) != std::string::npos) visible.push_back(tag);
    _step_log(log_path, task, "tag_fill_verified", "ok", "", {{"filled_tags", filled}, {"visible_tags", visible}});
}

// ---- the declaration ----

void BilibiliBrowserAdapter::_fill_copyright_ai_declaration(Page& page, const fs::path& log_path,
                                                            const PublishTask& task) {
    // Tries a script that picks the option directly, and after that opens the declaration control
    // and clicks the option by its text. If both fail, the task goes on and the choice is left to
    // the user.
    _step_log(log_path, task, "copyright_fill_started");
    try {
        Json outcome = page.evaluate(page_scripts::CLICK_AI_DECLARATION_OPTION);
        // The object test comes first because value() works on JSON objects alone; a missing
        // "success" counts as false and leads to the second way.
        if (outcome.is_object() && outcome.value("success", false)) {
            _step_log(log_path, task, "copyright_fill_success", "ok", "",
                      {{"value", AI_DECLARATION_TEXT}, {"method", outcome.value("method", "")}});
            return;
        }
    } catch (const std::exception&) {
        _check_cancelled();
    }
    // Stays empty when the second way threw, and gets declaration_on_page = false when neither
    // text turned up, so the log tells a failed click from a page without the declaration.
    Json failure_data = Json::object();
    try {
        // Comes before the search because the option's text may not be in the page until its
        // control has been opened.
        page.evaluate(page_scripts::OPEN_DECLARATION_CONTROL);
        _pause(page, 500);
        bool shown = declaration_shown(page);
        for (int waited = 0; !shown && waited < DECLARATION_PRESENCE_WAIT_MS; waited += DECLARATION_PRESENCE_POLL_MS) {
            _pause(page, DECLARATION_PRESENCE_POLL_MS);
            shown = declaration_shown(page);
        }
        if (shown) {
            // Either text is enough to get here. When just the label is there, this click does the
            // remaining waiting for the option, with the driver's default time-out, and throws if
            // it does not come.
            page.locator(std::string("text=") + AI_DECLARATION_TEXT).click();
            _step_log(log_path, task, "copyright_fill_success", "ok", "",
                      {{"value", AI_DECLARATION_TEXT}, {"method", "click_text"}});
            return;
        }
        failure_data["declaration_on_page"] = false;
    } catch (const std::exception&) {
        _check_cancelled();
    }
    // Reached by both kinds of failure, and logged with status "ok" because the missing
    // declaration does not stop the task.
    _step_log(log_path, task, "copyright_fill_failed", "ok", "Could not auto-select copyright, user must select manually",
              failure_data);
}

}  // namespace qc
