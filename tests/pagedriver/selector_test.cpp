// The four selector forms, resolved by the injected engine.

#include "test_support.h"

using namespace pagedriver;
using namespace pagedriver_test;

namespace {

// One row of a table: the exact number of matches and the text of the first. An empty first_text
// means that the text is not checked, not that it must be empty.
struct SelectorCase {
    const char* selector;
    int count;
    const char* first_text;  // inner text of the first match
};

// The text forms ignore case and accept part of a text, even one that runs across child elements.
// Matches come in document order, not in the order of a selector list: "#nope, .inner,
// xhs-publish-btn" gives 2 matches, and the first is the custom element although .inner is named
// before it.
const SelectorCase kCases[] = {
    {"xhs-publish-btn", 1, "Custom publish"},
    {".tiptap.ProseMirror", 1, "editor"},
    {".tiptap", 2, "editor"},
    {"#outer", 1, "descendant span"},
    {"[contenteditable]", 1, "editor"},
    {"[type='file']", 1, ""},
    {"[placeholder*='标题']", 1, ""},
    {"[class^='upload-content']", 1, "upload area"},
    {"section .inner", 1, "descendant span"},
    {"#lbl + input", 1, ""},
    {"#nope, .inner, xhs-publish-btn", 2, "Custom publish"},
    {"text=bold TEXT", 1, "bold text"},
    {"text=save draft", 1, "Save Draft"},
    {"text=deep target", 1, "Deep target text"},
    {"text=plain bold", 1, "Plain bold text words"},
    {"button:has-text('发布')", 1, "发布"},
    {"button:has-text('publish')", 1, ""},
    {"button:has-text(\"SAVE draft\")", 1, "Save Draft"},
    {".btn", 3, "发布"},
    {".btn:visible", 2, "发布"},
    {"div:visible:has-text('only')", 1, "only tiptap"},
    {"#invisible:visible", 0, ""},
    {"div:has-text('nothing like this')", 0, ""},
    // The engine's pseudo-classes on any compound, not only the last.
    {"section:has-text('descendant') .inner", 1, "descendant span"},
    {"body > div:has-text('deep') span", 1, "Deep target text"},
    {"#nested:has-text('deep') > span", 0, ""},
    {".btn:visible:has-text('draft'), section:has-text('span') > span", 2, "descendant span"},
};

// Whatever the browser's CSS understands works, not a chosen subset.
const SelectorCase kCssCases[] = {
    {"#list li:not(.a)", 2, "two"},
    {"#list li:nth-child(2n+1)", 2, "one"},
    {"#list>li:last-child", 1, "four"},
    {"li.a ~ li", 3, "two"},
    {"input:checked", 1, ""},
    {"[data-tags~='y']", 1, "two"},
    {"[lang|='zh']", 1, "three"},
    {"[data-kind='primary' i]", 1, "link"},
    {"[data-kind='primary']", 0, ""},
    {":is(li.b, a[href])", 2, "two"},
    {":where(#list) > li:has(+ li.a)", 1, "two"},
};

// Open shadow roots are searched at any depth, and descendant and child
// combinators cross from a shadow tree to its host; closed roots stay shut.
const SelectorCase kShadowCases[] = {
    {".title", 1, ""},
    {"upload-form input.title", 1, ""},
    {"app-shell > upload-form", 1, ""},
    {"body .ql-editor", 1, ""},
    {"app-shell form > .actions > .submit", 1, "立即投稿"},
    {"h1 + upload-form", 1, ""},
    {"text=立即投稿", 1, "立即投稿"},
    {"button:has-text('立即投稿')", 1, "立即投稿"},
    {"upload-form:has-text('立即投稿')", 1, ""},
    {"button:visible", 2, "立即投稿"},
    {"p, .submit, h1", 3, "Shell"},  // a host's shadow tree stands in its place
    {".secret", 0, ""},
    {"text=kept behind", 0, ""},
    {"closed-box button", 0, ""},
};

class SelectorTest : public SharedBrowserTest {
protected:
    // Taking the array by reference keeps its length in the type, so one function serves tables of
    // different sizes and a new row needs no count changed.
    template <size_t N>
    void expect_cases(const std::string& page_name, const SelectorCase (&cases)[N]) {
        // The page is loaded once for the whole table. Rows only count and read, so none can
        // influence the next.
        page().goto_url(page_url(page_name));
        for (const auto& entry : cases) {
            // Adds page and selector to any failure message below, which would otherwise not tell
            // which row failed.
            SCOPED_TRACE(page_name + ": " + entry.selector);
            auto locator = page().locator(entry.selector);
            EXPECT_EQ(locator.count(), entry.count);
            // With no match expected there is no first element, and inner_text() would have
            // nothing to read.
            if (entry.count > 0 && std::string(entry.first_text).size() > 0) {
                EXPECT_EQ(locator.first().inner_text(5000), entry.first_text);
            }
        }
    }
};

TEST_P(SelectorTest, EachFormMatchesTheExpectedElementsInDocumentOrder) { expect_cases("selectors.html", kCases); }

TEST_P(SelectorTest, CssFormsBeyondTypesClassesAndAttributesWork) { expect_cases("css.html", kCssCases); }

// The rows that expect 0 matter as much as the others: they show that content behind a closed root
// stays out of reach for CSS and text selectors alike.
TEST_P(SelectorTest, SelectorsPierceOpenShadowRootsOnly) { expect_cases("shadow.html", kShadowCases); }

// Every ancestor of the matching element contains the text as well, up to the body. The first
// match must still be the inner span; tagName gives it in capitals for an HTML document.
TEST_P(SelectorTest, TextFormPrefersTheSmallestElementsOverTheirAncestors) {
    page().goto_url(page_url("selectors.html"));
    auto tag = page().locator("text=Deep target").first().evaluate("el => el.tagName");
    EXPECT_EQ(tag, "SPAN");
}

TEST_P(SelectorTest, NarrowingPicksFirstLastAndNth) {
    page().goto_url(page_url("selectors.html"));
    // The page has three such buttons: 发布, Save Draft and Hidden publish, at indexes 0, 1 and 2.
    auto buttons = page().locator(".btn");
    EXPECT_EQ(buttons.first().inner_text(), "发布");
    EXPECT_EQ(buttons.nth(1).inner_text(), "Save Draft");
    // textContent is read here because it does not depend on whether the button is rendered.
    EXPECT_EQ(buttons.last().evaluate("el => el.textContent"), "Hidden publish");
    // Negative indexes count from the end: -2 of three buttons is index 1, the same one as nth(1).
    EXPECT_EQ(buttons.nth(-2).inner_text(), "Save Draft");
    // An index past the end is no error; the locator just matches nothing.
    EXPECT_EQ(buttons.nth(7).count(), 0);
    // Narrowing applies to what is already narrowed: the last of a single element is that element,
    // not the last button on the page.
    EXPECT_EQ(buttons.first().last().count(), 1);
    // A locator made from another one searches only below its matches, and CSS and text forms can
    // be mixed along the way.
    EXPECT_EQ(page().locator("#outer").locator(".inner").inner_text(), "descendant span");
    EXPECT_EQ(page().locator("#outer").locator("text=descendant").count(), 1);
}

TEST_P(SelectorTest, PageScriptsCannotDisturbTheEngine) {
    page().goto_url(page_url("hostile.html"));
    EXPECT_EQ(page().locator("button.target").count(), 1);
    EXPECT_TRUE(page().locator("button.target").is_visible());
    EXPECT_EQ(page().locator("text=Go").count(), 1);
    // No check follows because click() throws if it cannot finish within its 10 seconds.
    page().locator("button.target").click(10000);
}

TEST_P(SelectorTest, MalformedCssIsASelectorErrorNamingTheSelector) {
    page().goto_url(page_url("selectors.html"));
    // In the last selector the first part is valid and only the second, "> b", is broken. The
    // message still has to hold the whole chain as it was written.
    for (const char* selector : {"div[[", "button:has-text(", "li:nth-child(x)", "a >> > b"}) {
        SCOPED_TRACE(selector);
        try {
            page().locator(selector).count();
            // Unlike FAIL(), ADD_FAILURE() does not return, so the remaining selectors are still
            // tried.
            ADD_FAILURE() << "expected a selector error";
        } catch (const SelectorError& error) {
            EXPECT_NE(std::string(error.what()).find(selector), std::string::npos) << error.what();
        }
    }
    // An action that waits for its element must report a broken selector as such, not as a
    // time-out after 1000 ms.
    EXPECT_THROW(page().locator("div[[").click(1000), SelectorError);
}

INSTANTIATE_TEST_SUITE_P(Transports, SelectorTest, testing::Values(Transport::Pipe, Transport::WebSocket),
                         transport_name);

}  // namespace
