// `quillcast run --adapter wechat-channels-browser` against the simulated
// WeChat Channels creator platform in headless Chromium: the form reached
// through the home page's entry button and filled inside the open shadow
// root of its micro-frontend host, the short title, and the topics at the
// end of the description.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "adapters/wechat_channels_browser.h"
#include "platform_site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using testing::PlatformSiteRun;

// Runs the publishing command against a simulated WeChat Channels site, then tests the adapter's
// text functions directly. A publishing case prepares the site, stores a task and runs the
// command; after that it compares the exit code, the site's submission records, the stored task or
// result and the step log. The exit codes go with the stored status: 0 for published, 3 for
// waiting_user and 4 for failed. The text cases need no site, so a broken cleaning or joining rule
// shows up there without a browser.
constexpr const char* SIM_CHANNELS_HOME_URL = "http://channels.weixin.qq.com/";
// Written out in full rather than built with wechat_channels_form_address, so a mistake in that
// function cannot hide in the expected value.
constexpr const char* SIM_CHANNELS_FORM_URL = "http://channels.weixin.qq.com/platform/post/create";

class WechatChannelsSiteTest : public PlatformSiteRun {
protected:
    WechatChannelsSiteTest()
        : PlatformSiteRun("wechat_channels", PublishPlatform::WECHAT_CHANNELS, SIM_CHANNELS_HOME_URL) {}
};

TEST_F(WechatChannelsSiteTest, ReachesTheFormThroughTheEntryButtonAndPublishesTheExactPost) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}});
    PublishTask task = make_platform_task("wx-ok");
    // Cleaning drops the full-width colon and the exclamation mark and leaves 13 characters; the
    // limit of ten then cuts 与老街, so this one title exercises both rules.
    task.title = "第12集：晨光里的旧城与老街!";
    create_task(task);

    auto run = run_task("wx-ok", "wechat-channels-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto submissions = site_->records("submission");
    // Stops the test here when the count is wrong, because the lines below index the first
    // element.
    ASSERT_EQ(submissions.size(), 1u) << run.out;
    EXPECT_EQ(submissions[0]["title"], "第12集晨光里的旧城");
    EXPECT_EQ(submissions[0]["description"], "第一行简介\n第二行：拍摄于 2024 年\n#旧城 #纪录片");
    EXPECT_EQ(submissions[0]["topics"], Json::array({"旧城", "纪录片"}));
    EXPECT_EQ(submissions[0]["declaration"], "内容由AI生成");
    EXPECT_EQ(submissions[0]["video"], "clip.mp4");
    EXPECT_EQ(stored_task("wx-ok")["status"], "published");

    auto records = read_records(step_log("wx-ok", false));
    // The form's own address falls back to the home page, whose entry
    // button opens the form.
    EXPECT_EQ(first_event(records, "goto_form_direct")["url"], SIM_CHANNELS_FORM_URL);
    EXPECT_EQ(first_event(records, "form_direct_no_form")["url"], "http://channels.weixin.qq.com/platform");
    EXPECT_EQ(first_event(records, "goto_homepage")["url"], SIM_CHANNELS_HOME_URL);
    Json entry = first_event(records, "publish_btn_clicked");
    EXPECT_EQ(entry["text"], "发表视频");
    EXPECT_EQ(entry["tag"], "BUTTON");
    EXPECT_FALSE(all_events(records, "upload_form_ready").empty());
    EXPECT_EQ(first_event(records, "goto_upload_success")["url"], SIM_CHANNELS_FORM_URL);
    EXPECT_TRUE(all_events(records, "video_upload_failed").empty());
    Json title = first_event(records, "title_fill_started");
    EXPECT_EQ(title["original"], task.title);
    EXPECT_EQ(title["clean_title"], "第12集晨光里的旧城与老街");
    EXPECT_EQ(title["final"], "第12集晨光里的旧城");
    EXPECT_FALSE(all_events(records, "title_fill_success").empty());
    EXPECT_EQ(first_event(records, "description_fill_success")["attempt"], 1);
    EXPECT_EQ(first_event(records, "dialog_dismissed")["selector"], "[class*='dialog'] [class*='close']");
    EXPECT_EQ(first_event(records, "final_publish_clicked")["title"], "视频号助手");
    EXPECT_FALSE(all_events(records, "verify_publish_success").empty());
    EXPECT_EQ(all_events(records, "run_finished").back()["status"], "published");
    EXPECT_NE(run.out.find("  [OK] click publish entry button"), std::string::npos);
    expect_no_cookie_values(run.out + run.err, "the command's output");
}

TEST_F(WechatChannelsSiteTest, FreshProfileLogsInDuringTheWaitThenReopensTheForm) {
    PublishTask task = make_platform_task("wx-qr", "videos");
    create_task(task);
    // Has to be arranged before run_task, which returns only after the command has ended; a later
    // call could not log in during the wait.
    scan_qr_when_asked({{"outcome", "success"}}, step_log("wx-qr", true));

    auto run = run_task("wx-qr", "wechat-channels-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], "第1集晨光里的旧城");
    auto records = read_records(step_log("wx-qr", true));
    EXPECT_EQ(first_event(records, "login_check")["page_redirected"], true);
    EXPECT_EQ(first_event(records, "login_required")["status"], "waiting_user");
    // The login page lies under the home address, yet only the cookies
    // end the wait.
    Json last_poll = all_events(records, "login_poll").back();
    EXPECT_EQ(last_poll["logged_in"], true);
    EXPECT_EQ(last_poll["cookie_names"], Json::array({"sessionid", "wxuin"}));
    // page_redirected is true above, so a run that took the address alone as proof of a login
    // would print this line and go on too early.
    EXPECT_EQ(run.out.find("Login detected (page redirected to upload URL)"), std::string::npos);
    EXPECT_FALSE(all_events(records, "reopen_after_login").empty());
    // One click in the whole run: the first opening met the login page, and the entry button was
    // used after the login.
    EXPECT_EQ(all_events(records, "publish_btn_clicked").size(), 1u);
    EXPECT_TRUE(fs::exists(workspace_ / "platforms" / "wechat_channels" / "screenshots" / "wx-qr-reopened.png"));
    EXPECT_EQ(stored_result("wx-qr")["status"], "published");
}

TEST_F(WechatChannelsSiteTest, FailureTextEndsFailed) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "failure"}});
    create_task(make_platform_task("wx-fail"));

    auto run = run_task("wx-fail", "wechat-channels-browser");

    EXPECT_EQ(run.exit_code, 4) << run.out << run.err;
    Json result = stored_result("wx-fail");
    EXPECT_EQ(result["status"], "failed");
    auto records = read_records(step_log("wx-fail", false));
    Json failed = first_event(records, "verify_publish_failed");
    EXPECT_EQ(failed["keyword"], "发表失败");
    EXPECT_EQ(all_events(records, "run_finished").back()["status"], "failed");
    // The site holds the submission even though the run failed, so the failed status comes from
    // the text the page showed, and a recorded submission is no proof of success.
    EXPECT_EQ(site_->records("submission").size(), 1u);
}

TEST_F(WechatChannelsSiteTest, LoginNeverCompletedEndsWaitingForTheUser) {
    site_->set_scenario({{"outcome", "success"}});
    create_task(make_platform_task("wx-nologin"));

    auto run = run_task("wx-nologin", "wechat-channels-browser");

    EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
    EXPECT_EQ(stored_task("wx-nologin")["status"], "waiting_user");
    auto records = read_records(step_log("wx-nologin", false));
    // A missing entry button is a warning that does not end the run. It goes on to the login wait,
    // which gives up after 180 seconds and leaves the task with the user instead of marking it
    // failed.
    EXPECT_EQ(first_event(records, "publish_btn_not_found")["status"], "warning");
    EXPECT_EQ(first_event(records, "login_timeout")["waited_s"], 180);
    EXPECT_EQ(all_events(records, "run_finished").back()["status"], "waiting_user");
    EXPECT_TRUE(site_->records("submission").empty());
}

TEST_F(WechatChannelsSiteTest, FormAddressThatShowsTheFormSkipsTheHomePage) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}, {"direct_form", true}});
    create_task(make_platform_task("wx-direct"));

    auto run = run_task("wx-direct", "wechat-channels-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto names = event_names(read_records(step_log("wx-direct", false)));
    // Events before goto_form_direct are ignored. If the name is missing, find returns end(), the
    // distance is 0 and the assertion stops the test before start + 7 would step past the end.
    auto start = std::find(names.begin(), names.end(), "goto_form_direct");
    ASSERT_GE(std::distance(start, names.end()), 7);
    // Comparing seven consecutive names proves more than the presence of each: no goto_homepage
    // can sit between the direct success and the login check, and no login_poll between the check
    // and the confirmation.
    EXPECT_EQ(std::vector<std::string>(start, start + 7),
              (std::vector<std::string>{"goto_form_direct", "form_direct_success", "screenshot_saved",
                                        "goto_upload_success", "screenshot_saved", "login_check",
                                        "login_confirmed"}));
    EXPECT_EQ(site_->records("submission").size(), 1u);
}

// The read-only page check looks at the form's own address.
TEST_F(WechatChannelsSiteTest, PageCheckLooksAtTheFormAddress) {
    site_->set_scenario({{"logged_in", true}, {"direct_form", true}});

    auto check = quillcast({"check-page", "--platform", "wechat_channels", "--json"});

    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    Json record = printed_json(check.out);
    EXPECT_EQ(record["status"], "ok");
    EXPECT_EQ(record["upload_url"], SIM_CHANNELS_FORM_URL);
    EXPECT_EQ(record["broken_tables"], Json::array());
    EXPECT_EQ(record["login"]["cookie_names"], Json::array({"sessionid", "wxuin"}));
    EXPECT_TRUE(site_->records("submission").empty());
}

// ---- text rules ----

TEST(WechatChannelsTextRules, ShortTitleKeepsLettersDigitsAndChineseUpToTen) {
    const struct {
        std::string title;
        std::string clean;
        std::string short_title;
    } cases[] = {
        {"第1集：我的 Video!", "第1集我的Video", "第1集我的Video"},
        {"第12集：晨光里的旧城与老街", "第12集晨光里的旧城与老街", "第12集晨光里的旧城"},
        {"！？ ，。 ...", "", ""},
        {"ＡＢＣ１２３", "", ""},  // full-width letters and digits are not ASCII
        {"Ünïcode-ß 2024", "ncode2024", "ncode2024"},
        {"表情😀符号㐀〇", "表情符号", "表情符号"},  // outside the basic Chinese block
        {"龥一", "龥一", "龥一"},
    };
    // Kept are ASCII letters and digits and the characters from 一 (U+4E00) to 龥 (U+9FA5), the two
    // ends being tested by the last row. "Ünïcode-ß 2024" loses Ü, ï, the hyphen, ß and the space
    // and becomes ncode2024, nine characters, so the cut leaves it alone. A title with nothing to
    // keep gives an empty string, not an error.
    for (const auto& c : cases) {
        EXPECT_EQ(wechat_channels_clean_title(c.title), c.clean) << c.title;
        EXPECT_EQ(wechat_channels_short_title(c.title), c.short_title) << c.title;
    }
}

TEST(WechatChannelsTextRules, TopicsGoOnTheLastLineOfTheDescription) {
    const struct {
        std::string description;
        std::vector<std::string> tags;
        std::string expected;
    } cases[] = {
        {"简介", {"#旧城", " 纪录片 ", "##"}, "简介\n#旧城 #纪录片"},
        {"简介", {}, "简介"},
        {"简介", {"  ", "#"}, "简介"},
        {"", {"旧城"}, "#旧城"},
        {"  ", {"旧城"}, "#旧城"},
        {"第一行\n第二行", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
         "第一行\n第二行\n#a #b #c #d #e #f #g #h #i #j #k #l"},
        {"简介", {"# x"}, "简介\n# x"},
    };
    // A tag is trimmed first and then loses its leading marks, which is why "# x" keeps its inner
    // space, while "##" and blank tags vanish. With no tags left no newline is added, and with a
    // blank description the topics stand alone without a newline in front. Twelve tags all pass,
    // so the limit of ten used for Xiaohongshu does not apply here.
    for (const auto& c : cases)
        EXPECT_EQ(wechat_channels_description_text(c.description, c.tags), c.expected) << c.description;
}

TEST(WechatChannelsTextRules, FormAddressIsOnTheHomePagesHost) {
    const struct {
        std::string home;
        std::string form;
    } cases[] = {
        {"https://channels.weixin.qq.com/", "https://channels.weixin.qq.com/platform/post/create"},
        {"https://channels.weixin.qq.com", "https://channels.weixin.qq.com/platform/post/create"},
        {"http://channels.weixin.qq.com/platform?x=1", "http://channels.weixin.qq.com/platform/post/create"},
        {"http://127.0.0.1:8443/", "http://127.0.0.1:8443/platform/post/create"},
    };
    // Only scheme, host and port survive: /platform?x=1 is dropped before the form path is added,
    // and a home address without a final slash gives the same result as one with it.
    for (const auto& c : cases) EXPECT_EQ(wechat_channels_form_address(c.home), c.form) << c.home;
}

}  // namespace
}  // namespace qc
