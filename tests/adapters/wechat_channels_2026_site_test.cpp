// `quillcast run --adapter wechat-channels-browser` against the 2026 build of
// the simulated WeChat Channels platform: the form's address loaded directly
// lands home, the visible 发表视频 leads to an editor whose uploader lives in
// an iframe that stays empty for a while, a 声明原创 popup covers the form, a
// header search box waits for loose selectors, a swallowed publish routes
// home, and a dead session routes to login.html only after the editor loaded.

#include <algorithm>

#include <gtest/gtest.h>

#include "platform_site_run.h"
#include "core/json_files.h"
#include "core/local_paths.h"

namespace qc {
namespace {

// Runs the Channels adapter and the page check against the 2026 build and compares what the site
// received with what the program logged and stored. Each test selects the build in its scenario
// before the program starts, and further keys choose the ending. A published run needs the
// submission, the step log and the stored result to agree, while a swallowed publish and a dead
// session both end with exit code 3 and a task waiting for the user.
class WechatChannels2026SiteTest : public testing::PlatformSiteRun {
protected:
    WechatChannels2026SiteTest()
        : PlatformSiteRun("wechat_channels", PublishPlatform::WECHAT_CHANNELS, "http://channels.weixin.qq.com/") {}
};

TEST_F(WechatChannels2026SiteTest, PublishesThroughTheFramedUploaderWithAShortTitleThePageTakes) {
    struct Case {
        const char* id;
        const char* title;
        const char* short_title;  // what the page receives: 7 to 15 characters, or none
    };
    // The long title loses its full-width colon and ends after 10 characters, within the limits.
    // 晨雾(上) has five characters even with its brackets, fewer than seven, so the page gets no
    // short title.
    for (const Case& c : {Case{"wx26-long", "第9集：山间小路的清晨雾气", "第9集山间小路的清晨"},
                          Case{"wx26-short", "晨雾(上)", ""}}) {
        SCOPED_TRACE(c.id);
        // Both cases share one site and its submissions add up, so each case counts from here and
        // looks at the last entry.
        const size_t before = site_->records("submission").size();
        site_->set_scenario({{"logged_in", true}, {"build", "2026"}});
        create_task(c.id, c.title, "雾里的山路", {"山路", "#清晨"});

        testing::CliOutcome run = run_task(c.id, "wechat-channels-browser");

        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
        auto submissions = site_->records("submission");
        ASSERT_EQ(submissions.size(), before + 1);
        EXPECT_EQ(submissions.back()["title"], c.short_title);
        EXPECT_EQ(submissions.back()["description"], "雾里的山路\n#山路 #清晨");
        EXPECT_EQ(submissions.back()["video"], "clip.mp4");
        auto records = step_records(c.id);
        EXPECT_FALSE(all_events(records, "guide_closed").empty());
        Json success = first_event(records, "verify_publish_success");
        // Success is recognised by the address of the post list that the page moves to.
        EXPECT_EQ(success["method"], "url_keyword") << success.dump();
        EXPECT_EQ(success["keyword"], "platform/post/list");
        EXPECT_EQ(stored_result(c.id)["status"], "published");
    }
    // These counts are taken after the loop and so cover both runs.
    EXPECT_EQ(site_event_count("decoy_clicked"), 0u);
    EXPECT_EQ(site_event_count("publish_refused"), 0u);
}

TEST_F(WechatChannels2026SiteTest, PublishThePlatformSwallowsAndRoutesHomeIsNotPublished) {
    site_->set_scenario({{"logged_in", true}, {"build", "2026"}, {"outcome", "swallowed"}});
    create_task("wx26-swallowed", "第10集 山顶的日出时分", "日出", {});

    testing::CliOutcome run = run_task("wx26-swallowed", "wechat-channels-browser");

    EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
    EXPECT_TRUE(site_->records("submission").empty());
    auto records = step_records("wx26-swallowed");
    // Exactly one refusal is expected, so pressing publish again after the page went home would
    // fail here.
    EXPECT_EQ(site_event_count("publish_refused"), 1u) << step_story(records);
    EXPECT_TRUE(all_events(records, "verify_publish_success").empty());
    // Without proof of success the result is handed to the user and is neither published nor
    // failed.
    EXPECT_EQ(stored_result("wx26-swallowed")["status"], "waiting_user");
}

TEST_F(WechatChannels2026SiteTest, DeadSessionThatRoutesToLoginAfterTheEditorLoadedIsNoLogin) {
    // The account looks logged in until the editor has loaded, and only then does the page move to
    // the login.
    site_->set_scenario({{"logged_in", true}, {"build", "2026"}, {"session_expired", true}});
    create_task("wx26-expired", "第11集 山间的晚风", "晚风", {});

    testing::CliOutcome run = run_task("wx26-expired", "wechat-channels-browser");

    EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
    EXPECT_TRUE(site_->records("submission").empty());
    EXPECT_EQ(site_event_count("late_login_redirect"), 1u);
    EXPECT_EQ(site_event_count("publish_clicked"), 0u);
    auto records = step_records("wx26-expired");
    // An editor that appeared for a moment must not count as a confirmed login.
    EXPECT_TRUE(all_events(records, "login_confirmed").empty());
    EXPECT_FALSE(all_events(records, "login_required").empty());
    Json result = stored_result("wx26-expired");
    EXPECT_EQ(result["status"], "waiting_user");
    EXPECT_NE(result["message"].get<std::string>().find("login state was not confirmed"), std::string::npos)
        << result.dump();
}

TEST_F(WechatChannels2026SiteTest, PageCheckGoesThroughTheEntryButtonIntoTheFrame) {
    site_->set_scenario({{"logged_in", true}, {"build", "2026"}});
    const std::filesystem::path video = workspace_ / "videos" / "check.mp4";
    std::filesystem::create_directories(video.parent_path());
    // The file has to exist but holds plain text; the check is still expected to exit with 0.
    write_file_atomic(video, "not really a video");

    auto check = quillcast({"check-page", "--platform", "wechat_channels", "--video", path_text(video), "--json"});

    Json record = printed_json(check.out);
    ASSERT_TRUE(record.is_object()) << check.out << check.err;
    EXPECT_EQ(check.exit_code, 0) << record.dump(2);
    // Read from left to right: find the iframe, step into it, then find the file input inside. A
    // selector without the frame step would miss the uploader.
    EXPECT_EQ(record["video_input"],
              "iframe[src*='micro/content/post/create'] >> control=enter-frame >> input[type='file']");
    EXPECT_EQ(record["broken_tables"], Json::array());
    // The check may look at the page but must neither press publish nor submit anything.
    EXPECT_EQ(site_event_count("publish_clicked"), 0u);
    EXPECT_TRUE(site_->records("submission").empty());
}

}  // namespace
}  // namespace qc
