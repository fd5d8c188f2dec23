// The real executable: `quillcast run --adapter bilibili-browser` publishes a
// stored task through the simulated creator centre and records the outcome.

#include <filesystem>
#include <fstream>

#include <QStringList>
#include <gtest/gtest.h>

#include "core/local_paths.h"
#include "quillcast_process.h"
#include "site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using testing::CommandOutcome;
using testing::run_quillcast;

class QuillcastRunTest : public testing::SiteRunTest {
protected:
    // Stores the task through the create-task command, so the tests run what the executable itself
    // wrote. The title, description and tags are fixed here, and the first test expects the same
    // texts back from the site.
    void create_task(const std::string& task_id, const std::string& platform, const fs::path& video) {
        CommandOutcome created = run_quillcast({"create-task", "--platform", QString::fromStdString(platform), "--task-id",
                                            QString::fromStdString(task_id), "--video",
                                            QString::fromStdString(video.string()), "--title", "第2集 雨夜的车站",
                                            "--description", "站台上的灯\n照着回家的人", "--tag", "雨夜", "--tag",
                                            "#车站", "--json"});
        // ASSERT_EQ returns from the enclosing function on failure and so needs a void one; the
        // task id is therefore chosen by the caller instead of returned.
        ASSERT_EQ(created.exit_code, 0) << created.out << created.err;
    }
};

TEST_F(QuillcastRunTest, RunPublishesAStoredTaskAndRecordsItsEvidence) {
    site_->set_scenario({{"logged_in", true}, {"outcome", "success"}});
    // Only the video file is wanted from this task; its id, title and tags never reach the
    // command.
    PublishTask task = make_task("unused", "videos");
    create_task("cli-bili-1", "bilibili", task.video_path);

    CommandOutcome run = run_quillcast({"run", "--task-id", "cli-bili-1", "--adapter", "bilibili-browser", "--json"});

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    // Exactly one submission may arrive, so publishing the same task twice fails here.
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], "第2集 雨夜的车站");
    EXPECT_EQ(submissions[0]["description"], "站台上的灯\n照着回家的人");
    // The second tag was given as "#车站" and arrives without its hash sign.
    EXPECT_EQ(submissions[0]["tags"], Json::array({"雨夜", "车站"}));

    Json stored = read_json_file(workspace_ / "results" / "cli-bili-1.result.json");
    // Progress lines come first in the output, so only the last object is compared, and it has to
    // match the stored result in full.
    EXPECT_EQ(testing::last_printed_json(run.out), stored);
    EXPECT_EQ(stored["status"], "published");
    EXPECT_EQ(stored["evidence_dir"], path_text(workspace_ / "evidence" / "cli-bili-1"));
    EXPECT_EQ(read_json_file(workspace_ / "tasks" / "cli-bili-1.json")["status"], "published");
    const fs::path step_log = workspace_ / "platforms" / "bilibili" / "logs" / "cli-bili-1.jsonl";
    ASSERT_FALSE(stored["evidence_paths"].empty());
    // The step log is expected as the last evidence path, and every listed path has to exist on
    // disk.
    EXPECT_EQ(stored["evidence_paths"].back(), path_text(step_log));
    for (const auto& path : stored["evidence_paths"]) EXPECT_TRUE(fs::exists(path.get<std::string>())) << path;
    auto records = read_records(step_log);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back()["event"], "run_finished");
    auto runner_events = event_names(read_records(workspace_ / "logs" / "cli-bili-1.jsonl"));
    // The whole list is compared, so an extra, missing or reordered runner event fails, including
    // task_created from the earlier create-task process.
    EXPECT_EQ(runner_events, (std::vector<std::string>{"task_created", "task_running", "result_saved"}));

    EXPECT_NE(run.out.find("[OK] 标题、话题、简介 已填写"), std::string::npos);
    expect_no_cookie_values(run.out + run.err, "the command's output");
}

TEST_F(QuillcastRunTest, UndecidedOutcomeExitsWaitingForTheUser) {
    // With this outcome the run is expected to end undecided: exit code 3 and status waiting_user,
    // as against 0 for the published task and 4 for the refused one.
    site_->set_scenario({{"logged_in", true}, {"outcome", "none"}});
    create_task("cli-bili-2", "bilibili", make_task("unused").video_path);

    CommandOutcome run = run_quillcast({"run", "--task-id", "cli-bili-2", "--adapter", "bilibili-browser", "--json"});

    EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
    EXPECT_NE(run.out.find("Non-interactive mode: auto-detecting publish result (30s)..."), std::string::npos);
    EXPECT_EQ(read_json_file(workspace_ / "tasks" / "cli-bili-2.json")["status"], "waiting_user");
}

TEST_F(QuillcastRunTest, TaskOfAnotherPlatformIsRefusedWithoutABrowser) {
    // Creating the douyin task has to succeed; the mismatch is refused only when run pairs it with
    // the Bilibili adapter.
    create_task("cli-douyin-1", "douyin", make_task("unused").video_path);

    CommandOutcome run = run_quillcast({"run", "--task-id", "cli-douyin-1", "--adapter", "bilibili-browser", "--json"});

    EXPECT_EQ(run.exit_code, 4) << run.out << run.err;
    // A refused run still leaves a result file, with the error's type in front of its message.
    Json stored = read_json_file(workspace_ / "results" / "cli-douyin-1.result.json");
    EXPECT_EQ(stored["status"], "failed");
    EXPECT_EQ(stored["error"], "ValidationError: unsupported platform for Bilibili browser adapter: douyin");
    // An empty event list shows that the run never reached the simulated site.
    EXPECT_TRUE(site_->events().empty());
    EXPECT_FALSE(fs::exists(workspace_ / "browser-profile" / "bilibili"));
}

}  // namespace
}  // namespace qc
