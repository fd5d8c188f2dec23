// Locator actions: strictness, visibility, waiting, typing, files.

#include <fstream>

#include "test_support.h"

using namespace pagedriver;
using namespace pagedriver_test;

namespace {

// Each test begins with open(), which loads a new document, so the clicks read later are those of
// that test alone even though the browser is shared.
class LocatorTest : public SharedBrowserTest {
protected:
    void open(const std::string& name) { page().goto_url(page_url(name)); }
    nlohmann::json clicks() { return page().evaluate("window.clicks"); }
};

TEST_P(LocatorTest, ClickOnSeveralMatchesIsAStrictModeErrorNamingTheSelector) {
    open("actions.html");
    try {
        // Two elements match, and click must refuse instead of picking one. The empty click list
        // checked below shows that neither was pressed before the refusal.
        page().locator(".twin").click(5000);
        FAIL() << "expected a strict mode error";
    } catch (const StrictModeError& error) {
        EXPECT_EQ(error.kind(), "StrictModeError");
        EXPECT_NE(std::string(error.what()).find(".twin"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("2 elements"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(clicks().empty());
    // last() and first() narrow the same selector to one element, which satisfies strictness.
    // Clicking in reverse order shows in the list as twin2 before twin1.
    page().locator(".twin").last().click();
    page().locator(".twin").first().click();
    page().locator("#one").click();
    EXPECT_EQ(clicks(), nlohmann::json::array({"twin2", "twin1", "one"}));
}

TEST_P(LocatorTest, HiddenElementsAreNotVisibleAndClicksOnThemTimeOut) {
    open("selectors.html");
    auto hidden = page().locator("button:has-text('Hidden')");
    // count() includes hidden matches, so the element is known to exist and the false from
    // is_visible() is about visibility. For #absent, is_visible() also answers false instead of
    // throwing or waiting.
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_FALSE(hidden.is_visible());
    EXPECT_FALSE(page().locator("#invisible").is_visible());
    EXPECT_FALSE(page().locator("#absent").is_visible());
    EXPECT_TRUE(page().locator("#custom").is_visible());
    EXPECT_FALSE(hidden.bounding_box().has_value());
    try {
        hidden.click(800);
        FAIL() << "expected a time-out";
    } catch (const TimeoutError& error) {
        std::string text = error.what();
        EXPECT_NE(text.find("button:has-text('Hidden')"), std::string::npos) << text;
        EXPECT_NE(text.find("800ms"), std::string::npos) << text;
        EXPECT_NE(text.find("visible"), std::string::npos) << text;
    }
    // Attached needs only presence in the document, so it succeeds on the hidden button, while
    // Visible on the same element runs out its 500 ms.
    hidden.wait_for(WaitState::Attached, 2000);
    EXPECT_THROW(hidden.wait_for(WaitState::Visible, 500), TimeoutError);
}

TEST_P(LocatorTest, ClickWaitsForALateElementAndForACoveringLayerToGo) {
    open("late.html?delay=1500");
    page().locator("#covered").click(20000);
    EXPECT_EQ(page().title(), "clicked");
    page().locator("#late").click(20000);
    // The comparison with true turns a flag that was never set into false, so evaluate returns a
    // boolean in both cases.
    EXPECT_EQ(page().evaluate("window.lateClicked === true"), true);
}

TEST_P(LocatorTest, ClickOnACoveredElementTimesOutSayingWhatCoversIt) {
    open("late.html?delay=100&keep-overlay");
    try {
        page().locator("#covered").click(1000);
        FAIL() << "expected a time-out";
    } catch (const TimeoutError& error) {
        EXPECT_NE(std::string(error.what()).find("overlay"), std::string::npos) << error.what();
    }
    // A click that reaches #covered changes the title to clicked, as the test before shows. The
    // unchanged title means the click was not delivered to it through the overlay.
    EXPECT_EQ(page().title(), "Late");
}

TEST_P(LocatorTest, FillReplacesTheValueOfInputsTextareasAndContentEditables) {
    open("actions.html");
    for (const char* selector : {"#name", "#notes"}) {
        SCOPED_TRACE(selector);
        auto field = page().locator(selector);
        // The second fill must leave only its own text, which would fail if fill appended. Filling
        // with an empty string clears the field.
        field.fill("first value");
        field.fill("标题 second");
        EXPECT_EQ(field.input_value(), "标题 second");
        field.fill("");
        EXPECT_EQ(field.input_value(), "");
    }
    // An editable element has no value property, so its content is read with inner_text() instead
    // of input_value().
    auto editor = page().locator("#editor");
    editor.fill("old text");
    editor.fill("新的描述 #tag");
    EXPECT_EQ(editor.inner_text(), "新的描述 #tag");
}

TEST_P(LocatorTest, FillRefusesElementsThatTakeNoText) {
    open("actions.html");
    EXPECT_THROW(page().locator("#check").fill("x", 2000), ElementError);
    EXPECT_THROW(page().locator("#one").fill("x", 2000), ElementError);
    EXPECT_THROW(page().locator("#one").input_value(2000), ElementError);
    // The first three calls meet elements of the wrong kind, which waiting cannot change, so they
    // give ElementError. A disabled field may still become enabled, so fill waits for that and
    // ends in a time-out.
    EXPECT_THROW(page().locator("#disabled").fill("x", 600), TimeoutError);
}

TEST_P(LocatorTest, TypeSendsKeysWithDelayIntoInputsAndContentEditables) {
    open("actions.html");
    page().locator("#name").type("Hi 1!", 30);
    EXPECT_EQ(page().locator("#name").input_value(), "Hi 1!");
    auto keys = page().evaluate("window.keys");
    // Five characters give five entries. The capital H arrives as one key, with no separate entry
    // for Shift.
    EXPECT_EQ(keys, nlohmann::json::array({"H", "i", " ", "1", "!"}));
    page().locator("#editor").type("#话题 ok", 20);
    EXPECT_EQ(page().locator("#editor").inner_text(), "#话题 ok");
    // Two presses remove the k and then the o, leaving the hash, the two characters and the space.
    page().locator("#editor").press("Backspace");
    page().locator("#editor").press("Backspace");
    // A trailing space in an editable element is kept as a no-break space.
    EXPECT_EQ(page().locator("#editor").evaluate("el => el.textContent.replace(/\\u00a0/g, ' ')"), "#话题 ");
    page().locator("#name").press("Control+A");
    page().locator("#name").press("Delete");
    EXPECT_EQ(page().locator("#name").input_value(), "");
}

TEST_P(LocatorTest, SetInputFilesGivesTheFilesToAFileInput) {
    open("actions.html");
    auto folder = fresh_folder("upload");
    std::ofstream(folder / "clip.mp4") << "not really a video";
    std::ofstream(folder / "cover.png") << "png";
    // The size 18 expected below is the length of the text written to clip.mp4, so the page sees
    // the real file and not just its name.
    page().locator("#upload").set_input_files(folder / "clip.mp4");
    EXPECT_EQ(page().evaluate("() => [...document.getElementById('upload').files].map(f => f.name + ':' + f.size)"),
              nlohmann::json::array({"clip.mp4:18"}));
    // The new list replaces the earlier choice: the input then holds 2 files, not 3.
    page().locator("[type='file']").set_input_files({folder / "clip.mp4", folder / "cover.png"});
    EXPECT_EQ(page().evaluate("document.getElementById('upload').files.length"), 2);
    EXPECT_THROW(page().locator("#name").set_input_files(folder / "clip.mp4", 2000), ElementError);
    EXPECT_THROW(page().locator("#upload").set_input_files(folder / "missing.mp4"), Error);
}

TEST_P(LocatorTest, EvaluateRunsInThePageWorldWithTheElementAndAnArgument) {
    open("actions.html");
    // The element is passed first and the extra argument second. pageSecret is set by the page's
    // own script, so reading it shows that the function runs in the same world as that script.
    auto result = page().locator("#one").evaluate("(el, suffix) => el.id + ':' + window.pageSecret + suffix", "!");
    EXPECT_EQ(result, "one:from the page world!");
    EXPECT_THROW(page().locator("#absent").evaluate("el => el.id", nullptr, 500), TimeoutError);
}

TEST_P(LocatorTest, ScrollIntoViewBringsAFarElementIntoTheViewport) {
    open("actions.html");
    auto far = page().locator("#far");
    // The ASSERT guards the dereference on the next line. That line then confirms that the element
    // starts below the 1080 pixel viewport, since otherwise the scroll would have nothing to
    // prove.
    ASSERT_TRUE(far.bounding_box().has_value());
    EXPECT_GT(far.bounding_box()->y, 1080);
    far.scroll_into_view_if_needed();
    auto box = far.bounding_box();
    ASSERT_TRUE(box.has_value());
    // Box positions are relative to the viewport, so after scrolling the whole height must lie
    // between 0 and 1080.
    EXPECT_GE(box->y, 0);
    EXPECT_LT(box->y + box->height, 1080);
    // Addresses are compared to show that the locator refers to the same Page object, not a copy.
    EXPECT_EQ(&far.page(), &page());
}

TEST_P(LocatorTest, ClickScrollsAFarButtonIntoViewFirst) {
    open("actions.html");
    // The button is added inside #far, which starts below the viewport, and no scroll is
    // requested, so the click has to bring it into view itself.
    page().evaluate("() => { const b = document.createElement('button'); b.id = 'bottom';"
                    " b.onclick = () => window.clicks.push('bottom'); document.getElementById('far').appendChild(b); }");
    page().locator("#bottom").click();
    EXPECT_EQ(clicks(), nlohmann::json::array({"bottom"}));
}

INSTANTIATE_TEST_SUITE_P(Transports, LocatorTest, testing::Values(Transport::Pipe, Transport::WebSocket),
                         transport_name);

}  // namespace
