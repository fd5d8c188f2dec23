// Xiaohongshu publishing: the page's publish component is called directly,
// the originality-declaration pop-up is answered, and a click on the
// component's publish half, then a press on its own publish button (inside
// its closed shadow root on 2026 builds), is the last resort.

#include <string>

#include "adapters/xiaohongshu_browser.h"

namespace qc {

namespace fs = std::filesystem;

namespace {

// Matched as a substring of the page address, so host, query and anything after it play no part in
// the success test.
const char* const SUCCESS_ADDRESS = "publish/success";
// Serves both as a tag-name selector for locator() and as the entry that _press_publish_button
// filters out. CALL_PUBLISH_COMPONENT spells the same tag name itself, so a change here must be
// made there too.
const char* const PUBLISH_COMPONENT = "xhs-publish-btn";

// Calls the publish component's own publish function.
const char* const CALL_PUBLISH_COMPONENT = R"JS(() => {
  const component = document.querySelector('xhs-publish-btn');
  if (!component) return { success: false, reason: 'element_not_found' };
  if (typeof component._onPublish !== 'function') return { success: false, reason: 'no_callback' };
  component._onPublish();
  return { success: true, method: '_onPublish_callback' };
})JS";

// Shared by the pop-up scripts: rendered elements and pop-up containers.
const std::string POPUP_HELPERS = R"JS(
  const rendered = (e) => e.offsetParent !== null;
  const popupClass = (e) => /modal|dialog|popup/.test(e.getAttribute('class') || '');
  const text = (e) => e.textContent || '';
  const nearestPopup = (e) => { while (e && !popupClass(e)) e = e.parentElement; return e; };)JS";

// Finds an originality-declaration pop-up: a rendered pop-up container that
// mentions it, else the innermost rendered holder of the words, else a
// checkbox inside a rendered pop-up about originality.
const std::string DETECT_ORIGINAL_POPUP = "() => {" + POPUP_HELPERS + R"JS(
  for (const e of document.querySelectorAll('*')) {
    if ((popupClass(e) || e.getAttribute('role') === 'dialog') && rendered(e) && text(e).includes('原创声明'))
      return { found: true, type: 'modal', text: text(e).trim().slice(0, 200) };
  }
  for (const e of document.querySelectorAll('*')) {
    const t = text(e).trim();
    if (!rendered(e) || !t.includes('原创声明') || t.length >= 300) continue;
    if ([...e.children].some((child) => text(child).includes('原创声明'))) continue;
    return { found: true, type: 'inner_element', tag: e.tagName, text: t.slice(0, 200) };
  }
  for (const box of document.querySelectorAll('input[type="checkbox"]')) {
    const popup = nearestPopup(box);
    if (popup && rendered(popup) && text(popup).includes('原创'))
      return { found: true, type: 'checkbox_in_modal', checked: box.checked };
  }
  return { found: false };
})JS";

// Ticks the declaration: the first unticked checkbox of a declaration pop-up,
// else the innermost small element holding the agreement words.
const std::string TICK_ORIGINAL_DECLARATION = "() => {" + POPUP_HELPERS + R"JS(
  for (const e of document.querySelectorAll('*')) {
    if (!(popupClass(e) || e.getAttribute('role') === 'dialog') || !rendered(e) || !text(e).includes('原创声明'))
      continue;
    const box = e.querySelector('input[type="checkbox"]');
    if (box && !box.checked) { box.click(); return { step: 'checkbox_clicked' }; }
  }
  for (const e of document.querySelectorAll('*')) {
    if (e.childNodes.length >= 5 || !text(e).includes('我已阅读并同意')) continue;
    if ([...e.children].some((child) => text(child).includes('我已阅读并同意'))) continue;
    e.click();
    return { step: 'agreement_clicked' };
  }
  return { step: 'nothing_to_click' };
})JS";

// Confirms the declaration: a "声明原创" button, else a "确认"/"确定" button
// inside a pop-up that is about originality.
const std::string CONFIRM_ORIGINAL_DECLARATION = "() => {" + POPUP_HELPERS + R"JS(
  const buttons = [...document.querySelectorAll('button, div[role="button"], span[role="button"]')];
  for (const button of buttons) {
    if (rendered(button) && text(button).trim() === '声明原创') {
      button.click();
      return { success: true, method: 'declare_button' };
    }
  }
  for (const button of buttons) {
    const label = text(button).trim();
    if (!rendered(button) || (label !== '确认' && label !== '确定')) continue;
    const popup = nearestPopup(button.parentElement);
    if (popup && text(popup).includes('原创')) {
      button.click();
      return { success: true, method: 'confirm_button', text: label };
    }
  }
  return { success: false };
})JS";

}  // namespace

// The one success test shared by the publishing routes: each acts, pauses, then asks here. False
// leaves no trace in the log, so a caller can go straight on to its next attempt.
bool XiaohongshuBrowserAdapter::publish_reached_success(Page& page, const fs::path& log_path,
                                                        const PublishTask& task, Evidence& evidence,
                                                        const fs::path& screenshot_dir, Json data) {
    const std::string url = page.url();
    if (url.find(SUCCESS_ADDRESS) == std::string::npos) return false;
    // data is the function's own copy, so the address joins the caller's method and attempt labels
    // in one log record, which tells which route worked.
    data["url"] = url;
    _step_log(log_path, task, "final_publish_clicked", "ok", "", data);
    evidence.push_back(_screenshot(page, screenshot_dir, task.task_id, "after-final-publish-click", &log_path, &task));
    return true;
}

// Tries the gentlest route first and stops at the first one that reaches the success address:
// component call, three pop-up rounds, coordinate click, button press. Nothing is returned; the
// outcome shows in the log and evidence. The fixed pauses before the coordinate click come to 3000
// + 3 * 2000 = 9000 ms when no pop-up is found, and 3000 + 3 * (2500 + 2000 + 5000) = 31500 ms
// when each round confirms one.
void XiaohongshuBrowserAdapter::_attempt_final_publish(Page& page, const fs::path& log_path, const PublishTask& task,
                                                       Evidence& evidence, const fs::path& screenshot_dir) {
    _step_log(log_path, task, "xhs_custom_publish_started", "ok", "",
              {{"note", "xiaohongshu: _onPublish + popup handling"}});
    _scroll_to_bottom(page, 500);
    // Must come before the first component call, since after it the page may already have changed
    // or moved on.
    _remember_page_before_publish(page);

    try {
        // A missing component or missing _onPublish comes back as success false, not as an
        // exception. The result is only logged, and the pop-up rounds still follow.
        Json result = page.evaluate(CALL_PUBLISH_COMPONENT);
        _step_log(log_path, task, "onPublish_called", "ok", "", {{"result", result}});
    } catch (const std::exception& e) {
        // The catch takes in every std::exception, so cancellation is checked before the failure
        // is treated as a page problem and another click is made.
        _check_cancelled();
        _step_log(log_path, task, "onPublish_failed", "warning", e.what());
        // A throwing evaluate skips the pop-up rounds and goes directly to the mouse routes.
        _coord_click_publish(page, log_path, task, evidence, screenshot_dir);
        return;
    }

    // The component call returns before its effect can be seen in the address, so the page gets
    // time to navigate or to open the declaration pop-up.
    _pause(page, 3000);
    if (publish_reached_success(page, log_path, task, evidence, screenshot_dir, {{"method", "onPublish_callback"}}))
        return;
    _step_log(log_path, task, "onPublish_popup_check", "ok", "", {{"url", page.url()}});

    // A round without a pop-up still waits two seconds and tests the address, which covers a
    // pop-up or a redirect that comes late. Only a confirmed pop-up leads to another component
    // call.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const bool handled = _handle_original_declaration_popup(page, log_path, task);
        _pause(page, 2000);
        // Tested before the component is called again: confirming the pop-up may already have
        // completed the publish, and a second call should not follow a success.
        if (publish_reached_success(page, log_path, task, evidence, screenshot_dir,
                                    {{"method", "onPublish_with_popup"}, {"attempt", attempt}}))
            return;
        if (!handled) continue;
        _step_log(log_path, task, "retry_onPublish_after_popup", "ok", "", {{"attempt", attempt}});
        try {
            // The result is dropped because the address test below decides. An exception here does
            // not end the loop either; the remaining rounds still run.
            page.evaluate(CALL_PUBLISH_COMPONENT);
        } catch (const std::exception&) {
            _check_cancelled();
        }
        _pause(page, 5000);
        if (publish_reached_success(page, log_path, task, evidence, screenshot_dir,
                                    {{"method", "onPublish_retry"}, {"attempt", attempt}}))
            return;
    }
    // Reached when three rounds passed without the success address, whether or not a pop-up was
    // confirmed in them.
    _coord_click_publish(page, log_path, task, evidence, screenshot_dir);
}

void XiaohongshuBrowserAdapter::_coord_click_publish(Page& page, const fs::path& log_path, const PublishTask& task,
                                                     Evidence& evidence, const fs::path& screenshot_dir) {
    try {
        Locator component = page.locator(PUBLISH_COMPONENT).first();
        if (component.is_visible()) {
            // An invisible component or one without a box raises no error and writes no log entry;
            // control falls through to the button press below.
            if (auto box = component.bounding_box()) {
                // Three quarters across and half way down is the centre of the right half. A box
                // at x 100, y 600, 400 wide and 40 high is clicked at (400, 620).
                page.mouse().click(box->x + 0.75 * box->width, box->y + 0.5 * box->height);
                _pause(page, 5000);
                if (publish_reached_success(page, log_path, task, evidence, screenshot_dir,
                                            {{"method", "coordinate_click_right"}}))
                    return;
                _step_log(log_path, task, "coord_click_no_redirect", "warning", "", {{"url", page.url()}});
            }
        }
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "coord_click_failed", "warning", e.what());
    }
    // Runs after a click without redirect, a component that could not be clicked, and an exception
    // alike; only success returns earlier.
    _press_publish_button(page, log_path, task, evidence, screenshot_dir);
}

void XiaohongshuBrowserAdapter::_press_publish_button(Page& page, const fs::path& log_path, const PublishTask& task,
                                                      Evidence& evidence, const fs::path& screenshot_dir) {
    // The component's own buttons, also behind a closed shadow root, and the
    // buttons of older builds, pressed with the mouse where they are. The
    // component itself is left out: a click on it does nothing.
    Selectors buttons;
    // Keeps the table's order, so the remaining selectors keep their relative priority.
    for (const auto& selector : PUBLISH_BUTTON_SELECTORS())
        if (selector != PUBLISH_COMPONENT) buttons.push_back(selector);
    try {
        Locator button = _first_working_locator(page, buttons, "final_publish_button", log_path, task,
                                                _selector_timeout_ms(5000));
        // Done before the click, while the control is still on the page; a successful click may
        // navigate away from it.
        _remember_publish_control(button);
        button.click(_selector_timeout_ms(10000));
        _pause(page, 5000);
        if (publish_reached_success(page, log_path, task, evidence, screenshot_dir, {{"method", "publish_button"}}))
            return;
        // This is the last route, so a missing redirect ends in a warning and a normal return, not
        // an exception.
        _step_log(log_path, task, "publish_button_no_redirect", "warning", "", {{"url", page.url()}});
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "publish_button_failed", "warning", e.what());
    }
}

// Detects, ticks, then confirms, in that order. True means the confirm script reported a click; no
// pop-up, no confirm button and an exception all give false, which makes the publish loop skip its
// repeat call.
bool XiaohongshuBrowserAdapter::_handle_original_declaration_popup(Page& page, const fs::path& log_path,
                                                                   const PublishTask& task) {
    _step_log(log_path, task, "handling_original_popup");
    try {
        Json found = page.evaluate(DETECT_ORIGINAL_POPUP);
        _step_log(log_path, task, "original_popup_check", "ok", "", found);
        // The object test comes first because value() throws on JSON that is not an object, such
        // as null.
        if (!found.is_object() || !found.value("found", false)) return false;
        // The reply is ignored on purpose: a box that is already ticked is left alone by the
        // script, and confirming can still succeed.
        page.evaluate(TICK_ORIGINAL_DECLARATION);
        // Lets the page react to the tick before the confirm button is looked for.
        _pause(page, 500);
        Json confirmed = page.evaluate(CONFIRM_ORIGINAL_DECLARATION);
        if (!confirmed.is_object() || !confirmed.value("success", false)) {
            _step_log(log_path, task, "declare_original_button_not_found", "warning");
            return false;
        }
        _pause(page, 1500);
        _step_log(log_path, task, "declare_original_in_popup", "ok", "", confirmed);
        // Has its own try so that a failed key press, after the declaration was confirmed, does
        // not turn the result into false.
        try {
            page.keyboard().press("Escape");
        } catch (const std::exception&) {
            _check_cancelled();
        }
        _pause(page, 500);
        return true;
    } catch (const std::exception& e) {
        _check_cancelled();
        _step_log(log_path, task, "original_popup_failed", "warning", e.what());
        return false;
    }
}

}  // namespace qc
