// `quillcast run --adapter kuaishou-browser` against the 2026 build of the
// simulated Kuaishou platform: the form is on screen while the video still
// uploads, new generated class names, and a confirm about the unfinished
// upload whose 确定 would publish a partial video.

#include <algorithm>

#include <gtest/gtest.h>

#include "platform_site_run.h"

namespace qc {
namespace {

class Kuaishou2026SiteTest : public testing::PlatformSiteRun {
protected:
    Kuaishou2026SiteTest()
        : PlatformSiteRun("kuaishou", PublishPlatform::KUAISHOU,
                          "http://cp.kuaishou.com/article/publish/video?tabType=1") {}
};

TEST_F(Kuaishou2026SiteTest, WaitsForTheUploadBeforeTheOnePublishClick) {
    // The upload outlasts everything before the publish step.
    site_->set_scenario({{"logged_in", true}, {"build", "2026"}, {"upload_ms", 15000}});
    create_task("ks26-wait", "第12集 田间", "麦田里的风", {"麦田", "风"});

    testing::CliOutcome run = run_task("ks26-wait", "kuaishou-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["upload_complete"], true);
    EXPECT_EQ(submissions[0]["video"], "clip.mp4");
    EXPECT_EQ(site_event_count("unfinished_upload_confirm"), 0u);
    auto records = step_records("ks26-wait");
    EXPECT_FALSE(all_events(records, "video_upload_progress").empty());
    EXPECT_FALSE(all_events(records, "video_upload_finished").empty());
    EXPECT_EQ(stored_result("ks26-wait")["status"], "published");
}

TEST_F(Kuaishou2026SiteTest, ConfirmAboutAnUnfinishedUploadIsCancelledNeverConfirmedAndTheRunFails) {
    // The progress is out of sight and the upload outlasts the run.
    site_->set_scenario({{"logged_in", true}, {"build", "2026"}, {"upload_ms", 600000}, {"progress_hidden", true}});
    create_task("ks26-confirm", "第13集 雨夜", "窗外的雨", {"雨夜"});

    testing::CliOutcome run = run_task("ks26-confirm", "kuaishou-browser");

    EXPECT_EQ(run.exit_code, 4) << run.out << run.err;
    EXPECT_TRUE(site_->records("submission").empty());
    EXPECT_EQ(site_event_count("published_unfinished"), 0u);
    EXPECT_GE(site_event_count("unfinished_upload_confirm"), 1u);
    auto records = step_records("ks26-confirm");
    EXPECT_EQ(all_events(records, "upload_unfinished_confirm_cancelled").size(), 3u);
    EXPECT_TRUE(all_events(records, "verify_publish_success").empty());
    Json result = stored_result("ks26-confirm");
    EXPECT_EQ(result["status"], "failed");
    EXPECT_NE(result["message"].get<std::string>().find("select_video"), std::string::npos) << result.dump();
}

}  // namespace
}  // namespace qc
