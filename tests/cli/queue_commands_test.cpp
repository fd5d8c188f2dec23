// The platform queue commands and run-handoff, run through the real executable.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "core/asset_path.h"

using qc::testing::CliOutcome;
using qc::testing::CliWorkspace;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The commands print errors as a JSON object on standard output, and the tests compare that text
// byte for byte. nlohmann's default object sorts its keys, so dump(2) gives code, error, status in
// that order, and the line end is added by hand because dump does not write one.
std::string error_payload(int code, const std::string& message) {
    return Json{{"code", code}, {"error", message}, {"status", "error"}}.dump(2) + "\n";
}

// GoogleTest builds a new fixture object for each test, so each test gets its own ws_. The helpers
// put input files under the workspace, and the tests then run a command against it and compare its
// exit code, its printed JSON and the files it leaves.
class QueueCommands : public ::testing::Test {
protected:
    std::string root() const { return ws_.root().string(); }

    void add_video(const std::string& name) { ws_.write("videos/" + name, "video"); }

    void add_episode(const std::string& id) {
        // The file is named after the material key, which has to equal the video id:
        // materials/1.2.json serves videos/1.2.mp4.
        ws_.write("materials/" + id + ".json",
                  Json{{"title", "标题"}, {"description", "简介"}, {"tags", {"a", "b", "c", "d", "e"}}}.dump());
    }

    // For commands that must succeed. EXPECT is used because GoogleTest's ASSERT macros cannot sit
    // in a function that returns a value. After a bad exit code the text is still parsed, and text
    // that is not JSON throws, which fails the test as well.
    Json ok(const std::vector<std::string>& args) {
        CliOutcome out = ws_.run(args);
        EXPECT_EQ(out.exit_code, 0) << out.out << out.err;
        return Json::parse(out.out);
    }

    CliWorkspace ws_;
};

TEST_F(QueueCommands, ScanPrintsTheSameJsonWithAndWithoutTheFlag) {
    add_video("1.10.mp4");
    add_video("1.2.MP4");
    // This file must be missing from the result: three files are written but the count is 2, so a
    // season with a leading zero is not taken as a video name. The upper-case .MP4 above does
    // count.
    add_video("01.3.mp4");
    // Paths as JSON strings (a Windows "\\" is written "\\\\").
    auto video = [&](const std::string& name) { return Json(ws_.path("videos/" + name).string()).dump(); };
    // The order is numeric: 1.2 comes before 1.10, while a plain text sort would put 1.10 first.
    // The files are created in the opposite order so that creation order cannot pass by luck.
    const std::string expected = "{\n  \"count\": 2,\n  \"status\": \"ok\",\n  \"videos\": [\n    {\n"
                                 "      \"video_id\": \"1.2\",\n      \"video_path\": " + video("1.2.MP4") + "\n"
                                 "    },\n    {\n      \"video_id\": \"1.10\",\n"
                                 "      \"video_path\": " + video("1.10.mp4") + "\n    }\n  ]\n}\n";
    for (bool json : {false, true}) {
        std::vector<std::string> args = {"scan-videos", "--root", root()};
        if (json) args.push_back("--json");
        CliOutcome out = ws_.run(args);
        EXPECT_EQ(out.exit_code, 0);
        EXPECT_EQ(out.out, expected);
    }

    // The folder elsewhere is not created, and the message names its videos subfolder rather than
    // the root that was typed.
    CliOutcome missing = ws_.run({"scan-videos", "--root", ws_.path("elsewhere").string()});
    EXPECT_EQ(missing.exit_code, 4);
    EXPECT_EQ(missing.out,
              error_payload(4, "NotFoundError: videos directory not found: " + ws_.path("elsewhere/videos").string()));
}

TEST_F(QueueCommands, GenerateWritesStoredTaskFilesInCommandLineOrder) {
    add_video("1.2.mp4");
    // The platforms are given out of alphabetical order, so the first two results show that the
    // command line decides the order.
    Json payload = ok({"generate-platform-tasks", "--root", root(), "--platform", "wechat_channels", "--platform",
                       "douyin"});
    EXPECT_EQ(payload["count"], 2);
    EXPECT_EQ(payload["tasks"][0]["task"]["task_id"], "wechat_channels-1.2");
    // The dot of the id becomes a dash in the file name only: task douyin-1.2 is stored in
    // douyin-1-2.json.
    EXPECT_EQ(payload["tasks"][1]["path"], ws_.path("platforms/douyin/tasks/douyin-1-2.json").string());
    EXPECT_EQ(ws_.read("platforms/douyin/tasks/douyin-1-2.json"),
              "{\n  \"error\": null,\n  \"material_key\": \"1.2\",\n  \"message\": \"\",\n  \"platform\": \"douyin\",\n"
              "  \"status\": \"pending\",\n  \"task_id\": \"douyin-1.2\",\n  \"video_id\": \"1.2\",\n"
              "  \"video_path\": " + Json(ws_.path("videos/1.2.mp4").string()).dump() + "\n}\n");

    // Without --platform one video gives five tasks, one for each platform. Two of them exist
    // already from the call above, and they are still counted and listed, with created set to
    // false.
    Json all = ok({"generate-platform-tasks", "--root", root()});
    EXPECT_EQ(all["count"], 5);
    EXPECT_FALSE(all["tasks"][1]["created"].get<bool>());  // douyin was already there
    EXPECT_TRUE(all["tasks"][0]["created"].get<bool>());

    EXPECT_EQ(ws_.run({"generate-platform-tasks", "--root", root(), "--platform", "youtube"}).exit_code, 2);
}

TEST_F(QueueCommands, RunPlatformTaskRecordsTheRunAndSkipsSuccess) {
    add_video("1.2.mp4");
    add_episode("1.2");
    ok({"generate-platform-tasks", "--root", root(), "--platform", "bilibili"});
    const std::string file = ws_.path("platforms/bilibili/tasks/bilibili-1-2.json").string();
    const std::vector<std::string> args = {"run-platform-task", "--task-file", file, "--materials-dir",
                                           ws_.path("materials").string()};

    // The first run takes the pending task to waiting_user and writes it back to the same file,
    // which is why the printed task and the file must agree.
    Json payload = ok(args);
    EXPECT_EQ(payload["status"], "ok");
    EXPECT_EQ(payload["skipped"], false);
    EXPECT_EQ(payload["path"], file);
    EXPECT_EQ(payload["task"]["status"], "waiting_user");
    EXPECT_EQ(Json::parse(ws_.read("platforms/bilibili/tasks/bilibili-1-2.json")), payload["task"]);
    EXPECT_FALSE(fs::exists(ws_.path("tasks"))) << "queue runs bypass the task store";

    Json done = payload["task"];
    done["status"] = "success";
    // The file is stored in compact form on purpose. A command that rewrote it with the usual
    // indentation would change the bytes even if the values stayed the same, so the comparison
    // below proves that a skipped run leaves the file alone.
    ws_.write("platforms/bilibili/tasks/bilibili-1-2.json", done.dump());
    Json skipped = ok(args);
    EXPECT_EQ(skipped["skipped"], true);
    EXPECT_EQ(ws_.read("platforms/bilibili/tasks/bilibili-1-2.json"), done.dump());

    // This record also lacks a task id and a video path, yet the error must be about the unknown
    // status. Such a file is refused with code 2 rather than skipped or run.
    ws_.write("platforms/bilibili/tasks/bilibili-1-2.json", "{\"platform\": \"bilibili\", \"status\": \"done\"}");
    CliOutcome refused = ws_.run(args);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out, error_payload(2, "unsupported platform task status: done"));
}

TEST_F(QueueCommands, QueueExitsZeroWhateverTheRunsRecorded) {
    for (const char* name : {"1.1.mp4", "1.2.mp4"}) add_video(name);
    add_episode("1.2");  // 1.1 has no materials
    ok({"generate-platform-tasks", "--root", root(), "--platform", "douyin"});

    // ok() demands exit code 0 even though the first run fails, so callers must read each result's
    // status to learn how the tasks went.
    Json payload = ok({"run-platform-queue", "--root", root(), "--platform", "douyin"});
    // Stops here on a wrong count, since the checks below index both results.
    ASSERT_EQ(payload["count"], 2);
    // The failure of 1.1 is recorded in its own task and does not stop the queue: 1.2 still runs.
    EXPECT_EQ(payload["results"][0]["task"]["status"], "failed");
    EXPECT_EQ(payload["results"][0]["task"]["error"], "KeyNotFoundError: material key not found: 1.1");
    EXPECT_EQ(payload["results"][1]["task"]["status"], "waiting_user");

    // No tasks were generated for this platform, so its folder does not exist. That is a not-found
    // error with code 4, unlike an existing queue whose runs fail.
    CliOutcome missing = ws_.run({"run-platform-queue", "--root", root(), "--platform", "kuaishou", "--json"});
    EXPECT_EQ(missing.exit_code, 4);
    EXPECT_EQ(missing.out, error_payload(4, "NotFoundError: platform tasks directory not found: " +
                                                ws_.path("platforms/kuaishou/tasks").string()));
    EXPECT_EQ(ws_.run({"run-platform-queue", "--root", root()}).exit_code, 2) << "--platform is required";
}

TEST_F(QueueCommands, HandoffWaitsForTheUserAndAnswersInTheOutgoingFolder) {
    ws_.write("drop/1.1.mp4", "video");
    ws_.write("drop/job.json", Json{{"task_id", "oc-1"}, {"platform", "douyin"}, {"title", "标题"},
                                    {"video_path", ws_.path("drop/1.1.mp4").string()}}
                                   .dump());
    CliOutcome out = ws_.run({"run-handoff", "--file", ws_.path("drop/job.json").string()});
    // Exit code 3 means that the task waits for the user, so it is the expected end of a dry run
    // and not an error.
    EXPECT_EQ(out.exit_code, 3) << out.out;
    // rfind with start position 0 can match only at the beginning, which makes this a test for the
    // prefix. The rest of the message is left open.
    EXPECT_EQ(out.out.rfind("oc-1 waiting_user: 抖音 dry-run 完成：", 0), 0u) << out.out;
    std::string answer = ws_.read("handoff/outgoing/oc-1.result.json");
    // The answer is written twice with the same bytes, once among the results and once in the
    // outgoing folder.
    EXPECT_EQ(answer, ws_.read("results/oc-1.result.json"));
    EXPECT_EQ(Json::parse(answer).dump(2) + "\n", answer);

    // A leading "~" is the user's home folder.
    CliOutcome json = ws_.run({"run-handoff", "--file", "~/drop/job.json", "--json"},
                              {{qc::is_windows() ? "USERPROFILE" : "HOME", root()}});
    // The same job runs a second time here, so a task id that is already stored and waiting for
    // the user must be accepted again.
    EXPECT_EQ(json.exit_code, 3);
    EXPECT_EQ(Json::parse(json.out), Json::parse(ws_.read("handoff/outgoing/oc-1.result.json")));
}

TEST_F(QueueCommands, HandoffCannotWriteOutsideTheWorkspace) {
    // The id is chosen to climb out of its folder: tasks/../../outside.json and
    // results/../../outside.result.json both resolve to the parent of the workspace root, which is
    // where the checks below look.
    ws_.write("drop/job.json", R"({"task_id": "../../outside", "platform": "douyin", "title": "t"})");
    CliOutcome out = ws_.run({"run-handoff", "--file", ws_.path("drop/job.json").string()});
    EXPECT_EQ(out.exit_code, 2);
    EXPECT_EQ(out.out, error_payload(2, "invalid task_id: ../../outside (it must not contain /, \\ or : and must "
                                        "not be . or ..)"));
    EXPECT_FALSE(fs::exists(ws_.root().parent_path() / "outside.json"));
    EXPECT_FALSE(fs::exists(ws_.root().parent_path() / "outside.result.json"));
    // is_empty throws for a folder that does not exist, so this also requires the refused command
    // to have set up its folders.
    EXPECT_TRUE(fs::is_empty(ws_.path("tasks")));
    EXPECT_TRUE(fs::is_empty(ws_.path("handoff/outgoing")));

    CliOutcome missing = ws_.run({"run-handoff", "--file", ws_.path("drop/none.json").string()});
    EXPECT_EQ(missing.exit_code, 4);
    EXPECT_EQ(missing.out,
              error_payload(4, "NotFoundError: handoff file not found: " + ws_.path("drop/none.json").string()));
}

}  // namespace
