// The four selector forms, resolved by the injected engine.

#include "test_support.h"

using namespace pagedriver;
using namespace pagedriver_test;

namespace {

struct SelectorCase {
    const char* selector;
    int count;
    const char* first_text;  // inner text of the first match
};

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
};

class SelectorTest : public SharedBrowserTest {};

TEST_P(SelectorTest, EachFormMatchesTheExpectedElementsInDocumentOrder) {
    page().goto_url(page_url("selectors.html"));
    for (const auto& entry : kCases) {
        SCOPED_TRACE(entry.selector);
        auto locator = page().locator(entry.selector);
        EXPECT_EQ(locator.count(), entry.count);
        if (entry.count > 0 && std::string(entry.first_text).size() > 0) {
            EXPECT_EQ(locator.first().inner_text(5000), entry.first_text);
        }
    }
}

TEST_P(SelectorTest, TextFormPrefersTheSmallestElementsOverTheirAncestors) {
    page().goto_url(page_url("selectors.html"));
    auto tag = page().locator("text=Deep target").first().evaluate("el => el.tagName");
    EXPECT_EQ(tag, "SPAN");
}

TEST_P(SelectorTest, NarrowingPicksFirstLastAndNth) {
    page().goto_url(page_url("selectors.html"));
    auto buttons = page().locator(".btn");
    EXPECT_EQ(buttons.first().inner_text(), "发布");
    EXPECT_EQ(buttons.nth(1).inner_text(), "Save Draft");
    EXPECT_EQ(buttons.last().evaluate("el => el.textContent"), "Hidden publish");
    EXPECT_EQ(buttons.nth(-2).inner_text(), "Save Draft");
    EXPECT_EQ(buttons.nth(7).count(), 0);
    EXPECT_EQ(buttons.first().last().count(), 1);
    EXPECT_EQ(page().locator("#outer").locator(".inner").inner_text(), "descendant span");
    EXPECT_EQ(page().locator("#outer").locator("text=descendant").count(), 1);
}

TEST_P(SelectorTest, PageScriptsCannotDisturbTheEngine) {
    page().goto_url(page_url("hostile.html"));
    EXPECT_EQ(page().locator("button.target").count(), 1);
    EXPECT_TRUE(page().locator("button.target").is_visible());
    EXPECT_EQ(page().locator("text=Go").count(), 1);
    page().locator("button.target").click(10000);
}

TEST_P(SelectorTest, MalformedCssIsASelectorError) {
    page().goto_url(page_url("selectors.html"));
    EXPECT_THROW(page().locator("div[[").count(), SelectorError);
}

INSTANTIATE_TEST_SUITE_P(Transports, SelectorTest, testing::Values(Transport::Pipe, Transport::WebSocket),
                         transport_name);

}  // namespace
