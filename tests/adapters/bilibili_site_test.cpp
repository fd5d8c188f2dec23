// The Bilibili adapter against the simulated creator centre in headless
// Chromium: what the platform receives, and how every ending is recorded.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "adapters/bilibili_browser.h"
#include "core/cancellation.h"
#include "core/local_paths.h"
#include "core/publish_result.h"
#include "publishing/local_storage.h"
#include "publishing/publisher_runner.h"
#include "site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using testing::SiteRunTest;

// Helpers for reading what a run leaves behind. A typical test sets a scenario on the simulated
// site, runs the adapter and compares three views of the same run: the returned result, the JSON
// records of the step log and the submissions the site received.
class BilibiliSiteTest : public SiteRunTest {
protected:
    // The log of a task whose video is outside a "videos" folder.
    fs::path default_log(const std::string& task_id) const { return workspace_ / "logs" / (task_id + ".jsonl"); }

    // Tells only whether the event occurred, not how often or where; tests that depend on count or
    // order work on the event names or the records themselves.
    static bool has_event(const std::vector<Json>& records, const std::string& event) {
        auto names = event_names(records);
        return std::find(names.begin(), names.end(), event) != names.end();
    }

    // Joins the names of the PNG files in the order they were recorded, without folder or
    // extension and each followed by a space. Expected texts therefore end in a space too. Other
    // evidence, such as the step log, is left out, and a run without screenshots gives an empty
    // text.
    static std::string screenshot_suffixes(const PublishResult& result) {
        std::string out;
        for (const auto& path : result.evidence_paths)
            if (path.size() > 4 && path.substr(path.size() - 4) == ".png") out += fs::path(path).stem().string() + " ";
        return out;
    }

    // Reads the log as raw text rather than as records, so a cookie value would be found in
    // whichever field or message it stood. The console is checked as well, because the adapter
    // reports its login steps there too.
    void expect_secret_free(const fs::path& log) {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        expect_no_cookie_values(text, "the step log");
        expect_no_cookie_values(console_.str(), "the console");
    }
};

TEST_F(BilibiliSiteTest, LoggedInRunPublishesExactlyTheTaskContent) {
    // The login exists from the start here, so the run goes past the QR wait, and the log must
    // hold no login_required event.
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}});
    PublishTask task = make_task("bili-ok");
    PublishResult result = run_bilibili_adapter(task);

    EXPECT_EQ(result.status, TaskStatus::PUBLISHED) << result.message << " " << result.error.value_or("");
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], task.title);
    EXPECT_EQ(submissions[0]["description"], task.description);
    // The task carries three tags, as tag_count in the first record shows, but "##" is skipped, so
    // two reach the platform.
    EXPECT_EQ(submissions[0]["tags"], Json::array({"旧城", "纪录片"}));
    EXPECT_EQ(submissions[0]["declaration"], "含AI生成内容");
    EXPECT_EQ(submissions[0]["video"], "clip.mp4");

    const fs::path log = default_log("bili-ok");
    auto records = read_records(log);
    // Fatal, because front() and back() on an empty list would be undefined behaviour.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front()["event"], "run_started");
    EXPECT_NE(records.front()["platform"], "bilibili");  // the operating system, in this one record
    EXPECT_EQ(records.front()["tag_count"], 3);
    EXPECT_EQ(records[1]["platform"], "bilibili");
    EXPECT_TRUE(has_event(records, "login_confirmed"));
    EXPECT_FALSE(has_event(records, "login_required"));
    EXPECT_EQ(first_event(records, "dialog_dismissed")["selector"], ".videoup-notification-dialog .bcc-dialog__close");
    Json skipped = first_event(records, "tag_fill_skipped");
    EXPECT_EQ(skipped["tag"], "##");
    Json verified = first_event(records, "tag_fill_verified");
    // Two lists are compared: the tags the adapter filled in and the tags it then saw on the page.
    // Both must lack the skipped "##".
    EXPECT_EQ(verified["filled_tags"], Json::array({"旧城", "纪录片"}));
    EXPECT_EQ(verified["visible_tags"], Json::array({"旧城", "纪录片"}));
    EXPECT_EQ(first_event(records, "copyright_fill_success")["method"], "click_option");
    Json success = first_event(records, "verify_publish_success");
    EXPECT_EQ(success["method"], "text_keyword");
    EXPECT_EQ(success["keyword"], "稿件投递成功");
    EXPECT_EQ(records.back()["event"], "run_finished");
    EXPECT_EQ(records.back()["status"], "published");

    // Names and order are both fixed, so a screenshot added, dropped or moved between steps has to
    // be reflected here.
    EXPECT_EQ(screenshot_suffixes(result),
              "bili-ok-opened bili-ok-video-selected bili-ok-after-basic-fields bili-ok-after-copyright "
              "bili-ok-form-filled bili-ok-before-final-publish bili-ok-after-final-publish-click "
              "bili-ok-verify-published bili-ok-manual-result ");
    for (const auto& path : result.evidence_paths) EXPECT_TRUE(fs::exists(path)) << path;
    // The step log is appended after the screenshots, which is why it is the last path and does
    // not appear in the list above.
    EXPECT_EQ(result.evidence_paths.back(), path_text(log));
    EXPECT_EQ(result.evidence_dir, path_text(workspace_ / "evidence" / "bilibili" / "bili-ok"));
    // rfind with start position 0 can match only at the beginning, so comparing with 0 is a prefix
    // test; the message may go on after the log's path.
    EXPECT_EQ(result.message.rfind("Manual result recorded: published. Step log: " + path_text(log), 0), 0u);
    EXPECT_NE(console_.str().find("  [OK] 页面文本匹配成功关键词 '稿件投递成功'"), std::string::npos);
    expect_secret_free(log);
}

TEST_F(BilibiliSiteTest, LoginCompletedDuringTheWaitThenPublishes) {
    // The "videos" folder moves the run's files: log, screenshots and profile lie under
    // platforms/bilibili instead of the workspace's own logs and evidence folders.
    PublishTask task = make_task("bili-qr", "videos");
    const fs::path log = workspace_ / "platforms" / "bilibili" / "logs" / "bili-qr.jsonl";
    // Has to be set up before the run, because the call below blocks until the run has ended. The
    // log path is where the request for a login shows up.
    scan_qr_when_asked({{"outcome", "success"}}, log);
    PublishResult result = run_bilibili_adapter(task);

    EXPECT_EQ(result.status, TaskStatus::PUBLISHED) << result.message << " " << result.error.value_or("");
    auto records = read_records(log);
    Json check = first_event(records, "login_check");
    EXPECT_EQ(check["logged_in"], false);
    EXPECT_EQ(check["page_redirected"], true);
    EXPECT_EQ(first_event(records, "login_required")["status"], "waiting_user");
    // The loop keeps the last matching record, unlike first_event. If none matches, the value
    // stays null and the is_object assertion fails before a field is read.
    Json confirmed;
    for (const auto& record : records)
        if (record["event"] == "login_confirmed") confirmed = record;
    ASSERT_TRUE(confirmed.is_object());
    // At least one wait must have passed: the polls are a nominal 3 seconds apart, as the 60 polls
    // in 180 seconds of the next test show.
    EXPECT_GE(confirmed["waited_s"].get<int>(), 3);
    Json last_poll;
    for (const auto& record : records)
        if (record["event"] == "login_poll") last_poll = record;
    ASSERT_TRUE(last_poll.is_object());
    EXPECT_EQ(last_poll["logged_in"], true);
    // The log holds the names of the cookies and not their values. The three are the ones
    // LOGIN_REQUIRED_COOKIES lists, though in another order.
    EXPECT_EQ(last_poll["cookie_names"], Json::array({"DedeUserID", "SESSDATA", "bili_jct"}));
    EXPECT_NE(console_.str().find("Bilibili login is required."), std::string::npos);
    EXPECT_NE(console_.str().find("Login detected after "), std::string::npos);
    EXPECT_EQ(site_->records("submission").size(), 1u);
    EXPECT_TRUE(fs::exists(workspace_ / "platforms" / "bilibili" / "screenshots" / "bili-qr-after-login.png"));
    EXPECT_TRUE(fs::is_directory(workspace_ / "platforms" / "bilibili" / "profiles" / "pagedriver"));
    expect_secret_free(log);
}

TEST_F(BilibiliSiteTest, LoginNeverCompletedEndsWaitingForTheUser) {
    // No "logged_in" entry and nobody to scan the code, so the wait runs to its end.
    site_->set_scenario({{"outcome", "success"}});
    PublishResult result = run_bilibili_adapter(make_task("bili-nologin"));

    EXPECT_EQ(result.status, TaskStatus::WAITING_USER);
    EXPECT_EQ(result.message.rfind("Bilibili browser opened, but login state was not confirmed yet. Please complete "
                                   "login in the opened browser and run again. Step log: ",
                                   0),
              0u);
    auto records = read_records(default_log("bili-nologin"));
    // A nominal figure, since the test program shortens the real waits; 180 seconds at 3 seconds
    // per poll give the 60 polls counted below.
    EXPECT_EQ(first_event(records, "login_timeout")["waited_s"], 180);
    auto names = event_names(records);
    EXPECT_EQ(std::count(names.begin(), names.end(), "login_poll"), 60);
    EXPECT_EQ(records.back()["event"], "run_finished");
    EXPECT_EQ(records.back()["status"], "waiting_user");
    // Two screenshots and no more: the run stops before it selects the video, so the next run can
    // start over once the login is done.
    EXPECT_EQ(screenshot_suffixes(result), "bili-nologin-opened bili-nologin-after-login ");
    EXPECT_TRUE(site_->records("submission").empty());
}

TEST_F(BilibiliSiteTest, FailureTextEndsFailed) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "failure"}});
    PublishResult result = run_bilibili_adapter(make_task("bili-fail"));

    EXPECT_EQ(result.status, TaskStatus::FAILED);
    // A refusal by the platform is a regular outcome, so the status is FAILED but no error is set.
    // A run broken off by an exception does set one, as with the killed browser below.
    EXPECT_FALSE(result.error.has_value());
    EXPECT_EQ(result.message.rfind("Manual result recorded: failed or abandoned.", 0), 0u);
    auto records = read_records(default_log("bili-fail"));
    Json failed = first_event(records, "verify_publish_failed");
    EXPECT_EQ(failed["keyword"], "投稿失败");
    EXPECT_EQ(failed["method"], "failure_text_keyword");
    EXPECT_EQ(records.back()["status"], "failed");
    EXPECT_NE(screenshot_suffixes(result).find("bili-fail-verify-failed"), std::string::npos);
}

TEST_F(BilibiliSiteTest, NoDecisionEndsWaitingAfterAutoDetection) {
    // The site takes the submission but shows neither success nor failure, so the adapter cannot
    // decide by itself.
    site_->set_scenario({{"logged_in", true}, {"outcome", "none"}});
    PublishResult result = run_bilibili_adapter(make_task("bili-none"));

    EXPECT_EQ(result.status, TaskStatus::WAITING_USER);
    EXPECT_EQ(result.message.rfind("Manual result recorded: still waiting for user action", 0), 0u);
    auto records = read_records(default_log("bili-none"));
    // Equals PUBLISH_VERIFY_TIMEOUT_SECONDS of the built-in Bilibili table; a different value
    // there changes this record.
    EXPECT_EQ(first_event(records, "verify_publish_timeout")["waited_s"], 30);
    Json automatic = first_event(records, "manual_result_auto");
    // With nobody at a terminal to ask, the result is settled automatically, and as waiting rather
    // than as published or failed.
    EXPECT_EQ(automatic["reason"], "non-interactive");
    EXPECT_FALSE(has_event(records, "verify_publish_success"));
    EXPECT_EQ(records.back()["status"], "waiting_user");
    EXPECT_NE(console_.str().find("Auto-detect timeout, defaulting to WAITING_USER"), std::string::npos);
    // The video did reach the platform although the task is still waiting, so this status does not
    // mean that nothing was sent.
    EXPECT_EQ(site_->records("submission").size(), 1u);
}

TEST_F(BilibiliSiteTest, MissingTagInputOnlyWarns) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}, {"tag_input", false}});
    PublishTask task = make_task("bili-notags");
    PublishResult result = run_bilibili_adapter(task);

    EXPECT_EQ(result.status, TaskStatus::PUBLISHED);
    auto records = read_records(default_log("bili-notags"));
    Json warning = first_event(records, "tag_fill_failed");
    EXPECT_EQ(warning["status"], "warning");
    EXPECT_EQ(warning["message"].get<std::string>().rfind("标签输入框未找到，跳过标签填写: No usable "
                                                          "selector found for tags.",
                                                          0),
              0u);
    size_t tag_attempts = 0;
    for (const auto& record : records)
        if (record["event"] == "selector_attempt" && record["action"] == "tags") ++tag_attempts;
    // One attempt for each entry of the built-in TAG_SELECTORS table, whose size of 13 the tables
    // test fixes. It shows that the whole list was tried before the warning.
    EXPECT_EQ(tag_attempts, 13u);
    EXPECT_NE(console_.str().find("[警告] 标签输入框未找到，跳过标签填写"), std::string::npos);
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], task.title);
    // An empty list, while the title still arrives: a missing tag field costs the tags and not the
    // rest of the form.
    EXPECT_EQ(submissions[0]["tags"], Json::array());
}

// A form without any declaration is told apart by its missing label and
// option, so the text strategy gives up at once instead of waiting out its
// click time-out; the run goes on and publishes.
TEST_F(BilibiliSiteTest, MissingDeclarationIsReportedWithoutTheClickWait) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}, {"declaration", false}});
    PublishTask task = make_task("bili-nodecl");
    PublishResult result = run_bilibili_adapter(task);

    EXPECT_EQ(result.status, TaskStatus::PUBLISHED) << result.message << " " << result.error.value_or("");
    auto records = read_records(default_log("bili-nodecl"));
    Json failed = first_event(records, "copyright_fill_failed");
    // The event is called failed but its status is "ok", because the run treats the declaration as
    // something the user can still choose by hand.
    EXPECT_EQ(failed["status"], "ok");
    EXPECT_EQ(failed["message"], "Could not auto-select copyright, user must select manually");
    EXPECT_EQ(failed["declaration_on_page"], false);
    for (const auto& record : records) EXPECT_NE(record["event"], "copyright_fill_success");
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_TRUE(submissions[0]["declaration"].is_null());
}

TEST_F(BilibiliSiteTest, BrowserKilledMidRunEndsFailed) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}, {"upload_ms", 200}});
    const fs::path profile = workspace_ / "browser-profile" / "bilibili";
    // Registered before the run and triggered by the site once the upload is done, which puts the
    // loss of the browser in the middle of the form steps. The browser is found by its profile
    // folder, so this path must be the one the adapter uses for a video outside a "videos" folder.
    site_->on_event("upload_done", [profile] { kill_browser_on_profile(profile); });
    PublishResult result = run_bilibili_adapter(make_task("bili-killed"));

    EXPECT_EQ(result.status, TaskStatus::FAILED);
    ASSERT_TRUE(result.error.has_value());
    auto records = read_records(default_log("bili-killed"));
    // A run that breaks off ends its log with run_failed in place of run_finished. The record and
    // the returned result must carry the same error text.
    Json failed = records.back();
    EXPECT_EQ(failed["event"], "run_failed");
    EXPECT_EQ(failed["status"], "failed");
    EXPECT_EQ(failed["error"], *result.error);
    // Null, since a dead browser has no page left to capture.
    EXPECT_EQ(failed["screenshot_path"], nullptr);
    // The step is taken from the record instead of being fixed here, because it depends on how far
    // the run got when the browser died.
    EXPECT_EQ(result.message, "Bilibili browser automation failed at step " + failed["step"].get<std::string>() +
                                  ". See step log: " + path_text(default_log("bili-killed")));
    EXPECT_TRUE(site_->records("submission").empty());
}

TEST_F(BilibiliSiteTest, CancelledFromAnotherThreadEndsFailedWithWholeRecords) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}});
    PublishTask task = make_task("bili-cancel");
    // This test goes through the runner, not straight to the adapter, so it also covers the stored
    // task status and the result file.
    PublisherRunner runner{LocalStorage(get_local_paths(workspace_))};
    Json payload = task.to_dict();
    runner.create_task(payload);
    CancellationToken token;
    // The handler holds the token by reference, so the token has to outlive the run; here both
    // live until the end of the test. Cancelling once the form is shown stops the run before it
    // submits.
    site_->on_event("form_shown", [&token] { token.cancel(); });

    PublishResult result = runner.run_task("bili-cancel", "bilibili-browser", false, &token);

    EXPECT_EQ(result.status, TaskStatus::FAILED);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->rfind("CancelledError: ", 0), 0u) << *result.error;
    EXPECT_EQ(runner.get_task("bili-cancel").status, TaskStatus::FAILED);
    Json stored = read_json_file(workspace_ / "results" / "bili-cancel.result.json");
    EXPECT_EQ(stored["status"], "failed");
    // The runner's events and the adapter's steps share this log; every line is whole.
    auto records = read_records(default_log("bili-cancel"));
    auto names = event_names(records);
    // Fatal, because size() - 2 below would wrap around on a shorter list.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names.front(), "task_created");
    // The adapter logs its failure first and the runner then saves the result, so these two close
    // the log in this order.
    EXPECT_EQ(names[names.size() - 2], "run_failed");
    EXPECT_EQ(names.back(), "result_saved");
    EXPECT_TRUE(site_->records("submission").empty());
}

TEST_F(BilibiliSiteTest, EnsureLoginOnlyWaitsForTheQrLogin) {
    // The QR code is scanned once the check says that it waits for it.
    auto console_while_waiting = std::make_shared<testing::SharedConsole>();
    scan_qr_when(
        [console_while_waiting] { return console_while_waiting->text().find("未登录，请扫码") != std::string::npos; },
        Json::object());
    BilibiliBrowserAdapter adapter;
    adapter.set_console(console_while_waiting.get());
    Json record = adapter.ensure_login_only(workspace_);
    EXPECT_EQ(record["status"], "ok") << record.dump();
    EXPECT_EQ(record["message"].get<std::string>().rfind("扫码登录成功 (", 0), 0u);
    EXPECT_EQ(record["profile_dir"], path_text(workspace_ / "platforms" / "bilibili" / "profiles" / "pagedriver"));
    const std::string first_console = console_while_waiting->text();
    EXPECT_NE(first_console.find("  [bilibili] 检测到页面重定向到登录页（cookie可能已过期）"), std::string::npos);

    // The profile keeps the login: a second check finds the cookies at once.
    site_->set_scenario(Json::object());
    BilibiliBrowserAdapter again;
    std::ostringstream console;
    again.set_console(&console);
    Json second = again.ensure_login_only(workspace_);
    EXPECT_EQ(second["status"], "ok");
    EXPECT_EQ(second["message"], "已登录，cookie有效");
    // Joins both consoles and both returned records, so one search covers all output of the two
    // checks.
    expect_no_cookie_values(console.str() + first_console + record.dump() + second.dump(), "login-only output");
}

}  // namespace
}  // namespace qc
