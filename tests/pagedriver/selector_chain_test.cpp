// Selector strings split into locator chains, without a browser.

#include "pagedriver/errors.h"
#include "pagedriver/selector_chain.h"
#include "test_support.h"

using namespace pagedriver;

namespace {

// Flattens a chain into one line so that a whole parse result can be compared with a literal.
// Steps are joined by " | ", and entering a frame or shadow root prints a fixed mark in place of a
// selector.
std::string steps_text(const std::vector<Locator::Step>& steps) {
    std::string text;
    for (const auto& step : steps) {
        if (!text.empty()) text += " | ";
        text += step.kind == Locator::StepKind::EnterFrame        ? "<frame>"
                : step.kind == Locator::StepKind::EnterShadowRoot ? "<shadow>"
                                                                  : step.selector;
        // Tests whether an index is present, not its value, so index 0 is printed too. In the
        // expected texts "iframe#0" is therefore an index, while "iframe#a" is an id from the
        // selector.
        if (step.nth) text += "#" + std::to_string(*step.nth);
    }
    return text;
}

TEST(SelectorChain, SplitsAtTopLevelChainMarksOnly) {
    struct Case {
        const char* selector;
        const char* steps;
    };
    // Marks inside quotes, brackets or parentheses do not split. An nth part makes no step of its
    // own but sets the index of the step before it; as a step holds one index, a second nth gets a
    // :scope-self step: "li >> nth=0 >> nth=-1" becomes "li#0 | :scope-self#-1".
    for (const Case& c : {
             Case{"button.primary", "button.primary"},
             Case{"div > span", "div > span"},
             Case{"form >> button", "form | button"},
             Case{"text=\"a >> b\"", "text=\"a >> b\""},
             Case{"[data-x='>>'] >> b", "[data-x='>>'] | b"},
             Case{"li:has-text('x >> y')", "li:has-text('x >> y')"},
             Case{"li >> nth=1", "li#1"},
             Case{"li >> nth=0 >> nth=-1", "li#0 | :scope-self#-1"},
             Case{"iframe#a >> control=enter-frame >> input", "iframe#a | <frame> | input"},
             Case{"iframe >> nth=0 >> control=enter-frame >> iframe >> control=enter-frame >> b",
                  "iframe#0 | <frame> | iframe | <frame> | b"},
             Case{"xhs-publish-btn >> control=enter-shadow-root >> button", "xhs-publish-btn | <shadow> | button"},
         }) {
        EXPECT_EQ(steps_text(parse_selector_chain(c.selector)), c.steps) << c.selector;
    }
}

TEST(SelectorChain, RefusesChainsThatNameNothingToEnter) {
    // The refused chains have an empty part at the start, end or middle, an enter step with no
    // element step directly before it, or an nth that has no number or nothing to narrow.
    for (const char* selector : {">> a", "a >>", "a >> >> b", "control=enter-frame >> a",
                                 "a >> control=enter-frame >> control=enter-shadow-root >> b", "a >> nth=x",
                                 "nth=1", "a >> nth="}) {
        EXPECT_THROW(parse_selector_chain(selector), SelectorError) << selector;
    }
}

TEST(SelectorChain, AppendingJoinsAFrameLocatorToItsInnerSelector) {
    // A chain may end with an enter step, which is what lets a frame locator exist before its
    // inner selector is known.
    auto steps = parse_selector_chain("iframe >> control=enter-frame");
    // Appending changes steps in place, and the index belongs to "input", the step just before it,
    // not to the frame.
    append_selector_chain(steps, "input >> nth=0");
    EXPECT_EQ(steps_text(steps), "iframe | <frame> | input#0");
}

}  // namespace
