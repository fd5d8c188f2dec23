// `quillcast run --adapter xiaohongshu-browser` against the simulated
// Xiaohongshu creator centre in headless Chromium: the way back from the
// creator home page, the upload wait, the cut title, the typed description,
// topics confirmed from the suggestion list, and publishing through the
// page's publish component with the originality pop-up.

#include <algorithm>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "adapters/xiaohongshu_browser.h"
#include "platform_site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using testing::PlatformSiteRun;

// Drives the publishing command against a simulated Xiaohongshu creator site, from the publish
// address to the final press, and tests the text rules on their own at the end. The browser cases
// pick a variant of the site through the scenario: whether the publish address redirects to the
// home page, whether the originality pop-up appears and whether the publish component has a
// callable function. The run's choices are read back from the step log, while the site's
// submission records show what arrived; both are checked because a logged press is no proof of a
// submission.
constexpr const char* SIM_XIAOHONGSHU_UPLOAD_URL =
    "http://creator.xiaohongshu.com/publish/publish?from=homepage&target=video";

// 25 characters; the platform takes 20.
constexpr const char* LONG_TITLE = "晨光里的旧城老街城墙与清晨的第一班公交车和早点铺子";
// Loses the last five characters, 和早点铺子. The 20 that stay take 60 bytes in UTF-8, so a cut counted
// in bytes would give a different title.
constexpr const char* CUT_TITLE = "晨光里的旧城老街城墙与清晨的第一班公交车";

class XiaohongshuSiteTest : public PlatformSiteRun {
protected:
    XiaohongshuSiteTest()
        : PlatformSiteRun("xiaohongshu", PublishPlatform::XIAOHONGSHU, SIM_XIAOHONGSHU_UPLOAD_URL) {}

    // Collects one field of each event with this name, in log order. A record without the key adds
    // an empty string, so the result has one entry per event; a value that is not a string makes
    // value() throw.
    static std::vector<std::string> event_values(const std::vector<Json>& records, const std::string& event,
                                                 const std::string& key) {
        std::vector<std::string> values;
        for (const auto& record : all_events(records, event)) values.push_back(record.value(key, ""));
        return values;
    }
};

TEST_F(XiaohongshuSiteTest, ReachesThePublishPageFromTheHomePageAndPublishesTheExactNote) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}, {"topics_without_suggestions", {"冷门"}}});
    PublishTask task = make_platform_task("xhs-ok");
    task.title = LONG_TITLE;
    // Twelve tags: only the first ten are tried; "##" is empty after
    // cleaning and "冷门" gets no suggestion list.
    task.tags = {"#旧城", " 纪录片 ", "##", "冷门", "老街", "城墙", "清晨", "公交", "早点", "街巷", "第十一", "第十二"};
    create_task(task);

    auto run = run_task("xhs-ok", "xiaohongshu-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u) << run.out;
    EXPECT_EQ(submissions[0]["title"], CUT_TITLE);
    // The topics are joined by one space on a line of their own. 冷门 has left no trace, since text
    // typed without being confirmed would otherwise be published as plain words.
    EXPECT_EQ(submissions[0]["description"],
              "第一行简介\n第二行：拍摄于 2024 年\n#旧城[话题]# #纪录片[话题]# #老街[话题]# #城墙[话题]# "
              "#清晨[话题]# #公交[话题]# #早点[话题]# #街巷[话题]#");
    EXPECT_EQ(submissions[0]["topics"], Json::array({"旧城", "纪录片", "老街", "城墙", "清晨", "公交", "早点", "街巷"}));
    EXPECT_EQ(submissions[0]["original"], true);
    EXPECT_EQ(submissions[0]["video"], "clip.mp4");
    EXPECT_EQ(stored_task("xhs-ok")["status"], "published");

    auto records = read_records(step_log("xhs-ok", false));
    // First visit: the publish address leads to the creator home page.
    auto site_events = site_->events();
    EXPECT_NE(std::find(site_events.begin(), site_events.end(), "redirected_home"), site_events.end());
    EXPECT_FALSE(all_events(records, "redirected_to_homepage").empty());
    Json entry = first_event(records, "publish_entry_clicked");
    EXPECT_EQ(entry["method"], "js_click");
    EXPECT_EQ(entry["text"], "发布视频笔记");
    EXPECT_EQ(first_event(records, "goto_upload_final")["url"], SIM_XIAOHONGSHU_UPLOAD_URL);
    // goto_upload_success belongs to the direct way in; after a redirect the arrival is logged as
    // goto_upload_final.
    EXPECT_TRUE(all_events(records, "goto_upload_success").empty());
    EXPECT_FALSE(all_events(records, "video_upload_completed").empty());
    Json title = first_event(records, "title_fill_started");
    EXPECT_EQ(title["title_length"], 20);
    EXPECT_EQ(title["truncated_from"], 25);
    Json count = first_event(records, "tag_count_warning");
    EXPECT_EQ(count["status"], "warning");
    EXPECT_EQ(count["original_count"], 12);
    EXPECT_EQ(count["truncated_tags"].size(), 10u);
    // The first ten tags lose "##" before any typing, so nine are started. 冷门 gets no suggestion
    // and is erased, which leaves the eight topics of the submission; the total in the summary
    // below still counts all ten.
    EXPECT_EQ(event_values(records, "tag_fill_started", "tag"),
              (std::vector<std::string>{"旧城", "纪录片", "冷门", "老街", "城墙", "清晨", "公交", "早点", "街巷"}));
    EXPECT_EQ(event_values(records, "tag_candidate_not_found", "tag"), std::vector<std::string>{"冷门"});
    Json erased = first_event(records, "tag_fill_skipped");
    EXPECT_EQ(erased["tag"], "冷门");
    EXPECT_EQ(erased["message"], "话题候选未出现，已清除输入");
    Json summary = first_event(records, "tag_fill_summary");
    EXPECT_EQ(summary["filled_tags"], submissions[0]["topics"]);
    EXPECT_EQ(summary["total"], 10);
    EXPECT_EQ(first_event(records, "copyright_fill_skipped")["message"],
              "小红书原创声明在发布时弹窗处理，不在发布前预勾选");
    // The first call of the publish component asks for the declaration; it
    // is declared in the pop-up and the component is called again.
    EXPECT_EQ(first_event(records, "onPublish_called")["result"],
              Json({{"success", true}, {"method", "_onPublish_callback"}}));
    EXPECT_EQ(first_event(records, "original_popup_check")["type"], "modal");
    EXPECT_EQ(first_event(records, "declare_original_in_popup")["method"], "declare_button");
    Json clicked = first_event(records, "final_publish_clicked");
    // A success result from the first call means just that the function ran; the publish counts
    // once the retry has led to the success page.
    EXPECT_EQ(clicked["method"], "onPublish_retry");
    EXPECT_EQ(clicked["url"], "http://creator.xiaohongshu.com/publish/success");
    Json success = first_event(records, "verify_publish_success");
    EXPECT_EQ(success["method"], "url_keyword");
    EXPECT_EQ(success["keyword"], "publish/success");
    EXPECT_EQ(all_events(records, "run_finished").back()["status"], "published");
    EXPECT_NE(run.out.find("[小红书] 被重定向到首页，点击'发布视频笔记'入口..."), std::string::npos);
    expect_no_cookie_values(run.out + run.err, "the command's output");
}

TEST_F(XiaohongshuSiteTest, FreshProfileLogsInDuringTheWaitThenReopensThePublishPage) {
    // Every fresh load of the publish address leads to the home page, also
    // the one after the login.
    PublishTask task = make_platform_task("xhs-qr", "videos");
    create_task(task);
    scan_qr_when_asked({{"outcome", "success"}, {"first_visit_redirect", "always"}}, step_log("xhs-qr", true));

    auto run = run_task("xhs-qr", "xiaohongshu-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], task.title);
    EXPECT_EQ(submissions[0]["topics"], Json::array({"旧城", "纪录片"}));
    auto records = read_records(step_log("xhs-qr", true));
    Json check = first_event(records, "login_check");
    EXPECT_EQ(check["logged_in"], false);
    EXPECT_EQ(check["page_redirected"], true);
    // The last login_confirmed is taken, and the wait is given as a lower bound because its exact
    // length depends on when a poll sees the new cookies.
    Json confirmed = all_events(records, "login_confirmed").back();
    EXPECT_GE(confirmed["waited_s"].get<int>(), 3);
    EXPECT_EQ(all_events(records, "login_poll").back()["cookie_names"],
              Json::array({"a1", "access-token-creator.xiaohongshu.com", "galaxy_creator_session_id", "webId",
                           "xsecappid"}));
    EXPECT_NE(run.out.find("Xiaohongshu login is required."), std::string::npos);
    // This is where the browser landed after the login, not the publish address, so the entry has
    // to be clicked now. The single click counted below belongs to this second opening.
    EXPECT_EQ(first_event(records, "reopen_after_login")["url"], "http://creator.xiaohongshu.com/new/home");
    EXPECT_EQ(all_events(records, "publish_entry_clicked").size(), 1u);
    EXPECT_TRUE(fs::exists(workspace_ / "platforms" / "xiaohongshu" / "screenshots" / "xhs-qr-reopened.png"));
    EXPECT_TRUE(fs::is_directory(workspace_ / "platforms" / "xiaohongshu" / "profiles" / "pagedriver"));
    EXPECT_EQ(stored_result("xhs-qr")["status"], "published");
}

TEST_F(XiaohongshuSiteTest, FailureTextEndsFailed) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "failure"}, {"first_visit_redirect", false}});
    create_task(make_platform_task("xhs-fail"));

    auto run = run_task("xhs-fail", "xiaohongshu-browser");

    EXPECT_EQ(run.exit_code, 4) << run.out << run.err;
    Json result = stored_result("xhs-fail");
    EXPECT_EQ(result["status"], "failed");
    // rfind with start position 0 can match at the very beginning only, so this checks that the
    // message starts with the text.
    EXPECT_EQ(result["message"].get<std::string>().rfind("Manual result recorded: failed or abandoned.", 0), 0u);
    auto records = read_records(step_log("xhs-fail", false));
    EXPECT_EQ(first_event(records, "goto_upload_success")["method"], "direct_url");
    Json failed = first_event(records, "verify_publish_failed");
    EXPECT_EQ(failed["keyword"], "发布失败");
    // The press reached the site, as the submission below shows, yet a run that ends in the
    // failure text logs no final click. The number of submissions is left open; one or more will
    // do.
    EXPECT_TRUE(all_events(records, "final_publish_clicked").empty());
    EXPECT_EQ(all_events(records, "run_finished").back()["status"], "failed");
    EXPECT_FALSE(site_->records("submission").empty());
}

TEST_F(XiaohongshuSiteTest, LoginNeverCompletedEndsWaitingForTheUser) {
    site_->set_scenario({{"outcome", "success"}});
    create_task(make_platform_task("xhs-nologin"));

    auto run = run_task("xhs-nologin", "xiaohongshu-browser");

    EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
    EXPECT_EQ(stored_task("xhs-nologin")["status"], "waiting_user");
    auto records = read_records(step_log("xhs-nologin", false));
    EXPECT_EQ(first_event(records, "login_timeout")["waited_s"], 180);
    EXPECT_EQ(all_events(records, "run_finished").back()["status"], "waiting_user");
    // The result is saved after run_finished, so run_finished is not the last entry and does not
    // mean that the result is already on disk.
    EXPECT_EQ(records.back()["event"], "result_saved");
    EXPECT_TRUE(site_->records("submission").empty());
}

// Without the component's publish function the pop-up attempts find
// nothing, and the click on the component's right half publishes.
TEST_F(XiaohongshuSiteTest, MissingPublishFunctionFallsBackToTheCoordinateClick) {
    site_->set_scenario({{"logged_in", true},
                         {"outcome", "success"},
                         {"first_visit_redirect", false},
                         {"original_popup", false},
                         {"no_callback", true}});
    create_task(make_platform_task("xhs-coord"));

    auto run = run_task("xhs-coord", "xiaohongshu-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto records = read_records(step_log("xhs-coord", false));
    EXPECT_EQ(first_event(records, "onPublish_called")["result"],
              Json({{"success", false}, {"reason", "no_callback"}}));
    // Three rounds look for the pop-up before the run gives up on it. As none finds one, the
    // component is not called again and the click by position takes over.
    EXPECT_EQ(all_events(records, "handling_original_popup").size(), 3u);
    EXPECT_TRUE(all_events(records, "retry_onPublish_after_popup").empty());
    EXPECT_EQ(first_event(records, "final_publish_clicked")["method"], "coordinate_click_right");
    EXPECT_EQ(site_->records("submission").size(), 1u);
}

// The 2026 build: no publish function, the buttons behind a closed shadow
// root, and a click on the component's right half lands on nothing. The run
// presses 发布 itself; an account without a bound phone takes that press and
// submits nothing, which is never a publish.
TEST_F(XiaohongshuSiteTest, On2026BuildThePublishButtonInTheClosedRootIsPressed) {
    // One row per kind of account: with a phone bound the press gives exit code 0, one submission
    // and published; without one the same press gives exit code 3, no submission and waiting_user.
    struct Case {
        bool no_phone;
        int exit_code;
        size_t submissions;
        const char* status;
    };
    for (const Case& c : {Case{false, 0, 1, "published"}, Case{true, 3, 0, "waiting_user"}}) {
        SCOPED_TRACE(c.no_phone ? "no phone" : "phone bound");
        // Both rounds share one site, whose records add up. The first round leaves one submission,
        // so the second starts with 1, ends with 1 and must yield a difference of 0; a bare count
        // would report 1.
        const size_t before = site_->records("submission").size();
        site_->set_scenario({{"logged_in", true},
                             {"outcome", "success"},
                             {"first_visit_redirect", false},
                             {"original_popup", false},
                             {"build", "2026"},
                             {"no_phone", c.no_phone}});
        const std::string id = c.no_phone ? "xhs-2026-nophone" : "xhs-2026";
        create_task(make_platform_task(id));

        auto run = run_task(id, "xiaohongshu-browser");

        EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
        EXPECT_EQ(site_->records("submission").size() - before, c.submissions);
        auto records = read_records(step_log(id, false));
        EXPECT_EQ(first_event(records, "onPublish_called")["result"],
                  Json({{"success", false}, {"reason", "no_callback"}}));
        // Logged in both rounds: the click by position is tried before the button itself is
        // pressed.
        EXPECT_FALSE(all_events(records, "coord_click_no_redirect").empty());
        if (!c.no_phone) {
            EXPECT_EQ(first_event(records, "final_publish_clicked")["method"], "publish_button");
        }
        EXPECT_EQ(all_events(records, "verify_publish_success").size(), c.submissions);
        EXPECT_EQ(stored_result(id)["status"], c.status);
    }
}

// The read-only page check finds the video input, the title field (present
// before the upload, shown after it) and the publish component.
TEST_F(XiaohongshuSiteTest, PageCheckFindsThePublishPagesTables) {
    site_->set_scenario({{"logged_in", true}, {"first_visit_redirect", false}});

    auto check = quillcast({"check-page", "--platform", "xiaohongshu", "--json"});

    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    Json record = printed_json(check.out);
    EXPECT_EQ(record["status"], "ok");
    EXPECT_EQ(record["upload_url"], SIM_XIAOHONGSHU_UPLOAD_URL);
    EXPECT_EQ(record["broken_tables"], Json::array());
    std::map<std::string, Json> chosen;
    for (const auto& table : record["tables"]) chosen[table["name"]] = table["chosen"];
    EXPECT_EQ(chosen["VIDEO_INPUT_SELECTORS"], ".upload-input");
    EXPECT_EQ(chosen["TITLE_SELECTORS"], ".d-input-wrapper .d-input input");
    EXPECT_EQ(chosen["PUBLISH_BUTTON_SELECTORS"], "xhs-publish-btn");
    auto events = site_->events();
    // The title field was found without an upload, so the check has to leave the site with no
    // finished upload.
    EXPECT_EQ(std::count(events.begin(), events.end(), "upload_done"), 0);
    EXPECT_TRUE(site_->records("submission").empty());
}

// ---- text rules ----

TEST(XiaohongshuTextRules, TitleKeepsTheFirstTwentyCharacters) {
    const struct {
        std::string title;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"短标题", "短标题"},
        {"一二三四五六七八九十一二三四五六七八九十", "一二三四五六七八九十一二三四五六七八九十"},
        {LONG_TITLE, CUT_TITLE},
        {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
        {"😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"},
    };
    // Cuts by character, not by byte. Titles of up to 20 characters pass unchanged, the row with
    // exactly 20 guarding the boundary; the alphabet stops at t, its 20th letter, and an emoji
    // counts as one although it takes four bytes.
    for (const auto& c : cases) EXPECT_EQ(xiaohongshu_title(c.title), c.expected) << c.title;
}

TEST(XiaohongshuTextRules, TopicTextDropsSpaceAndLeadingMarks) {
    const struct {
        std::string tag;
        std::string expected;
    } cases[] = {
        {"旧城", "旧城"}, {"#旧城", "旧城"}, {" ##旧城 ", "旧城"}, {"\u3000纪录片\u3000", "纪录片"},
        {"#", ""},        {"  ", ""},       {"# x", " x"},       {"a#b", "a#b"},
    };
    // Outer space goes first, the ideographic space U+3000 included, then the leading marks: "
    // ##旧城 " becomes "##旧城" and then "旧城". Nothing is trimmed once the marks are gone, so "# x"
    // keeps its space, and a mark inside a tag, as in "a#b", stays. An empty result means there is
    // no topic to type, as with "##" in the publishing test above.
    for (const auto& c : cases) EXPECT_EQ(xiaohongshu_topic_text(c.tag), c.expected) << c.tag;
}

}  // namespace
}  // namespace qc
