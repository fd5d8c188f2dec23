// `quillcast run --adapter douyin-browser` against the simulated Douyin
// creator centre in headless Chromium: a single-page app that routes a
// visitor without login to its login view by script, renders the form late
// under a guide, and surrounds its publish button with decoys.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform_site_run.h"
#include "core/local_paths.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

// The real address; the browser's host-resolver rules send it to the
// simulated centre, which serves https (the browser reaches douyin.com only
// over https).
constexpr const char* SIM_DOUYIN_UPLOAD_URL = "https://creator.douyin.com/creator-micro/content/upload";

// 31 code points: one more than the centre takes.
const std::string LONG_TITLE = "第3集 晨雾散去之前，老街口的早点铺已经排起了长长的队伍热闹了";
// LONG_TITLE without its last character 了, so 30 code points. Both constants have to change
// together: the first test checks the length of the long one and that this one is its beginning.
const std::string CUT_TITLE = "第3集 晨雾散去之前，老街口的早点铺已经排起了长长的队伍热闹";

// Hands the site name, the platform and the upload address to the shared base. The tests then
// arrange a scenario and a task, run the command, and compare what the site received with the step
// log, the printed result and the files in the workspace.
class DouyinSiteTest : public testing::PlatformSiteRun {
protected:
    DouyinSiteTest() : PlatformSiteRun("douyin", PublishPlatform::DOUYIN, SIM_DOUYIN_UPLOAD_URL) {}

    // Counts the site's "decoy_clicked" events. The events are copied into a local first so that
    // begin and end belong to the same container; the cast makes the signed result of std::count
    // comparable with 0u.
    size_t decoy_clicks() const {
        auto events = site_->events();
        return static_cast<size_t>(std::count(events.begin(), events.end(), "decoy_clicked"));
    }
};

// The full path with a valid login. It covers the title cut, the clean-up of the topics, the
// choice of the publish button and the record left behind by each step.
TEST_F(DouyinSiteTest, LoggedInRunPublishesTheCutTitleAndOneTopicLinePastTheDecoys) {
    // Guards the test data. toUcs4 counts code points, the unit of the title limit, whereas the
    // size of the std::string would count UTF-8 bytes.
    ASSERT_EQ(QString::fromStdString(LONG_TITLE).toUcs4().size(), 31);
    // left() counts UTF-16 units. None of these characters needs a surrogate pair, so units and
    // code points agree here; a character such as an emoji in the titles would break that.
    ASSERT_EQ(QString::fromStdString(LONG_TITLE).left(QString::fromStdString(CUT_TITLE).size()).toStdString(),
              CUT_TITLE);
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}});
    // The four topics cover one clean-up rule each: surrounding spaces are trimmed, a leading # is
    // not doubled, a blank topic is dropped, and ## shrinks to one #. What is left is "#老街 #早点
    // #美食".
    create_task("dy-cut", LONG_TITLE, "清晨的老街\n热气腾腾", {" 老街 ", "#早点", "   ", "##美食"});

    testing::CliOutcome run = run_task("dy-cut", "douyin-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto submissions = site_->records("submission");
    // An ASSERT, because the lines below index the first submission. Exactly one also shows that
    // the publish click did not post twice.
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], CUT_TITLE);
    // The topics follow the description as one extra line, separated by single spaces. The
    // editor's HTML is printed on a mismatch because the description is typed into a
    // contenteditable element, where line breaks depend on the markup.
    EXPECT_EQ(submissions[0]["description"], "清晨的老街\n热气腾腾\n#老街 #早点 #美食") << submissions[0]["editor_html"];
    EXPECT_EQ(submissions[0]["video"], "clip.mp4");
    EXPECT_EQ(submissions[0]["declaration"], "内容由AI生成");
    EXPECT_EQ(submissions[0]["timing"], "now");
    EXPECT_EQ(decoy_clicks(), 0u);

    auto records = step_records("dy-cut");
    Json check = first_event(records, "login_check");
    EXPECT_EQ(check["logged_in"], true);
    // The step log names the cookies that prove the login but must not hold their values; the end
    // of the test checks the command's output for those values too.
    EXPECT_EQ(check["cookie_names"], Json::array({"sessionid", "sid_tt", "uid_tt"}));
    EXPECT_FALSE(check.contains("page_redirected"));
    EXPECT_EQ(first_event(records, "login_confirmed")["method"], "cookie");
    EXPECT_TRUE(all_events(records, "login_required").empty());

    Json truncated = first_event(records, "title_truncated");
    // The log keeps both lengths: 31 code points came in, 30 went out, and 30 is the limit. The
    // fill step below repeats 30 and 31, so it worked with the cut title and not with the task's
    // own.
    EXPECT_EQ(truncated["original_length"], 31);
    EXPECT_EQ(truncated["truncated_length"], 30);
    EXPECT_EQ(truncated["max_length"], 30);
    Json started = first_event(records, "title_fill_started");
    EXPECT_EQ(started["title_length"], 30);
    EXPECT_EQ(started["original_length"], 31);
    EXPECT_EQ(first_event(records, "description_fill_success")["note"], "verification relaxed for contenteditable");
    // Counted in characters with the topic line included: 5 + 1 + 4 for the two description lines
    // and their line feed, 1 more line feed, then 11 for "#老街 #早点 #美食", which makes 22.
    EXPECT_EQ(first_event(records, "description_fill_started")["content_length"], 22);
    // The topics already went in with the description, so a separate tag step would enter them a
    // second time. The log must say that the step was skipped.
    EXPECT_EQ(first_event(records, "tag_fill_skipped")["message"], "抖音话题已在简介中一起填写");
    Json clicked = first_event(records, "final_publish_clicked");
    // The exact match on a real button is the method expected for the default page. The next test
    // removes that button to reach the fallback by position.
    EXPECT_EQ(clicked["method"], "exact_button_click");
    EXPECT_EQ(clicked["tag"], "BUTTON");
    EXPECT_EQ(clicked["text"], "发布");
    // Searched as a substring, since a className can list several classes.
    EXPECT_NE(clicked["className"].get<std::string>().find("primary-cECiOJ"), std::string::npos);
    EXPECT_EQ(all_events(records, "final_publish_started").size(), 1u);  // the base's search never ran
    // The centre shows its toast for a moment and then routes to the works list, whose new entry reads
    // "审核中": each is the success proof, depending on what the verification pass sees first (the list may
    // render between its address check and its text check).
    Json success = first_event(records, "verify_publish_success");
    // Two strings in braces become a JSON array, so method and keyword are compared as a pair. A
    // keyword reported with the wrong method therefore does not pass.
    const Json seen = {success["method"], success["keyword"]};
    EXPECT_TRUE(seen == Json::array({"url_keyword", "content/manage"}) ||
                seen == Json::array({"text_keyword", "发布成功"}) || seen == Json::array({"text_keyword", "审核中"}))
        << success.dump();

    Json result = printed_json(run.out);
    EXPECT_EQ(result["status"], "published");
    EXPECT_EQ(result["evidence_dir"], path_text(workspace_ / "evidence" / "dy-cut"));
    // Compares names and order, so a missing, additional or misplaced screenshot fails. There is
    // no "after-login" entry because this run never had to wait for a login.
    EXPECT_EQ(screenshot_suffixes(result, "dy-cut"),
              (std::vector<std::string>{"opened", "video-selected", "after-basic-fields",
                                        "after-copyright", "form-filled", "before-final-publish",
                                        "after-final-publish-click", "verify-published", "manual-result"}));
    // The outcome is kept in two places, the printed result and the task file, and both have to
    // say "published".
    EXPECT_EQ(read_json_file(workspace_ / "tasks" / "dy-cut.json")["status"], "published");

    EXPECT_NE(run.out.find("  [提示] 标题截断到30字: " + CUT_TITLE + "\n"), std::string::npos);
    EXPECT_NE(run.out.find("  [OK] 发布按钮点击成功（exact_button_click）"), std::string::npos);
    expect_no_cookie_values(run.out + run.err, "the command's output");
}

// Covers the fallback for a page whose publish control is a div, together with two limits: a title
// of exactly the permitted length and a task without a description.
TEST_F(DouyinSiteTest, PublishControlOutsideAButtonIsFoundBelowTheHeadersOwn) {
    const std::string title = "第4集 雨后的巷子里，一只橘猫在屋檐下打盹儿，睡得正香甜呢。";  // exactly 30 code points
    ASSERT_EQ(QString::fromStdString(title).toUcs4().size(), 30);
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}, {"publish_control", "div"}});
    // The empty topic disappears, but the lone "#" stays in the text as a bare #, which is why the
    // expected description ends in "#巷子 #".
    create_task("dy-div", title, "", {"#巷子", "", "#"});

    testing::CliOutcome run = run_task("dy-div", "douyin-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], title);
    // An empty description with topics: the text begins with a line feed.
    EXPECT_EQ(submissions[0]["description"], "\n#巷子 #") << submissions[0]["editor_html"];
    EXPECT_EQ(decoy_clicks(), 0u);

    auto records = step_records("dy-div");
    // 30 code points are still within the limit, so a title of that length must go through without
    // a truncation event.
    EXPECT_TRUE(all_events(records, "title_truncated").empty());
    EXPECT_EQ(first_event(records, "login_confirmed")["method"], "cookie");
    EXPECT_TRUE(all_events(records, "login_required").empty());
    Json clicked = first_event(records, "final_publish_clicked");
    EXPECT_EQ(clicked["method"], "coordinate_filtered_click");
    EXPECT_EQ(clicked["tag"], "DIV");
    EXPECT_EQ(clicked["className"], "publish-control");
    // y grows downwards, so a position beyond 540 shows that the control low on the page was
    // clicked and not one in the header.
    EXPECT_GT(clicked["rect"]["y"].get<double>(), 540.0);
    // Nine, as in the first test: the fallback click changes the publish method but not the steps
    // that take a screenshot.
    EXPECT_EQ(screenshot_suffixes(printed_json(run.out), "dy-div").size(), 9u);
    EXPECT_NE(run.out.find("  [OK] 发布按钮点击成功（coordinate_filtered_click）"), std::string::npos);
}

// The centre receives the post and then shows a failure text. A recorded submission alone must
// therefore not count as published.
TEST_F(DouyinSiteTest, FailureTextEndsFailed) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "failure"}});
    create_task("dy-fail", "第5集 夜市", "小吃摊", {"夜市"});

    testing::CliOutcome run = run_task("dy-fail", "douyin-browser");

    EXPECT_EQ(run.exit_code, 4) << run.out << run.err;
    EXPECT_EQ(site_->records("submission").size(), 1u);
    auto records = step_records("dy-fail");
    Json failed = first_event(records, "verify_publish_failed");
    EXPECT_EQ(failed["method"], "failure_text_keyword");
    // This failure text itself contains 发布, so a loose search for that word could not tell it from
    // a success.
    EXPECT_EQ(failed["keyword"], "请修改后重新发布");
    EXPECT_TRUE(all_events(records, "verify_publish_success").empty());
    // The closing event has to be the last record, and it carries the same final status as the
    // printed result and the task file.
    EXPECT_EQ(records.back()["event"], "run_finished");
    EXPECT_EQ(records.back()["status"], "failed");
    Json result = printed_json(run.out);
    EXPECT_EQ(result["status"], "failed");
    // rfind with position 0 can match only at the very start, so this is a prefix test; the rest
    // of the message is left open.
    EXPECT_EQ(result["message"].get<std::string>().rfind("Manual result recorded: failed or abandoned.", 0), 0u);
    EXPECT_EQ(read_json_file(workspace_ / "tasks" / "dy-fail.json")["status"], "failed");
}

// Two ways a page lies about the outcome: a promotion that invites to
// 立即入驻 on every logged-in page (no lost session), and a refused post whose
// page moves to the centre's other form address, which holds the word
// "content/publish" (no success).
TEST_F(DouyinSiteTest, OutcomeIsJudgedFromProofNotFromLooseWordsAndAddresses) {
    // One row per outcome. The submissions value is used twice: as the number of new posts at the
    // site and as the number of success events in the log, because one may not occur without the
    // other.
    struct Case {
        const char* outcome;
        int exit_code;
        const char* status;
        size_t submissions;
    };
    for (const Case& c : {Case{"success", 0, "published", 1}, Case{"refused_reroute", 3, "waiting_user", 0}}) {
        SCOPED_TRACE(c.outcome);
        // Both cases share one site, whose records add up. After the first case the total is 1, so
        // the refused post has to be measured as 1 - 1 = 0 new submissions.
        const size_t before = site_->records("submission").size();
        site_->set_scenario({{"logged_in", true}, {"outcome", c.outcome}, {"promo", true}});
        // The outcome is part of the id, so that the second case gets its own step log and stored
        // result.
        const std::string id = std::string("dy-proof-") + c.outcome;
        create_task(id, "第6集 早市", "菜摊", {"早市"});

        testing::CliOutcome run = run_task(id, "douyin-browser");

        EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
        EXPECT_EQ(site_->records("submission").size() - before, c.submissions);
        auto records = step_records(id);
        // The promotion is shown in both cases, and its invitation to 立即入驻 must not be read as a
        // lost login in either of them.
        EXPECT_TRUE(all_events(records, "verify_login_lost").empty());
        EXPECT_EQ(all_events(records, "verify_publish_success").size(), c.submissions);
        // A refused post ends as waiting_user with exit code 3, unlike the failure text above,
        // which ends as failed with exit code 4.
        EXPECT_EQ(stored_result(id)["status"], c.status);
    }
}

// The same task as in the first test, but starting logged out. The submission must come out
// identical, which shows that the wait for the login loses nothing of the task.
TEST_F(DouyinSiteTest, FreshProfileLogsInDuringTheWaitThenPublishes) {
    create_task("dy-login", LONG_TITLE, "清晨的老街\n热气腾腾", {" 老街 ", "#早点", "   ", "##美食"});

    // Has to be set up before run_task, which returns only after the command has ended. The scan
    // must happen while the command is still waiting.
    scan_qr_when_asked({{"outcome", "success"}}, step_log("dy-login", true));
    testing::CliOutcome run = run_task("dy-login", "douyin-browser");

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], CUT_TITLE);
    EXPECT_EQ(submissions[0]["description"], "清晨的老街\n热气腾腾\n#老街 #早点 #美食") << submissions[0]["editor_html"];

    // The centre sent the visitor to its login view by script.
    auto site_events = site_->events();
    EXPECT_NE(std::find(site_events.begin(), site_events.end(), "login_redirect"), site_events.end());
    EXPECT_NE(std::find(site_events.begin(), site_events.end(), "qr_scanned"), site_events.end());

    auto records = step_records("dy-login");
    Json check = first_event(records, "login_check");
    EXPECT_EQ(check["logged_in"], false);
    EXPECT_FALSE(check.contains("page_redirected"));
    // Cookies and localStorage are checked separately, and both have to be negative before the
    // user is asked to log in.
    EXPECT_EQ(first_event(records, "login_check_localStorage")["logged_in"], false);
    EXPECT_EQ(first_event(records, "login_required")["status"], "waiting_user");
    auto polls = all_events(records, "login_poll");
    ASSERT_FALSE(polls.empty());
    // The last poll is the one that ended the wait. Its cookies were enough by themselves, as
    // localStorage still showed no login.
    EXPECT_EQ(polls.back()["cookie_ok"], true);
    EXPECT_EQ(polls.back()["localStorage_ok"], false);
    EXPECT_EQ(polls.back()["cookie_names"], Json::array({"sessionid", "sid_tt", "uid_tt"}));
    auto confirmed = all_events(records, "login_confirmed");
    ASSERT_EQ(confirmed.size(), 1u);
    // The confirmation reports the waiting time of that last poll, so no further poll or delay
    // lies between detection and confirmation.
    EXPECT_EQ(confirmed[0]["waited_s"], polls.back()["waited_s"]);

    Json result = printed_json(run.out);
    EXPECT_EQ(result["status"], "published");
    EXPECT_EQ(result["evidence_dir"], path_text(workspace_ / "evidence" / "dy-login"));
    // The list of the first test with "after-login" added between opening the page and choosing
    // the video.
    EXPECT_EQ(screenshot_suffixes(result, "dy-login"),
              (std::vector<std::string>{"opened", "after-login", "video-selected", "after-basic-fields",
                                        "after-copyright", "form-filled", "before-final-publish",
                                        "after-final-publish-click", "verify-published", "manual-result"}));
    EXPECT_EQ(read_json_file(workspace_ / "tasks" / "dy-login.json")["status"], "published");

    EXPECT_NE(run.out.find("\n抖音 login is required.\n"), std::string::npos);
    EXPECT_NE(run.out.find("Login detected after "), std::string::npos);
    EXPECT_NE(run.out.find("s! (method: cookie)"), std::string::npos);
    expect_no_cookie_values(run.out + run.err, "the command's output");
}

// Nobody scans the code, so the wait runs out. That is not a failed publication: the user can log
// in and run again, hence exit code 3 and waiting_user.
TEST_F(DouyinSiteTest, LoginNeverCompletedEndsWaitingForTheUser) {
    site_->set_scenario({{"outcome", "success"}});
    create_task("dy-nologin", "第6集 等待", "没有人扫码", {});

    testing::CliOutcome run = run_task("dy-nologin", "douyin-browser");

    EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
    EXPECT_TRUE(site_->records("submission").empty());
    auto records = step_records("dy-nologin");
    // 60 polls over 180 s is one every 3 s. The progress line for 90 s checked below therefore
    // belongs to the 30th poll.
    EXPECT_EQ(all_events(records, "login_poll").size(), 60u);
    Json timeout = first_event(records, "login_timeout");
    // Only the login step is marked failed; the run as a whole still ends as waiting_user.
    EXPECT_EQ(timeout["status"], "failed");
    EXPECT_EQ(timeout["waited_s"], 180);
    EXPECT_EQ(records.back()["event"], "run_finished");
    EXPECT_EQ(records.back()["status"], "waiting_user");
    Json result = printed_json(run.out);
    EXPECT_EQ(result["status"], "waiting_user");
    EXPECT_EQ(result["message"].get<std::string>().rfind(
                  "Douyin browser opened, but login state was not confirmed yet. Please complete login in the "
                  "opened browser and run again.",
                  0),
              0u);
    // The "after-login" picture is taken even though the login never came. Nothing follows it,
    // because the run stops before a video is chosen.
    EXPECT_EQ(screenshot_suffixes(result, "dy-nologin"), (std::vector<std::string>{"opened", "after-login"}));
    EXPECT_NE(run.out.find("  Still waiting for login... (90/180s)"), std::string::npos);
    EXPECT_NE(run.out.find("Login not detected within 180s.\n"), std::string::npos);
}

// Runs check-page three times: without a video, with one, and with a path that does not exist. The
// site's events and records show how far the first two went.
TEST_F(DouyinSiteTest, CheckPageSeesTheLoginAndTheVideoInputWithoutTouchingThePage) {
    site_->set_scenario({{"logged_in", true}});

    testing::CliOutcome check = quillcast({"check-page", "--platform", "douyin", "--json"});

    Json record = printed_json(check.out);
    ASSERT_TRUE(record.is_object()) << check.out << check.err;
    EXPECT_EQ(record["login"]["logged_in"], true);
    EXPECT_EQ(record["login"]["cookie_names"], Json::array({"sessionid", "sid_tt", "uid_tt"}));
    EXPECT_EQ(record["url"], SIM_DOUYIN_UPLOAD_URL);
    for (const auto& table : record["tables"]) {
        if (table["name"] == "VIDEO_INPUT_SELECTORS") {
            EXPECT_EQ(table["chosen"], "input[type='file'][accept*='video']");
        }
    }
    // The centre renders the form only after a video was handed over, so
    // the title and the publish button cannot be seen by a check.
    EXPECT_EQ(record["broken_tables"], Json::array({"TITLE_SELECTORS", "PUBLISH_BUTTON_SELECTORS"}));
    // Tables without a match give exit code 4, although the login itself was found.
    EXPECT_EQ(check.exit_code, 4);
    auto events = site_->events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "upload_done"), 0);
    EXPECT_TRUE(site_->records("submission").empty());

    // With a video the check reaches the form behind the upload, and still
    // publishes nothing.
    const fs::path video = workspace_ / "videos" / "check.mp4";
    fs::create_directories(video.parent_path());
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the command starts. The simulated site does not need a playable file.
    std::ofstream(video) << "not really a video";
    testing::CliOutcome with_video =
        quillcast({"check-page", "--platform", "douyin", "--video", path_text(video), "--json"});
    record = printed_json(with_video.out);
    ASSERT_TRUE(record.is_object()) << with_video.out << with_video.err;
    // With the form rendered, the title and the publish button are found as well. The broken list
    // becomes empty and the exit code changes from 4 to 0.
    EXPECT_EQ(with_video.exit_code, 0) << record.dump(2);
    EXPECT_EQ(record["video_handed_over"], true);
    EXPECT_EQ(record["broken_tables"], Json::array());
    // Handing over a video can leave something behind at the centre, so the record has to mention
    // the draft (草稿).
    EXPECT_NE(record["draft_note"].get<std::string>().find("草稿"), std::string::npos);
    // Fetched again because the earlier variable holds the events from before this run. One upload
    // and no publish click mark how far a check may go.
    events = site_->events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "upload_done"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "publish_clicked"), 0);
    EXPECT_TRUE(site_->records("submission").empty());

    // A video path that does not exist is an input error with exit code 2, distinct from the 4 for
    // a page that does not match.
    testing::CliOutcome missing = quillcast({"check-page", "--platform", "douyin", "--video", "nope.mp4", "--json"});
    EXPECT_EQ(missing.exit_code, 2) << missing.out;
}

}  // namespace
}  // namespace qc
