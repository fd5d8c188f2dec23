#pragma once
// A lazy reference to the elements a selector matches.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pagedriver/geometry.h"
#include "pagedriver/wait_state.h"

namespace pagedriver {

class Page;

// Selector forms understood:
//   CSS: anything the browser's own CSS understands (type selectors, custom
//        elements, ids, classes, attributes, combinators, "a, b", :is(), ...);
//   text=some text      smallest elements whose text contains the text,
//                       case-insensitive, white space collapsed
//                       (text="exact text" for the whole text);
//   css:has-text('t')   elements matching css whose text (with descendants)
//                       contains t, compared the same way;
//   css:visible         elements matching css that are rendered and visible.
// Every form searches open shadow roots at any depth. The engine runs in an
// isolated world, so page scripts cannot disturb it.
//
// Chains: "a >> b" looks for b inside the matches of a, as locator("a")
// .locator("b") does; "a >> nth=0" narrows a to its first match. Two control
// parts enter a new document or tree, each after the selector of the element
// to enter (several matches are a strict-mode error for single-element
// operations, and the first match for count()):
//   iframe-selector >> control=enter-frame >> inner
//       inner is looked up in the document of that <iframe>: same-origin and
//       out-of-process (cross-origin) frames alike, at any nesting; a frame
//       that mounts late, or whose document is replaced, is waited for like
//       an element;
//   host-selector >> control=enter-shadow-root >> inner
//       inner is looked up in the host's shadow root, also a closed one,
//       which page scripts and plain selectors cannot reach (the DevTools
//       DOM domain can). Actions there press the real mouse at the element.
// Example: "iframe[src*='post/create'] >> control=enter-frame >> input[type='file']".
// Immediate answers (count, is_visible, bounding_box) treat a frame or host
// that is not there as no match; actions and waits wait for it.
//
// A locator resolves again at every call. Single-element operations are
// strict: on a locator not narrowed with first(), last() or nth() they throw
// StrictModeError when more than one element matches. Operations with a
// time-out wait for a match (and, for actions, for the element to be ready)
// and throw TimeoutError naming the selector and the time-out.
class Locator {
public:
    Locator first() const;
    Locator last() const;
    Locator nth(int index) const;  // negative counts from the end
    // Elements matching selector inside this locator's matches.
    Locator locator(const std::string& selector) const;

    // Number of matching elements now.
    int count() const;

    // Waits until the (first) match reaches state.
    void wait_for(WaitState state = WaitState::Visible, int timeout_ms = kDefaultTimeoutMs) const;

    // Answers at once from the current state: false when nothing matches.
    bool is_visible() const;

    // Scrolls into view, waits until visible, stable and enabled and until
    // the element is the one hit at its centre, then clicks there.
    void click(int timeout_ms = kDefaultTimeoutMs) const;

    // Focuses, selects everything and inserts text (input, textarea,
    // contenteditable). An empty text clears the field.
    void fill(const std::string& text, int timeout_ms = kDefaultTimeoutMs) const;
    // Focuses and presses a key or chord (see Keyboard).
    void press(const std::string& key_or_chord, int timeout_ms = kDefaultTimeoutMs) const;
    // Focuses and types text key by key with delay_ms between characters.
    void type(const std::string& text, int delay_ms = 0, int timeout_ms = kDefaultTimeoutMs) const;

    // Value of an input, textarea or select.
    std::string input_value(int timeout_ms = kDefaultTimeoutMs) const;
    // Rendered text (innerText).
    std::string inner_text(int timeout_ms = kDefaultTimeoutMs) const;
    // Rendered text followed by the rendered text of the open shadow roots
    // inside the element, which innerText leaves out although the user sees
    // their content: the text of a page as a person reads it.
    std::string inner_text_with_shadow_roots(int timeout_ms = kDefaultTimeoutMs) const;

    // Calls the function script(element, arg) in the page's own world and
    // returns its JSON value.
    nlohmann::json evaluate(const std::string& script, const nlohmann::json& arg = nullptr,
                            int timeout_ms = kDefaultTimeoutMs) const;

    // Sets the files of an <input type=file> and fires input/change.
    void set_input_files(const std::vector<std::filesystem::path>& paths,
                         int timeout_ms = kDefaultTimeoutMs) const;
    void set_input_files(const std::filesystem::path& path, int timeout_ms = kDefaultTimeoutMs) const;

    void scroll_into_view_if_needed(int timeout_ms = kDefaultTimeoutMs) const;

    // Box in the page's viewport coordinates (also for an element inside
    // frames); nothing when no element matches or it is not rendered. Does
    // not wait.
    std::optional<BoundingBox> bounding_box() const;

    // Writes a PNG of the element's box (scrolled into view first; folders
    // are created).
    void screenshot(const std::filesystem::path& path, int timeout_ms = kDefaultTimeoutMs) const;

    Page& page() const;

    // The chain of selectors, for messages: "a >> b >> nth=0".
    std::string description() const;

    enum class StepKind { Query, EnterFrame, EnterShadowRoot };
    struct Step {
        std::string selector;
        std::optional<int> nth;  // 0 first, -1 last, ...
        StepKind kind = StepKind::Query;
    };

private:
    friend class Page;
    Locator(Page& page, std::vector<Step> steps);
    bool narrowed() const;

    Page* page_;
    std::vector<Step> steps_;
};

}  // namespace pagedriver
