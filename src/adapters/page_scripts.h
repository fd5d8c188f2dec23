#pragma once
// Page scripts the browser adapters run inside the platforms' pages. Each is
// a JavaScript function; element scripts take the element (and one argument).

namespace qc::page_scripts {

// Scrolls the window to the full height of the document body.
extern const char* const SCROLL_TO_BOTTOM;

// (element, value): sets `value` and fires bubbling input and change events;
// for elements without a value property replaces the text content instead.
extern const char* const SET_ELEMENT_VALUE;

// (element): its text content, inner text or value, the first non-empty one.
extern const char* const ELEMENT_TEXT;

// Clicks the AI-generated-content declaration option; returns
// {success, method} with method "click_option", "click_ai_option" or
// "container_click", or {success: false}.
extern const char* const CLICK_AI_DECLARATION_OPTION;

// Opens the control next to the "创作声明" label: clicks the first select or
// radio input within three ancestors of an element whose text holds the label.
extern const char* const OPEN_DECLARATION_CONTROL;

// Clicks the first rendered element whose trimmed text is exactly "发布" or
// "立即发布"; returns {success, text, tag}.
extern const char* const CLICK_EXACT_PUBLISH_TEXT;

// Clicks the first rendered element whose trimmed text contains "发布";
// returns {success, text, tag}.
extern const char* const CLICK_LOOSE_PUBLISH_TEXT;

}  // namespace qc::page_scripts
