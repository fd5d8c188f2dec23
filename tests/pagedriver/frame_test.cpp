// Locators that enter iframes (same-origin, out-of-process, late, replaced)
// and closed shadow roots, over both transports.

#include <fstream>

#include "pagedriver/page_session.h"
#include "test_support.h"

using namespace pagedriver;
using namespace pagedriver_test;

namespace {

// Width and height from a PNG file's header.
std::pair<int, int> png_size(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // Zero-filled, so a missing or short file reads as size 0 by 0 instead of as random values.
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    // PNG stores the width at byte 16 and the height at byte 20, highest byte first: the bytes 0,
    // 0, 0, 120 give 120.
    auto word = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
    return {word(16), word(20)};
}

// Returns the kind and text of the error so that a test can search for parts of both. If nothing
// is thrown, "no error" makes those searches fail with a readable text; exceptions of other types
// pass through.
std::string message_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.kind() + ": " + error.what();
    }
    return "no error";
}

class FrameTest : public SharedBrowserTest {
protected:
    void SetUp() override {
        SharedBrowserTest::SetUp();
        // The browser is shared, so each test loads the page again to start with fresh frames and
        // an uncovered state of its own.
        page().goto_url(page_url("frames.html"));
        video_ = fresh_folder("frame-files") / "clip.mp4";
        // The content is irrelevant, since the form reports only the file's name.
        std::ofstream(video_) << "not really a video";
    }
    // A locator inside the frame that frame_selector names.
    Locator in_frame(const std::string& frame_selector, const std::string& inner) {
        return page().locator(frame_selector + " >> control=enter-frame >> " + inner);
    }
    // Chooses the file, fills the title and saves: the frame's form reports
    // what it received.
    std::string use_form(const std::string& frame_selector, const std::string& title) {
        // The long timeouts let the first steps wait for a frame that mounts or fills late. End
        // puts the caret behind the filled title, so the typed "!" is appended: "迟到" ends as
        // "saved 迟到! with clip.mp4".
        in_frame(frame_selector, "upload-form .video").set_input_files(video_, 15000);
        in_frame(frame_selector, "upload-form .title").fill(title, 15000);
        in_frame(frame_selector, ".title").press("End");
        in_frame(frame_selector, ".title").type("!", 5);
        in_frame(frame_selector, "upload-form button.save").click(15000);
        return in_frame(frame_selector, "upload-form .status").inner_text(5000);
    }
    std::filesystem::path video_;
};

TEST_P(FrameTest, FormsInSameOriginAndCrossOriginFramesAreFilledAndSubmitted) {
    // An element lies over the #cross frame until this button is clicked, and clicks into the
    // frame would time out.
    page().locator("#dismiss").click();
    struct Case {
        const char* frame;
        const char* host;
    };
    for (const Case& c : {Case{"#same", "127.0.0.1"}, Case{"iframe#cross", "frames.test"}}) {
        SCOPED_TRACE(c.frame);
        // The first character of the selector picks the expected word: "#same" gives "same", while
        // "iframe#cross" starts with an "i" and gives "cross".
        EXPECT_EQ(in_frame(c.frame, ".where").inner_text(10000),
                  std::string("frame ") + (c.frame[0] == '#' ? "same" : "cross") + " at " + c.host);
        EXPECT_EQ(use_form(c.frame, std::string("标题 ") + c.host), std::string("saved 标题 ") + c.host + "! with clip.mp4");
        EXPECT_EQ(in_frame(c.frame, ".title").input_value(), std::string("标题 ") + c.host + "!");
        // The script runs in the frame's own document, so it sees the frame's host and not that of
        // the page.
        EXPECT_EQ(in_frame(c.frame, "upload-form").evaluate("form => location.hostname"), c.host);
    }
}

TEST_P(FrameTest, CrossOriginFramesRunInProcessesOfTheirOwn) {
    // Two frames end on the other site: #cross at once, #replaced once its
    // first (same-origin) document is replaced; the late one stays here.
    in_frame("#cross", ".where").wait_for(WaitState::Visible, 10000);
    // All frames must have reached their final document before they are counted, or #replaced
    // might still be on its same-origin one and the count would be 1.
    in_frame("#replaced", "text=frame second at frames.test").wait_for(WaitState::Visible, 15000);
    in_frame("#late", "text=frame late").wait_for(WaitState::Visible, 15000);
    EXPECT_EQ(page().session().out_of_process_frames().size(), 2u);
    // The page's own session does not hold that frame's document.
    EXPECT_EQ(page().locator("iframe#cross").evaluate("frame => frame.contentDocument"), nullptr);
}

TEST_P(FrameTest, ClickIntoACoveredFrameWaitsAndNamesWhatCoversIt) {
    auto save = in_frame("#cross", "upload-form button.save");
    // A covered button still counts as visible, so this wait succeeds and only the click is held
    // up.
    save.wait_for(WaitState::Visible, 10000);
    std::string error = message_of([&] { save.click(1500); });
    EXPECT_NE(error.find("TimeoutError"), std::string::npos) << error;
    EXPECT_NE(error.find("veil"), std::string::npos) << error;
    // An empty status shows that the timed-out click did not reach the button. After the cover is
    // gone, the form answers "no file", as none was chosen.
    EXPECT_EQ(in_frame("#cross", "upload-form .status").inner_text(), "");
    page().locator("#dismiss").click();
    save.click(5000);
    EXPECT_NE(in_frame("#cross", "upload-form .status").inner_text().find("no file"), std::string::npos);
}

TEST_P(FrameTest, AFrameThatMountsLateAndFillsLateIsWaitedFor) {
    auto form = in_frame("#late", "upload-form");
    // Counting and visibility checks answer at once and do not wait for the frame, so they show
    // that it is not there yet. The actions in use_form then do the waiting.
    EXPECT_EQ(form.count(), 0);
    EXPECT_FALSE(form.is_visible());
    EXPECT_EQ(use_form("#late", "迟到"), "saved 迟到! with clip.mp4");
}

TEST_P(FrameTest, AFrameWhoseDocumentIsReplacedIsFollowedToTheNewOne) {
    // The first document is same-origin; the one replacing it comes from
    // another site, so the frame moves to a process of its own.
    in_frame("#replaced", "text=frame second at frames.test").wait_for(WaitState::Visible, 15000);
    // The form is used only after the second document has appeared; input to the first one would
    // be lost with it.
    EXPECT_EQ(use_form("#replaced", "第二"), "saved 第二! with clip.mp4");
}

TEST_P(FrameTest, AButtonInAClosedShadowRootIsPressedWithTheMouse) {
    // Plain selectors do not see into the closed root, and a click at the
    // host's centre falls between its buttons.
    EXPECT_EQ(page().locator("xhs-publish-btn button").count(), 0);
    page().locator("xhs-publish-btn").click();
    // Leaves time for a wrongly pressed button to report itself before the text is checked to be
    // empty.
    page().wait_for_timeout(200);
    EXPECT_EQ(page().locator("#pressed").inner_text(), "");

    // This step enters the closed root explicitly, after which ordinary selectors find the button
    // that the count above could not see.
    auto submit = page().locator("xhs-publish-btn >> control=enter-shadow-root >> button:has-text('发布')");
    EXPECT_EQ(submit.count(), 1);
    EXPECT_EQ(submit.inner_text(), "发布");
    submit.click(5000);
    EXPECT_EQ(page().locator("#pressed").inner_text(), "inner 发布 pressed");

    // The same control inside an out-of-process frame.
    page().locator("#dismiss").click();
    in_frame("#cross", "xhs-publish-btn >> control=enter-shadow-root >> text=暂存离开").click(10000);
    EXPECT_EQ(in_frame("#cross", "#pressed").inner_text(), "inner 暂存离开 pressed");
}

TEST_P(FrameTest, BoxesAndScreenshotsOfElementsInFramesAreInPageCoordinates) {
    struct Case {
        const char* frame;
        double x, y;  // frame position + border (+ padding) + the swatch's place in the frame
    };
    // The sums give (112, 222) for #same and (618, 228) for #cross. The second has padding as well
    // as a border, so leaving either out would shift the box.
    for (const Case& c : {Case{"#same", 100 + 2 + 10, 200 + 2 + 20}, Case{"#cross", 600 + 3 + 5 + 10, 200 + 3 + 5 + 20}}) {
        SCOPED_TRACE(c.frame);
        auto swatch = in_frame(c.frame, "#swatch");
        swatch.wait_for(WaitState::Visible, 10000);
        auto box = swatch.bounding_box();
        ASSERT_TRUE(box.has_value());
        EXPECT_DOUBLE_EQ(box->x, c.x);
        EXPECT_DOUBLE_EQ(box->y, c.y);
        EXPECT_DOUBLE_EQ(box->width, 120);
        EXPECT_DOUBLE_EQ(box->height, 40);
        auto shot = fresh_folder("frame-shots") / "swatch.png";
        swatch.screenshot(shot);
        // The image has the element's size exactly, one pixel per CSS pixel, so it is neither the
        // whole frame nor scaled.
        EXPECT_EQ(png_size(shot), std::make_pair(120, 40));
    }
}

TEST_P(FrameTest, WhatIsNotThereAnswersAtOnceOrTimesOutNamingIt) {
    auto absent = in_frame("iframe#nope", "button");
    EXPECT_EQ(absent.count(), 0);
    EXPECT_FALSE(absent.is_visible());
    EXPECT_FALSE(absent.bounding_box().has_value());
    // An element that never existed already counts as detached, even when its frame is missing
    // too.
    absent.wait_for(WaitState::Detached, 1000);
    std::string error = message_of([&] { absent.click(800); });
    EXPECT_NE(error.find("TimeoutError"), std::string::npos) << error;
    EXPECT_NE(error.find("iframe#nope"), std::string::npos) << error;

    auto missing = in_frame("#same", ".missing");
    EXPECT_EQ(missing.count(), 0);
    error = message_of([&] { missing.fill("x", 800); });
    EXPECT_NE(error.find("TimeoutError"), std::string::npos) << error;

    // An element that exists but is no frame fails with its own error instead of running into the
    // timeout, since the expected kind is ElementError.
    error = message_of([&] { in_frame("#pressed", "p").click(2000); });
    EXPECT_NE(error.find("ElementError"), std::string::npos) << error;
    EXPECT_NE(error.find("not an <iframe>"), std::string::npos) << error;

    // The page has several iframes, and a step that enters a frame must match exactly one.
    error = message_of([&] { in_frame("iframe", ".where").inner_text(2000); });
    EXPECT_NE(error.find("StrictModeError"), std::string::npos) << error;

    // Entering a frame needs a selector after it that says what to find inside. Without one the
    // selector itself is refused, even for a mere count.
    error = message_of([&] { page().locator("#same >> control=enter-frame").count(); });
    EXPECT_NE(error.find("SelectorError"), std::string::npos) << error;
}

// Runs every FrameTest once over each transport, with transport_name supplying the suffix that
// tells the two runs apart.
INSTANTIATE_TEST_SUITE_P(Transports, FrameTest, testing::Values(Transport::Pipe, Transport::WebSocket),
                         transport_name);

}  // namespace
