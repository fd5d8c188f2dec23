/*
 * Holds JavaScript functions as string constants for evaluation inside a page. Two of them work on
 * an element handed in by the caller, the others on the whole document. The clicking scripts stop
 * at the first element they accept and return an object that says whether a click was made, so a
 * miss comes back as a value and not as an exception.
 */
#include "adapters/page_scripts.h"

namespace qc::page_scripts {

// Scrolls to 0 while the document has no body, where reading scrollHeight would throw.
const char* const SCROLL_TO_BOTTOM = R"JS(() => {
  window.scrollTo(0, document.body ? document.body.scrollHeight : 0);
  return true;
})JS";

// Assigning `value` from script fires no events, so input and change are dispatched by hand for
// page code that listens to them. An element without that property, such as an editable div, is
// focused before its text is replaced.
const char* const SET_ELEMENT_VALUE = R"JS((element, value) => {
  if ('value' in element) {
    element.value = value;
    element.dispatchEvent(new Event('input', { bubbles: true }));
    element.dispatchEvent(new Event('change', { bubbles: true }));
    return true;
  }
  element.focus();
  element.textContent = value;
  element.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: value }));
  element.dispatchEvent(new Event('change', { bubbles: true }));
  return true;
})JS";

// An <input> has empty textContent and innerText, so the loop falls through to its value.
const char* const ELEMENT_TEXT = R"JS((element) => {
  for (const candidate of [element.textContent, element.innerText, element.value]) {
    if (candidate !== undefined && candidate !== null && String(candidate) !== '') return String(candidate);
  }
  return '';
})JS";

// The passes run from broad to narrow and the first hit ends the script. The "AI" test is
// case-sensitive and matches anywhere in the text; the second pass adds elements with
// role="option" that are not a div, but asks for the exact label.
const char* const CLICK_AI_DECLARATION_OPTION = R"JS(() => {
  const text = (element) => element.textContent || '';
  for (const option of document.querySelectorAll('div[role="option"], li, div[class*="option"]')) {
    if (text(option).includes('AI')) { option.click(); return { success: true, method: 'click_option' }; }
  }
  for (const element of document.querySelectorAll('*')) {
    const isOption = element.tagName === 'LI' || element.getAttribute('role') === 'option';
    if (isOption && text(element).trim() === '含AI生成内容') {
      element.click();
      return { success: true, method: 'click_ai_option' };
    }
  }
  const containers = ['div[data-title="创作声明"]', '.copyright-select', '[class*="copyright"]', '[class*="creator"]'];
  for (const selector of containers) {
    const container = document.querySelector(selector);
    if (!container) continue;
    for (const option of container.querySelectorAll('li, div[role="option"]')) {
      if (text(option).includes('AI')) { option.click(); return { success: true, method: 'container_click' }; }
    }
  }
  return { success: false };
})JS";

// Reports its result as `clicked`, not as `success` like the other clicking scripts.
const char* const OPEN_DECLARATION_CONTROL = R"JS(() => {
  for (const element of document.querySelectorAll('*')) {
    if (element.tagName === 'OPTION' || !(element.textContent || '').includes('创作声明')) continue;
    let ancestor = element.parentElement;
    for (let level = 0; level < 3 && ancestor; ++level, ancestor = ancestor.parentElement) {
      const control = ancestor.querySelector('select, input[type="radio"]');
      if (control) { control.click(); return { clicked: true }; }
    }
  }
  return { clicked: false };
})JS";

// offsetParent is null for elements that are not displayed, so hidden copies of the label are
// passed over. Parents come before children in the search: a wrapper holding nothing but the label
// is clicked before the button inside it, and `tag` tells which one it was.
const char* const CLICK_EXACT_PUBLISH_TEXT = R"JS(() => {
  for (const element of document.querySelectorAll('*')) {
    const label = (element.textContent || '').trim();
    if ((label === '发布' || label === '立即发布') && element.offsetParent !== null) {
      element.click();
      return { success: true, text: label, tag: element.tagName };
    }
  }
  return { success: false };
})JS";

// Also takes longer labels such as "发布视频", which the exact script passes over; `text` returns the
// whole trimmed label that matched.
const char* const CLICK_LOOSE_PUBLISH_TEXT = R"JS(() => {
  for (const element of document.querySelectorAll('*')) {
    const label = (element.textContent || '').trim();
    if (label.includes('发布') && element.offsetParent !== null) {
      element.click();
      return { success: true, text: label, tag: element.tagName };
    }
  }
  return { success: false };
})JS";

}  // namespace qc::page_scripts
