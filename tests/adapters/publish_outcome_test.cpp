// How a Bilibili run ends against the simulated creator centre, one row per
// page behaviour: the status, the exit code of `quillcast run` and the event
// that decided it. A run ends `published` only when the site received the
// publish request with the video.

#include <algorithm>
#include <filesystem>
#include <set>

#include <QStringList>
#include <gtest/gtest.h>

#include "adapters/bilibili_browser.h"
#include "core/local_paths.h"
#include "core/task_status.h"
#include "quillcast_process.h"
#include "site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutcome;
using testing::run_quillcast;

struct OutcomeCase {
    const char* name;
    Json scenario;  // the site's scenario besides the login
    TaskStatus status;
    int exit_code;
    const char* deciding_event;
    const char* method;        // method of verify_publish_success, or ""
    bool clicked;              // whether final_publish_clicked was written
    size_t publish_requests;   // submissions the site received
    const char* message_part;  // part of the stored result message
};

void PrintTo(const OutcomeCase& row, std::ostream* out) { *out << row.name; }

// The events that can settle a run's outcome, in the order a run writes them.
const std::set<std::string> DECIDING_EVENTS = {"verify_publish_success", "verify_publish_failed",
                                               "verify_login_lost",      "verify_publish_timeout",
                                               "auto_publish_detected",  "manual_result_auto",
                                               "manual_result_recorded", "manual_result_eof"};

// The last deciding record of a step log (null when there is none).
Json deciding_record(const std::vector<Json>& records) {
    Json last;
    for (const auto& record : records)
        if (DECIDING_EVENTS.count(record.value("event", ""))) last = record;
    return last;
}

bool has_event(const std::vector<Json>& records, const std::string& event) {
    return std::any_of(records.begin(), records.end(),
                       [&](const Json& record) { return record.value("event", "") == event; });
}

const char* const STILL_WAITING = "Manual result recorded: still waiting for user action";
const char* const NO_VIDEO = "No video was selected (the video upload failed)";
const char* const LOGIN_LOST = "Bilibili 登录已失效：验证发布结果时页面转到了登录页，无法确认稿件是否已发布。";

const OutcomeCase OUTCOMES[] = {
    {"success_text", {{"outcome", "success"}}, TaskStatus::PUBLISHED, 0, "verify_publish_success", "text_keyword",
     true, 1, "Manual result recorded: published."},
    {"success_address", {{"outcome", "success_url"}}, TaskStatus::PUBLISHED, 0, "verify_publish_success",
     "url_keyword", true, 1, "Manual result recorded: published."},
    // The address changes with the click, before verification reads it:
    // measured from the address at the click, the page has left the form.
    {"creator_home_after_publish", {{"outcome", "home"}}, TaskStatus::PUBLISHED, 0, "verify_publish_success",
     "url_left_form", true, 1, "Manual result recorded: published."},
    {"failure_text", {{"outcome", "failure"}}, TaskStatus::FAILED, 4, "verify_publish_failed", "", true, 1,
     "Manual result recorded: failed or abandoned."},
    // A refusal beside a list of earlier works that read "投稿成功": the failure wins.
    {"failure_beside_earlier_success", {{"outcome", "failure_with_history"}}, TaskStatus::FAILED, 4,
     "verify_publish_failed", "", true, 1, "Manual result recorded: failed or abandoned."},
    // The browser's error page has no form and a new address, yet proves nothing.
    {"network_error_after_click", {{"outcome", "network_error"}}, TaskStatus::WAITING_USER, 3, "manual_result_auto",
     "", true, 1, STILL_WAITING},
    {"nothing_shown", {{"outcome", "none"}}, TaskStatus::WAITING_USER, 3, "manual_result_auto", "", true, 1,
     STILL_WAITING},
    // No form, nothing to click; an old notice reads "稿件投递成功".
    {"maintenance_page", {{"page", "maintenance"}}, TaskStatus::WAITING_USER, 3, "manual_result_auto", "", false, 0,
     NO_VIDEO},
    {"swallowed_click", {{"outcome", "success"}, {"publish_click", "swallowed"}}, TaskStatus::WAITING_USER, 3,
     "manual_result_auto", "", true, 0, STILL_WAITING},
    // A silent refusal while a panel of earlier works reads "投稿成功" from
    // the start: a success text counts only when it is new since the click.
    {"refused_beside_earlier_success", {{"outcome", "refused"}, {"works_panel", true}}, TaskStatus::WAITING_USER, 3,
     "manual_result_auto", "", true, 0, STILL_WAITING},
    // The submit control is a span, which no "form gone" button selector
    // names: the form is gone only when the pressed control is.
    {"refused_span_submit", {{"outcome", "refused"}, {"submit_control", "span"}}, TaskStatus::WAITING_USER, 3,
     "manual_result_auto", "", true, 0, STILL_WAITING},
    {"span_submit_success", {{"outcome", "success"}, {"submit_control", "span"}}, TaskStatus::PUBLISHED, 0,
     "verify_publish_success", "text_keyword", true, 1, "Manual result recorded: published."},
    // The app routes to the login page after the click; with its form gone
    // the page would otherwise pass for a published one.
    {"session_expires", {{"outcome", "success"}, {"session_expires_on_publish", true}}, TaskStatus::WAITING_USER, 3,
     "verify_login_lost", "", true, 0, LOGIN_LOST},
    // The upload widget failed, so no video; the draft is submitted anyway and
    // the app routes to the creator home page.
    {"no_video_then_home", {{"outcome", "home"}, {"video_input", false}}, TaskStatus::WAITING_USER, 3,
     "manual_result_auto", "", true, 1, NO_VIDEO},
};

// The run's flags follow the events it wrote; `run_started` clears them.
class FlagReader : public BilibiliBrowserAdapter {
public:
    using BilibiliBrowserAdapter::_login_lost_during_verification;
    using BilibiliBrowserAdapter::_manual_result_message;
    using BilibiliBrowserAdapter::_publish_was_clicked;
    using BilibiliBrowserAdapter::_step_log;
    using BilibiliBrowserAdapter::_video_selection_failed;
};

class RunFlagsTest : public testing::SiteRunTest {};

TEST_F(RunFlagsTest, EventsSetTheFlagsAndTheMessagesSayWhy) {
    struct Case {
        std::vector<std::string> events;
        bool clicked, no_video, login_lost;
        TaskStatus outcome;
        std::string message_start;
    };
    const std::string waiting = STILL_WAITING;
    const Case cases[] = {
        {{"run_started"}, false, false, false, TaskStatus::WAITING_USER, waiting},
        {{"run_started", "final_publish_not_found"}, false, false, false, TaskStatus::PUBLISHED,
         "Manual result recorded: published. Step log: "},
        {{"run_started", "final_publish_clicked"}, true, false, false, TaskStatus::PUBLISHED,
         "Manual result recorded: published. Step log: "},
        {{"run_started", "video_upload_failed", "final_publish_clicked"}, true, true, false, TaskStatus::WAITING_USER,
         waiting + ", SMS verification, or final confirmation. " + NO_VIDEO},
        {{"run_started", "final_publish_clicked", "verify_login_lost"}, true, false, true, TaskStatus::WAITING_USER,
         LOGIN_LOST},
        // A second run of the same adapter object starts clean.
        {{"final_publish_clicked", "video_upload_failed", "verify_login_lost", "run_started"}, false, false, false,
         TaskStatus::FAILED, "Manual result recorded: failed or abandoned. Step log: "},
    };
    PublishTask task = make_task("flags");
    int index = 0;
    for (const auto& c : cases) {
        FlagReader adapter;
        const fs::path log = workspace_ / ("flags-" + std::to_string(index++) + ".jsonl");
        for (const auto& event : c.events) adapter._step_log(log, task, event);
        EXPECT_EQ(adapter._publish_was_clicked(), c.clicked) << index;
        EXPECT_EQ(adapter._video_selection_failed(), c.no_video) << index;
        EXPECT_EQ(adapter._login_lost_during_verification(), c.login_lost) << index;
        const std::string message = adapter._manual_result_message(c.outcome, log, workspace_ / "shots");
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
        EXPECT_EQ(message.substr(message.size() - 1), ".");
        EXPECT_NE(message.find(" Step log: " + path_text(log) + ". Screenshots: "), std::string::npos) << message;
        EXPECT_EQ(read_records(log).size(), c.events.size());
    }
}

class PublishOutcomeTest : public testing::SiteRunTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(PublishOutcomeTest, RunEndsAsThePageWarrants) {
    const OutcomeCase& row = GetParam();
    Json scenario = row.scenario;
    scenario["logged_in"] = true;
    site_->set_scenario(scenario);
    const std::string task_id = std::string("outcome-") + row.name;
    PublishTask task = make_task(task_id, "videos");
    CommandOutcome created =
        run_quillcast({"create-task", "--platform", "bilibili", "--task-id", QString::fromStdString(task_id),
                       "--video", QString::fromStdString(task.video_path), "--title",
                       QString::fromStdString(task.title), "--json"});
    ASSERT_EQ(created.exit_code, 0) << created.out << created.err;

    CommandOutcome run =
        run_quillcast({"run", "--task-id", QString::fromStdString(task_id), "--adapter", "bilibili-browser", "--json"});

    EXPECT_EQ(run.exit_code, row.exit_code) << run.out << run.err;
    Json stored = read_json_file(workspace_ / "results" / (task_id + ".result.json"));
    EXPECT_EQ(stored["status"], to_text(row.status));
    EXPECT_EQ(read_json_file(workspace_ / "tasks" / (task_id + ".json"))["status"], to_text(row.status));
    EXPECT_NE(stored["message"].get<std::string>().find(row.message_part), std::string::npos) << stored["message"];

    auto records = read_records(workspace_ / "platforms" / "bilibili" / "logs" / (task_id + ".jsonl"));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()["event"], "run_finished");
    EXPECT_EQ(records.back()["status"], to_text(row.status));
    Json decided = deciding_record(records);
    ASSERT_TRUE(decided.is_object()) << "no deciding event";
    EXPECT_EQ(decided["event"], row.deciding_event);
    if (*row.method) {
        EXPECT_EQ(decided["method"], row.method);
    }
    EXPECT_EQ(has_event(records, "final_publish_clicked"), row.clicked);
    // A click whose after-click screenshot fails on a navigating page also
    // tries the text methods, which may then find nothing: only a run without
    // any click must say so.
    if (!row.clicked) {
        EXPECT_TRUE(has_event(records, "final_publish_not_found"));
    }
    if (row.status == TaskStatus::WAITING_USER && std::string(row.deciding_event) == "verify_login_lost") {
        EXPECT_FALSE(has_event(records, "verify_publish_timeout"));
        EXPECT_EQ(run.out.find("Manual result:"), std::string::npos) << "a lost login asks no question";
    }

    auto submissions = site_->records("submission");
    EXPECT_EQ(submissions.size(), row.publish_requests);
    if (row.status == TaskStatus::PUBLISHED) {
        ASSERT_FALSE(submissions.empty()) << "published without a publish request";
        EXPECT_EQ(submissions[0]["video"], "clip.mp4") << "published without the video";
    }
}

INSTANTIATE_TEST_SUITE_P(BilibiliSite, PublishOutcomeTest, ::testing::ValuesIn(OUTCOMES),
                         [](const auto& info) { return std::string(info.param.name); });

// A person at a terminal has the last word on an undecided page; a lost
// login is never put to them.
struct AnswerCase {
    const char* name;
    Json scenario;
    std::vector<std::string> answers;
    TaskStatus status;
    const char* deciding_event;
    bool asked;
};

void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.name; }

const AnswerCase ANSWERS[] = {
    {"maintenance_page_confirmed", {{"page", "maintenance"}}, {"1"}, TaskStatus::PUBLISHED, "manual_result_recorded",
     true},
    {"swallowed_click_drafted", {{"outcome", "success"}, {"publish_click", "swallowed"}}, {" 2 "},
     TaskStatus::DRAFTED, "manual_result_recorded", true},
    {"session_expires_not_asked", {{"outcome", "success"}, {"session_expires_on_publish", true}}, {"1"},
     TaskStatus::WAITING_USER, "verify_login_lost", false},
};

class ManualAnswerTest : public testing::SiteRunTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ManualAnswerTest, AnswerStandsUnlessTheLoginWasLost) {
    const AnswerCase& row = GetParam();
    Json scenario = row.scenario;
    scenario["logged_in"] = true;
    site_->set_scenario(scenario);
    const std::string task_id = std::string("answer-") + row.name;
    testing::ScriptedInput person(row.answers);
    BilibiliBrowserAdapter adapter;
    adapter.set_console(&console_);
    adapter.set_prompt_input(&person);

    PublishResult result = adapter.run(make_task(task_id), false);

    EXPECT_EQ(result.status, row.status) << result.message;
    auto records = read_records(workspace_ / "logs" / (task_id + ".jsonl"));
    Json decided = deciding_record(records);
    ASSERT_TRUE(decided.is_object());
    EXPECT_EQ(decided["event"], row.deciding_event);
    EXPECT_EQ(console_.str().find("Choose 1/2/3/4 (default 3): ") != std::string::npos, row.asked);
}

INSTANTIATE_TEST_SUITE_P(BilibiliSite, ManualAnswerTest, ::testing::ValuesIn(ANSWERS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qc
