// The task commands, run through the real executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <nlohmann/json.hpp>

#include "cli_runner.h"

using qc::testing::CliOutcome;
using qc::testing::CliWorkspace;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Tests share one path: create() stores a task through the executable, further commands act on it,
// and the checks read the task, result and log files directly. set_status() puts a task into a
// state without running the command that would normally lead there.
class TaskCommands : public ::testing::Test {
protected:
    // video_ and the written file are the same path, named once from the root's parent and once
    // relative to the workspace. The file must exist, or a run would fail on the missing video.
    void SetUp() override {
        video_ = ws_.root().parent_path() / "1.1.mp4";
        ws_.write("../1.1.mp4", "video");
    }

    // No platform is passed unless extra holds one, so tests that call this with an id alone rely
    // on the default platform.
    CliOutcome create(const std::string& id, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"create-task", "--task-id", id, "--video", video_.string(), "--title", "标题"};
        args.insert(args.end(), extra.begin(), extra.end());
        return ws_.run(args);
    }

    // Rewrites a stored task's status directly, as another writer would.
    void set_status(const std::string& id, const std::string& status) {
        Json task = Json::parse(ws_.read("tasks/" + id + ".json"));
        task["status"] = status;
        ws_.write("tasks/" + id + ".json", task.dump(2) + "\n");
    }

    // Returns the event names in the order they were logged. Each line must be a complete JSON
    // object, since parsing throws on anything else.
    std::vector<std::string> events(const std::string& id) {
        std::vector<std::string> names;
        std::istringstream lines(ws_.read("logs/" + id + ".jsonl"));
        for (std::string line; std::getline(lines, line);) names.push_back(Json::parse(line)["event"]);
        return names;
    }

    CliWorkspace ws_;
    fs::path video_;
};

TEST_F(TaskCommands, CreateTaskStoresTheExactRecordAndLogLine) {
    CliOutcome out = create("t-1", {"--platform", "douyin", "--tag", "甲", "--tag", "b c", "--description", "说明"});
    ASSERT_EQ(out.exit_code, 0) << out.err;
    // A new task has no message, so the line ends right after the colon.
    EXPECT_EQ(out.out, "t-1 pending:\n");

    std::string stored = ws_.read("tasks/t-1.json");
    Json task = Json::parse(stored);
    // Parsing and dumping again gives the canonical form, so equal text proves the layout without
    // spelling out the whole record.
    EXPECT_EQ(stored, task.dump(2) + "\n") << "sorted keys, two-space indent, line end";
    EXPECT_NE(stored.find("\"title\": \"标题\""), std::string::npos) << "non-ASCII written as is";
    // Repeated --tag options are kept in order, and a tag with a space stays one tag.
    EXPECT_EQ(task["tags"], Json({"甲", "b c"}));
    EXPECT_EQ(task["platform"], "douyin");
    EXPECT_TRUE(task["cover_path"].is_null());
    EXPECT_EQ(task.size(), 13u);

    // The log line has its own layout, with a space after each colon and comma, so it cannot be
    // compared with dump(). regex_match must cover the whole text, which also proves that the log
    // holds exactly one line.
    std::regex line(R"(\{"event": "task_created", "platform": "douyin", "task_id": "t-1", "ts": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00"\}\n)");
    EXPECT_TRUE(std::regex_match(ws_.read("logs/t-1.jsonl"), line)) << ws_.read("logs/t-1.jsonl");
    // Looks at the whole folder, because a temporary file's name is not known in advance.
    for (const auto& entry : fs::directory_iterator(ws_.path("tasks")))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file was left: " << entry.path();
}

TEST_F(TaskCommands, EmptyTaskIdGetsTheDefaultId) {
    // Leaving the option out and passing an empty value must behave alike.
    for (const std::vector<std::string>& id_args : {std::vector<std::string>{}, std::vector<std::string>{"--task-id", ""}}) {
        std::vector<std::string> args = {"create-task", "--platform", "xiaohongshu", "--video", video_.string(), "--title", "t", "--json"};
        args.insert(args.end(), id_args.begin(), id_args.end());
        CliOutcome out = ws_.run(args);
        ASSERT_EQ(out.exit_code, 0) << out.err;
        std::string id = Json::parse(out.out)["task_id"];
        // The digits differ from run to run, so only the shape is checked: the xhs prefix, eight
        // digits, then six.
        EXPECT_TRUE(std::regex_match(id, std::regex(R"(xhs-\d{8}-\d{6})"))) << id;
    }
}

TEST_F(TaskCommands, DryRunWaitsForTheUserAndCanRunAgain) {
    ASSERT_EQ(create("t").exit_code, 0);
    // The second round starts from waiting_user instead of pending, which shows that this status
    // does not block another run.
    for (int round = 0; round < 2; ++round) {
        CliOutcome out = ws_.run({"run", "--task-id", "t", "--json"});
        ASSERT_EQ(out.exit_code, 3) << out.out << out.err;
        Json result = Json::parse(out.out);
        EXPECT_EQ(result["status"], "waiting_user");
        EXPECT_EQ(result["message"].get<std::string>().rfind("B站 dry-run 完成：", 0), 0u);
        EXPECT_EQ(result["evidence_dir"], (ws_.root() / "evidence" / "t").string());
        EXPECT_TRUE(fs::is_directory(ws_.path("evidence/t")));
        // The printed result and the saved one are compared as values, so their layout may differ.
        EXPECT_EQ(Json::parse(ws_.read("results/t.result.json")), result);
    }
    EXPECT_EQ(Json::parse(ws_.read("tasks/t.json"))["status"], "waiting_user");
    // Each run adds a start and a result event to the same log, and the second round does not log
    // another creation.
    EXPECT_EQ(events("t"), (std::vector<std::string>{"task_created", "task_running", "result_saved", "task_running",
                                                      "result_saved"}));
}

TEST_F(TaskCommands, MissingVideoFailsTheRunButIsAValidationErrorForValidate) {
    std::string missing = (ws_.root() / "nope.mp4").string();
    // Creating a task does not check that its video exists, so the problem shows up in the later
    // commands.
    ASSERT_EQ(ws_.run({"create-task", "--task-id", "m", "--video", missing, "--title", "t"}).exit_code, 0);

    // Validation reports the bare message with code 2. The run below treats the same problem as a
    // failed task: code 4, the error type in front of the message, and the failure stored in the
    // task.
    CliOutcome validate = ws_.run({"validate-task", "--task-id", "m"});
    EXPECT_EQ(validate.exit_code, 2);
    EXPECT_EQ(Json::parse(validate.out)["error"], "local file does not exist: " + missing);

    CliOutcome run = ws_.run({"run", "--task-id", "m", "--json"});
    EXPECT_EQ(run.exit_code, 4);
    Json result = Json::parse(run.out);
    EXPECT_EQ(result["status"], "failed");
    EXPECT_EQ(result["message"], "任务执行失败。");
    EXPECT_EQ(result["error"], "ValidationError: local file does not exist: " + missing);
    EXPECT_EQ(Json::parse(ws_.read("tasks/m.json"))["status"], "failed");
}

TEST_F(TaskCommands, TerminalTasksAreNotRunAgain) {
    struct Case { const char* status; int exit_code; };
    // Finished tasks exit by their status: 0 for published and drafted, 4 for failed and
    // cancelled. Every round creates the same id again, so create-task has to accept one that is
    // already stored.
    for (Case c : {Case{"published", 0}, Case{"drafted", 0}, Case{"failed", 4}, Case{"cancelled", 4}}) {
        ASSERT_EQ(create("done").exit_code, 0);
        set_status("done", c.status);
        // Read after set_status, so the comparison covers just what the run does to the file.
        std::string before = ws_.read("tasks/done.json");
        CliOutcome out = ws_.run({"run", "--task-id", "done"});
        EXPECT_EQ(out.exit_code, c.exit_code) << c.status;
        EXPECT_EQ(out.out, std::string("done ") + c.status + ": 任务已是终态：" + c.status + "\n");
        EXPECT_EQ(ws_.read("tasks/done.json"), before) << "the task file is not rewritten";
        EXPECT_EQ(events("done").back(), "result_saved");
        // Looks at the event before the last. A real run logs task_running there, as the dry-run
        // test shows, so its absence proves that the adapter was not started. The creation event
        // makes sure there are at least two entries.
        EXPECT_NE(events("done").end()[-2], "task_running");
    }
}

TEST_F(TaskCommands, MarkRecordsTheOutcomeAndExitsByIt) {
    ASSERT_EQ(create("k").exit_code, 0);
    // Without --note the message is a default text that names the outcome. The second mark shows
    // that a note replaces it.
    CliOutcome drafted = ws_.run({"mark", "--task-id", "k", "--outcome", "drafted"});
    EXPECT_EQ(drafted.exit_code, 0);
    EXPECT_EQ(drafted.out, "k drafted: 人工标记结果：drafted\n");

    // A drafted task can be marked again, although run treats that status as final. The exit code
    // follows the new outcome, so cancelled gives 4.
    CliOutcome cancelled = ws_.run({"mark", "--task-id", "k", "--outcome", "cancelled", "--note", "done", "--json"});
    EXPECT_EQ(cancelled.exit_code, 4);
    EXPECT_EQ(Json::parse(cancelled.out)["message"], "done");
    EXPECT_EQ(Json::parse(ws_.read("tasks/k.json"))["status"], "cancelled");
    // Marking logs a result but no task_running, since nothing is run.
    EXPECT_EQ(events("k"), (std::vector<std::string>{"task_created", "result_saved", "result_saved"}));
}

TEST_F(TaskCommands, UnknownTaskIsNotFoundInBothOutputModes) {
    const std::string expected =
        "{\n  \"code\": 4,\n  \"error\": \"NotFoundError: task not found: ghost\",\n  \"status\": \"error\"\n}\n";
    for (const char* command : {"show", "run", "validate-task"}) {
        // Errors are JSON even without --json, so both modes must print the same text.
        for (bool json : {false, true}) {
            std::vector<std::string> args = {command, "--task-id", "ghost"};
            if (json) args.push_back("--json");
            CliOutcome out = ws_.run(args);
            EXPECT_EQ(out.exit_code, 4) << command;
            EXPECT_EQ(out.out, expected) << command;
        }
    }
    EXPECT_EQ(ws_.run({"mark", "--task-id", "ghost", "--outcome", "published"}).out, expected);
}

TEST_F(TaskCommands, UnsafeTaskIdsAreRefusedBeforeAnyFileIsTouched) {
    // The ids cover both path separators, the colon, and the two special folder names. The
    // backslash is checked on Windows and elsewhere alike.
    for (const char* id : {"../x", "a\\b", "c:d", ".", ".."}) {
        CliOutcome show = ws_.run({"show", "--task-id", id});
        EXPECT_EQ(show.exit_code, 2) << id;
        // The error is parsed before the search because a backslash is escaped in the printed JSON
        // and would not match the raw id.
        EXPECT_NE(Json::parse(show.out)["error"].get<std::string>().find(id), std::string::npos) << id;
        CliOutcome made = create(id);
        EXPECT_EQ(made.exit_code, 2) << id;
    }
    EXPECT_TRUE(fs::is_empty(ws_.path("tasks")));
    EXPECT_TRUE(fs::is_empty(ws_.path("logs")));
    EXPECT_FALSE(fs::exists(ws_.root().parent_path() / "x.json"));
}

TEST_F(TaskCommands, ListAndPathsPrintSortedJsonWithoutTheFlag) {
    // Created out of order and with mixed case. The expected order a, b, Z ignores case; a plain
    // byte comparison would put Z first.
    for (const char* id : {"b", "Z", "a"}) ASSERT_EQ(create(id).exit_code, 0);
    CliOutcome list = ws_.run({"list"});
    ASSERT_EQ(list.exit_code, 0);
    Json tasks = Json::parse(list.out)["tasks"];
    ASSERT_EQ(tasks.size(), 3u);
    EXPECT_EQ(tasks[0]["task_id"], "a");
    EXPECT_EQ(tasks[1]["task_id"], "b");
    EXPECT_EQ(tasks[2]["task_id"], "Z");
    EXPECT_EQ(list.out, Json::parse(list.out).dump(2) + "\n");

    CliOutcome paths = ws_.run({"paths"});
    EXPECT_EQ(paths.exit_code, 0);
    Json dict = Json::parse(paths.out);
    EXPECT_EQ(dict["handoff_incoming"], (ws_.root() / "handoff" / "incoming").string());
    EXPECT_EQ(dict.size(), 10u);
    EXPECT_EQ(paths.out, dict.dump(2) + "\n");
}

TEST_F(TaskCommands, BrokenStoredTasksGiveClearErrors) {
    // A good task stands beside the bad one, so the listing fails because of the bad file and not
    // for lack of tasks.
    ASSERT_EQ(create("ok").exit_code, 0);
    struct Case { const char* bytes; int exit_code; const char* fragment; };
    // Text that cannot be decoded or parsed and an unknown platform give 2, while valid JSON of
    // the wrong kind gives 4. The last case shows that platform names are case-sensitive.
    for (Case c : {Case{"{\"task_id\": ", 2, "invalid JSON"}, Case{"{\"title\": \"\xff\"}", 2, "UTF-8"},
                   Case{"[1, 2]", 4, "TypeError: a task must be a JSON object"},
                   Case{"{\"platform\": \"Bilibili\"}", 2, "'Bilibili' is not a valid PublishPlatform"}}) {
        // Each round overwrites the same file, so one broken task is present at a time.
        ws_.write("tasks/bad.json", c.bytes);
        CliOutcome show = ws_.run({"show", "--task-id", "bad"});
        EXPECT_EQ(show.exit_code, c.exit_code) << c.bytes;
        EXPECT_NE(Json::parse(show.out)["error"].get<std::string>().find(c.fragment), std::string::npos) << show.out;
        EXPECT_EQ(ws_.run({"list"}).exit_code, c.exit_code) << "one bad file fails the listing";
    }
}

TEST_F(TaskCommands, RefusedCommandLinesExitTwoWithUsageOnStandardError) {
    // These are refused while the command line is read, so none needs a stored task. waiting_user
    // is a real task status, but not an outcome that a user may mark.
    std::vector<std::vector<std::string>> refused = {
        {"--json"},
        {"bogus"},
        {"run"},
        {"create-task", "--video", "/v.mp4"},
        {"create-task", "--platform", "youtube", "--video", "/v.mp4", "--title", "t"},
        {"run", "--task-id", "t", "--adapter", "selenium"},
        {"mark", "--task-id", "t", "--outcome", "waiting_user"},
        {"import-materials", "--materials-dir", "m", "--text-file", "f", "--season", "two"},
        {"list", "--verbose"},
    };
    for (const auto& args : refused) {
        CliOutcome out = ws_.run(args);
        EXPECT_EQ(out.exit_code, 2) << args[0];
        // Standard output stays empty here, unlike errors found while a command runs, which are
        // printed there as JSON. A script can tell the two kinds of code 2 apart by this.
        EXPECT_TRUE(out.out.empty()) << args[0];
        EXPECT_NE(out.err.find("Usage"), std::string::npos) << args[0] << out.err;
    }
    // Requested help goes to standard output with code 0, while the usage text of a refusal goes
    // to standard error.
    CliOutcome help = ws_.run({"-h"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("Windows-local multi-platform video publisher MVP"), std::string::npos);
    EXPECT_NE(help.out.find("run-platform-queue"), std::string::npos);
    // Help must work even though the required options are missing.
    EXPECT_EQ(ws_.run({"create-task", "--help"}).exit_code, 0);
}

}  // namespace
