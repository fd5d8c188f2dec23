// Actions on a form that lives inside nested open shadow roots, as
// micro-frontend creator pages render it. Over both transports.

#include <fstream>

#include "test_support.h"

using namespace pagedriver;
using namespace pagedriver_test;

namespace {

class ShadowTest : public SharedBrowserTest {};

TEST_P(ShadowTest, AFormInNestedShadowRootsIsFilledAndSubmitted) {
    page().goto_url(page_url("shadow.html"));
    auto video = fresh_folder("shadow-files") / "clip.mp4";
    std::ofstream(video) << "not really a video";

    page().locator("input[type='file']").set_input_files(video);
    page().locator("upload-form .title").fill("第1集 标题");
    page().locator(".title").press("End");
    page().locator(".title").type("!", 10);
    page().locator(".ql-editor").fill("第一行简介");
    page().locator(".ql-editor").press("End");
    page().locator(".ql-editor").type(" 更多", 10);
    EXPECT_EQ(page().locator(".title").input_value(), "第1集 标题!");
    EXPECT_EQ(page().locator(".ql-editor").inner_text(), "第一行简介 更多");

    // The notice inside the same shadow root covers the button: the click
    // waits, and says what is in the way.
    EXPECT_TRUE(page().locator("text=立即投稿").is_visible());
    try {
        page().locator("text=立即投稿").click(1500);
        FAIL() << "expected the covered button to time out";
    } catch (const TimeoutError& error) {
        EXPECT_NE(std::string(error.what()).find("notice"), std::string::npos) << error.what();
    }
    page().locator("button:has-text('知道了')").click(5000);
    EXPECT_FALSE(page().locator(".close").is_visible());
    page().locator("text=立即投稿").click(5000);

    EXPECT_NE(page().locator("body").inner_text_with_shadow_roots().find("投稿成功"), std::string::npos);
    EXPECT_EQ(page().evaluate("window.submitted"),
              (nlohmann::json{{"title", "第1集 标题!"}, {"description", "第一行简介 更多"}, {"file", "clip.mp4"}}));
}

// The page's text, as a check for success and failure texts reads it,
// holds what the open shadow roots render and nothing they hide.
TEST_P(ShadowTest, PageTextIncludesWhatOpenShadowRootsRender) {
    page().goto_url(page_url("shadow.html"));
    const std::string text = page().locator("body").inner_text_with_shadow_roots();
    for (const char* shown : {"Shell", "立即投稿", "知道了", "light text"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " in " << text;
    for (const char* hidden : {"投稿成功", "kept behind"})
        EXPECT_EQ(text.find(hidden), std::string::npos) << hidden << " in " << text;
    EXPECT_EQ(page().locator("upload-form").inner_text_with_shadow_roots().find("Shell"), std::string::npos);
}

TEST_P(ShadowTest, ChainedLocatorsAndWaitsReachIntoShadowRoots) {
    page().goto_url(page_url("shadow.html"));
    EXPECT_EQ(page().locator("app-shell").locator("form .submit").count(), 1);
    EXPECT_EQ(page().locator("closed-box").locator("button").count(), 0);
    page().wait_for_selector("upload-form .ql-editor", WaitState::Visible, 5000);
    auto box = page().locator(".submit").bounding_box();
    ASSERT_TRUE(box.has_value());
    EXPECT_GT(box->width, 0);
    EXPECT_EQ(page().locator(".submit").evaluate("el => el.getRootNode().host.localName"), "upload-form");
}

INSTANTIATE_TEST_SUITE_P(Transports, ShadowTest, testing::Values(Transport::Pipe, Transport::WebSocket),
                         transport_name);

}  // namespace
