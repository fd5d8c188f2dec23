// `quillcast run --adapter kuaishou-browser` against the simulated Kuaishou
// creator platform in headless Chromium: the server sends a visitor without
// login to the passport, a guided tour and a notice cover the page, the form
// has no title field unless the scenario adds one, and the publish control
// is a div among decoys.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform_site_run.h"
#include "core/local_paths.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

// Goes into the workspace configuration as the platform's upload address, and is compared again
// with the address the run reports opening after a login.
constexpr const char* SIM_KUAISHOU_UPLOAD_URL = "http://cp.kuaishou.com/article/publish/video?tabType=1";

class KuaishouSiteTest : public testing::PlatformSiteRun {
protected:
    // The site name picks the folder the simulated site is served from; the platform value picks
    // the configuration key and the log folder.
    KuaishouSiteTest() : PlatformSiteRun("kuaishou", PublishPlatform::KUAISHOU, SIM_KUAISHOU_UPLOAD_URL) {}

    // Whether the step log holds a login poll that was not logged in yet
    // already carried the visitor's device cookie `did`.
    static bool visitor_poll_logged(const fs::path& log) {
        // A record without cookie_names counts as one with an empty list. The event is tested
        // first, so logged_in is read only from login_poll records: operator[] on a const JSON
        // object needs the key to exist.
        return log_holds(log, [](const Json& record) {
            const Json& names = record.value("cookie_names", Json::array());
            return record.value("event", "") == "login_poll" && record["logged_in"] == false &&
                   std::find(names.begin(), names.end(), "did") != names.end();
        });
    }
};

TEST_F(KuaishouSiteTest, FreshProfileLogsInDuringTheWaitAndPublishesTheTitleMergedWithFourTopics) {
    // The eight topics exercise the clean-up: the two blank ones are dropped without using up a
    // place, leading # signs are stripped, and the first four left are kept. So 山城, 台阶, 重庆 and 江景
    // reach the page, while 夜色 and 火锅 are cut.
    create_task("ks-login", "第7集 山城的台阶", "一级一级往上走\n风从江面吹来",
                {"山城", "  ", "#台阶", "", "重庆", "##江景", "夜色", "火锅"});

    // The scan waits for a poll that saw the visitor cookies without a login,
    // so that poll exists however slow the machine is.
    scan_qr_when([log = step_log("ks-login", true)] { return visitor_poll_logged(log); }, {{"outcome", "success"}});
    // Blocks until the command exits, so the scan has to be arranged before this call.
    testing::CliOutcome run = run_task("ks-login", "kuaishou-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto submissions = site_->records("submission");
    // Fatal on a mismatch, because the checks below index the first submission.
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], nullptr);  // the page has no title field
    // The title becomes the first line and the topics the last, each topic with exactly one # sign
    // even where the task gave none or two.
    EXPECT_EQ(submissions[0]["description"], "第7集 山城的台阶\n一级一级往上走\n风从江面吹来\n#山城 #台阶 #重庆 #江景")
        << submissions[0]["editor_html"];
    EXPECT_EQ(submissions[0]["video"], "clip.mp4");
    EXPECT_EQ(submissions[0]["declaration"], "内容为AI生成");
    EXPECT_EQ(submissions[0]["timing"], "now");
    EXPECT_EQ(submissions[0]["one_click_settings"], true);
    EXPECT_FALSE(site_saw("decoy_clicked"));
    EXPECT_TRUE(site_saw("tour_closed"));

    auto records = step_records("ks-login");
    Json check = first_event(records, "login_check");
    EXPECT_EQ(check["logged_in"], false);
    EXPECT_EQ(first_event(records, "login_required")["status"], "waiting_user");
    auto polls = all_events(records, "login_poll");
    ASSERT_FALSE(polls.empty());
    // The wait ends on the cookies or, still on the way back through the
    // creator platform, on its address; the run then holds the login cookies
    // (the passport's own token stays on its host, unseen).
    EXPECT_NE(run.out.find("Login detected"), std::string::npos);
    EXPECT_EQ(first_event(records, "run_finished")["status"], "published");
    // Every visitor gets the device cookies did and kwfv1: they never count
    // as a login.
    bool visitor_cookies_without_login = false;
    // Two checks share the loop: a cookie name outside these four fails at once, while the visitor
    // state has to turn up in at least one poll and is therefore collected in a flag and tested
    // after the loop.
    for (const auto& poll : polls) {
        for (const auto& name : poll["cookie_names"])
            EXPECT_TRUE(name == "userId" || name == "kuaishou.cp.token" || name == "did" || name == "kwfv1") << name;
        const auto& names = poll["cookie_names"];
        if (poll["logged_in"] == false && std::find(names.begin(), names.end(), "did") != names.end())
            visitor_cookies_without_login = true;
    }
    EXPECT_TRUE(visitor_cookies_without_login);
    // Detected on the way back (cookies set, the page still on the passport's
    // redirects) the wait opens the publish page itself; never login_confirmed.
    for (const auto& opened : all_events(records, "goto_upload_success"))
        EXPECT_EQ(opened["url"], SIM_KUAISHOU_UPLOAD_URL);
    EXPECT_TRUE(all_events(records, "login_confirmed").empty());

    EXPECT_TRUE(all_events(records, "video_input_attempt_failed").empty()) << "the first selector takes the file";
    EXPECT_FALSE(all_events(records, "popup_closed").empty());
    EXPECT_FALSE(all_events(records, "video_upload_completed").empty());
    EXPECT_EQ(first_event(records, "title_input_not_found_by_js")["found"], false);
    EXPECT_EQ(first_event(records, "title_fill_fallback_to_description")["message"],
              "快手标题未找到独立输入框，将合并到描述中");
    Json started = first_event(records, "description_fill_started");
    EXPECT_EQ(started["title_merged"], true);
    // Counted in characters, not bytes, with line breaks included: 9 for the title, 7 and 6 for
    // the two lines of text, 15 for the topic line and 3 breaks make 40.
    EXPECT_EQ(started["content_length"], 40);
    EXPECT_EQ(first_event(records, "description_fill_success")["note"], "relaxed verification");
    EXPECT_EQ(first_event(records, "tag_fill_skipped")["message"], "快手话题已在简介中一起填写");
    EXPECT_EQ(first_event(records, "timing_button_clicked")["selector"], "button:has-text('一键设置')");
    Json clicked = first_event(records, "final_publish_clicked");
    EXPECT_EQ(clicked["method"], "js");
    EXPECT_EQ(clicked["tag"], "DIV");
    EXPECT_EQ(clicked["text"], "发布");
    EXPECT_TRUE(all_events(records, "final_publish_started").empty());  // the base's search never ran
    Json success = first_event(records, "verify_publish_success");
    EXPECT_EQ(success["method"], "text_keyword");
    EXPECT_EQ(success["keyword"], "审核中");

    Json result = printed_json(run.out);
    EXPECT_EQ(result["status"], "published");
    // The list is compared in order and in full, so a step that adds, drops or moves a screenshot
    // has to change it here too.
    EXPECT_EQ(screenshot_suffixes(result, "ks-login"),
              (std::vector<std::string>{"opened", "video-selected", "after-basic-fields", "after-copyright",
                                        "form-filled", "after-final-publish-click", "verify-published",
                                        "manual-result"}));
    // The leading line break in the pattern demands that the message starts on a line of its own.
    EXPECT_NE(run.out.find("\nKuaishou login is required.\n"), std::string::npos);
    EXPECT_NE(run.out.find("Login detected after "), std::string::npos);
    EXPECT_NE(run.out.find("等待视频上传处理...\n"), std::string::npos);
    expect_no_cookie_values(run.out + run.err, "the command's output");
}

TEST_F(KuaishouSiteTest, TitleFieldFoundByTheProbeIsFilledOnItsOwn) {
    // With the login already in place no scan is arranged; title_field is what adds the separate
    // field that the first test's page lacks.
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}, {"title_field", "placeholder"}});
    create_task("ks-title", "第8集 渡口", "船来了", {"渡口"});

    testing::CliOutcome run = run_task("ks-title", "kuaishou-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], "第8集 渡口");
    // The title must not be repeated here: with its own field filled, the description holds just
    // the text and the topic line.
    EXPECT_EQ(submissions[0]["description"], "船来了\n#渡口");
    auto records = step_records("ks-title");
    Json found = first_event(records, "title_input_found_by_js");
    // The probe builds this from the element's tag name and its placeholder. The upper-case tag
    // still matches, since HTML element names in selectors ignore case.
    EXPECT_EQ(found["selector"], "INPUT[placeholder=\"填写作品标题\"]");
    EXPECT_EQ(found["placeholder"], "填写作品标题");
    EXPECT_EQ(first_event(records, "title_fill_success")["selector"], "INPUT[placeholder=\"填写作品标题\"]");
    EXPECT_TRUE(all_events(records, "title_fill_fallback_to_description").empty());
    EXPECT_EQ(first_event(records, "description_fill_started")["title_merged"], false);
    // A profile logged in from the start does write login_confirmed, the reverse of the login
    // gained during the wait in the first test.
    EXPECT_FALSE(all_events(records, "login_confirmed").empty());
    EXPECT_TRUE(all_events(records, "navigate_to_upload").empty());
}

TEST_F(KuaishouSiteTest, FailureTextEndsFailed) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "failure"}});
    create_task("ks-fail", "第9集 码头", "汽笛声", {"码头"});

    testing::CliOutcome run = run_task("ks-fail", "kuaishou-browser");

    // Exit codes follow the final status: 0 for published, 3 when the user has to act, 4 for
    // failed.
    EXPECT_EQ(run.exit_code, 4) << run.out << run.err;
    // The site did receive the request, so the failure comes from the text the page shows
    // afterwards, not from a click that went nowhere.
    EXPECT_EQ(site_->records("submission").size(), 1u);
    auto records = step_records("ks-fail");
    Json failed = first_event(records, "verify_publish_failed");
    EXPECT_EQ(failed["keyword"], "发布失败");
    EXPECT_TRUE(all_events(records, "verify_publish_success").empty());
    EXPECT_EQ(records.back()["status"], "failed");
    EXPECT_EQ(printed_json(run.out)["status"], "failed");
    // The printed result, the last log record and the stored task must agree on the status.
    EXPECT_EQ(read_json_file(workspace_ / "tasks" / "ks-fail.json")["status"], "failed");
}

TEST_F(KuaishouSiteTest, LoginNeverCompletedEndsWaitingForTheUser) {
    // No logged_in key and no arranged scan, so nothing ends the wait early. The success outcome
    // makes the empty submission list below meaningful: a run that got through would have
    // published.
    site_->set_scenario({{"outcome", "success"}});
    create_task("ks-nologin", "第10集 等待", "没有人扫码", {});

    testing::CliOutcome run = run_task("ks-nologin", "kuaishou-browser");

    EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
    EXPECT_TRUE(site_->records("submission").empty());
    EXPECT_TRUE(site_saw("login_page_loaded"));
    auto records = step_records("ks-nologin");
    // The wait is bounded by a number of polls, and an exact count catches one that stops early or
    // runs on.
    EXPECT_EQ(all_events(records, "login_poll").size(), 60u);
    EXPECT_EQ(first_event(records, "login_not_confirmed")["status"], "waiting_user");
    // Running out of polls is an orderly end, logged as run_finished with a waiting status, not as
    // run_failed.
    EXPECT_EQ(records.back()["event"], "run_finished");
    EXPECT_EQ(records.back()["status"], "waiting_user");
    Json result = printed_json(run.out);
    EXPECT_EQ(result["status"], "waiting_user");
    // A single screenshot shows that the run stopped before it touched the video or the form.
    EXPECT_EQ(screenshot_suffixes(result, "ks-nologin"), (std::vector<std::string>{"opened"}));
    EXPECT_NE(run.out.find("Login state not confirmed yet. Please login and run again.\n"), std::string::npos);
}

TEST_F(KuaishouSiteTest, PageWithoutAUsableFileInputFailsAtSelectVideo) {
    // The login is in place, so the missing file input is the one obstacle and the failure can be
    // pinned to its step.
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}, {"file_input", false}});
    create_task("ks-noinput", "第11集 停电", "上传按钮不见了", {});

    testing::CliOutcome run = run_task("ks-noinput", "kuaishou-browser");

    EXPECT_EQ(run.exit_code, 4) << run.out << run.err;
    EXPECT_TRUE(site_->records("submission").empty());
    auto records = step_records("ks-noinput");
    // Three attempts fail before the run gives up; in the first test the count is zero because the
    // first selector already matches.
    EXPECT_EQ(all_events(records, "video_input_attempt_failed").size(), 3u);
    EXPECT_EQ(first_event(records, "video_upload_failed")["message"], "No usable selector found for video_input");
    Json failed = records.back();
    EXPECT_EQ(failed["event"], "run_failed");
    EXPECT_EQ(failed["step"], "select_video");
    // The error is the exception's type name followed by the same message that video_upload_failed
    // carries.
    EXPECT_EQ(failed["error"], "NotFoundError: No usable selector found for video_input");
    Json result = printed_json(run.out);
    EXPECT_EQ(result["status"], "failed");
    // The user gets the step and the log's path, not the raw error.
    EXPECT_EQ(result["message"], "Kuaishou browser automation failed at step select_video. See step log: " +
                                     path_text(step_log("ks-noinput", true)));
}

TEST_F(KuaishouSiteTest, CheckPageWithoutLoginReportsThePassport) {
    // An empty scenario leaves the visitor logged out. No task is created either, as the page
    // check works without one.
    site_->set_scenario(Json::object());

    testing::CliOutcome check = quillcast({"check-page", "--platform", "kuaishou", "--json"});

    EXPECT_EQ(check.exit_code, 3) << check.out << check.err;
    Json record = printed_json(check.out);
    ASSERT_TRUE(record.is_object()) << check.out;
    EXPECT_EQ(record["status"], "login_required");
    EXPECT_EQ(record["login"]["logged_in"], false);
    EXPECT_EQ(record["login"]["page_redirected"], true);
    // rfind with start position 0 is a prefix test, so whatever follows the login path in the
    // address is ignored.
    EXPECT_EQ(record["url"].get<std::string>().rfind("http://passport.kuaishou.com/pc/account/login/", 0), 0u);
    EXPECT_TRUE(site_saw("login_page_loaded"));
}

}  // namespace
}  // namespace qc
