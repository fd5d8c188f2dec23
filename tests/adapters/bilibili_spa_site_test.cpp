// The Bilibili adapter against the simulated creator centre built as real
// single-page sites are: a router script that sends a visitor without login
// on to the login page, and an upload form inside nested open shadow roots.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "adapters/bilibili_browser.h"
#include "core/publish_result.h"
#include "site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using testing::SiteRunTest;

using BilibiliSpaSiteTest = SiteRunTest;

TEST_F(BilibiliSpaSiteTest, LoginRoutedByThePagesScriptIsWaitedForAndThenPublished) {
    PublishTask task = make_task("bili-router");
    scan_qr_when_asked({{"login_redirect", "script"}, {"outcome", "success"}}, workspace_ / "logs" / "bili-router.jsonl");
    PublishResult result = run_bilibili_adapter(task);

    EXPECT_EQ(result.status, TaskStatus::PUBLISHED) << result.message << " " << result.error.value_or("");
    auto records = read_records(workspace_ / "logs" / "bili-router.jsonl");
    // The upload address answered 200; its script sent the page on, and the
    // opening step returned on the login page rather than timing out.
    EXPECT_EQ(first_event(records, "goto_upload_success")["title"], "哔哩哔哩弹幕视频网 - 登录");
    Json check = first_event(records, "login_check");
    EXPECT_EQ(check["logged_in"], false);
    EXPECT_EQ(check["page_redirected"], true);
    EXPECT_TRUE(site_saw("login_page_loaded"));
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], task.title);
}

TEST_F(BilibiliSpaSiteTest, FormInsideNestedOpenShadowRootsIsFilledAndPublished) {
    site_->set_scenario({{"logged_in", true}, {"page_variant", "shadow"}, {"outcome", "success"}});
    PublishTask task = make_task("bili-shadow");
    PublishResult result = run_bilibili_adapter(task);

    EXPECT_EQ(result.status, TaskStatus::PUBLISHED) << result.message << " " << result.error.value_or("");
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["video"], "clip.mp4");
    EXPECT_EQ(submissions[0]["title"], task.title);
    EXPECT_EQ(submissions[0]["description"], task.description);
    EXPECT_EQ(submissions[0]["tags"], Json::array({"旧城", "纪录片"}));
    EXPECT_EQ(submissions[0]["declaration"], "含AI生成内容");
    // The publish button of the closed promotion widget stays out of reach.
    EXPECT_FALSE(site_saw("decoy_clicked"));
    // The success text rendered inside the shadow root is what proves it.
    auto records = read_records(workspace_ / "logs" / "bili-shadow.jsonl");
    // The declaration's page script searches the document only; the text
    // locator after it reaches the option.
    EXPECT_EQ(first_event(records, "copyright_fill_success")["method"], "click_text");
    Json success = first_event(records, "verify_publish_success");
    EXPECT_EQ(success["method"], "text_keyword");
    EXPECT_EQ(success["keyword"], "稿件投递成功");
}

// A rejection shown inside the shadow root is seen: the run fails rather than
// taking the hidden form for a published one.
TEST_F(BilibiliSpaSiteTest, FailureTextInsideTheShadowRootEndsFailed) {
    site_->set_scenario({{"logged_in", true}, {"page_variant", "shadow"}, {"outcome", "failure"}});
    PublishTask task = make_task("bili-shadow-failed");
    PublishResult result = run_bilibili_adapter(task);

    EXPECT_EQ(result.status, TaskStatus::FAILED) << result.message;
    auto records = read_records(workspace_ / "logs" / "bili-shadow-failed.jsonl");
    Json failed = first_event(records, "verify_publish_failed");
    EXPECT_EQ(failed["method"], "failure_text_keyword");
    EXPECT_EQ(failed["keyword"], "投稿失败");
}

}  // namespace
}  // namespace qc
