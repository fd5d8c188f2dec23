// Files another program or a careless hand left in the workspace, and a task
// held by another process, run through the real executable.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "core/file_lock.h"

using qc::testing::CliOutcome;
using qc::testing::CliWorkspace;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A title nested 200,000 arrays deep: 400 KB that used to end every reader
// with a segmentation fault.
std::string deep_title() { return std::string(200000, '[') + "\"t\"" + std::string(200000, ']'); }

// The other fields hold ordinary values, so the nesting of the title is what the readers meet. The
// record is joined as text, which spares the test from building the nested value itself.
std::string task_with_deep_title(const std::string& id) {
    return "{\"task_id\": \"" + id + "\", \"platform\": \"douyin\", \"video_path\": \"/v.mp4\", \"title\": " +
           deep_title() + "}";
}

}  // namespace

// The five bad files are written first, and nine commands then run in the same workspace. A
// command may have several of them within reach, so each row names the one it must report.
TEST(HostileInput, EveryReaderRefusesDeepNestingNamingTheFile) {
    CliWorkspace ws;
    const std::string materials = ws.path("materials").string();
    ws.write("tasks/deep.json", task_with_deep_title("deep"));
    ws.write("in/task.json", task_with_deep_title("x"));
    ws.write("materials/1.1.json", "{\"title\": " + deep_title() + "}");
    ws.write("in/series.json", "{\"series\": " + deep_title() + "}");
    // This task points to video 1.1, whose material file is broken too. The rows that use it
    // expect the task file's name in the error, so the task has to be read first.
    ws.write("platforms/douyin/tasks/douyin-1-1.json", "{\"platform\": \"douyin\", \"video_id\": \"1.1\", \"message\": " +
                                                           deep_title() + "}");
    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    const Case cases[] = {
        {{"show", "--task-id", "deep"}, "tasks/deep.json"},
        {{"list"}, "tasks/deep.json"},
        {{"run", "--task-id", "deep"}, "tasks/deep.json"},
        {{"validate-json", ws.path("in/task.json").string()}, "in/task.json"},
        {{"run-handoff", "--file", ws.path("in/task.json").string()}, "in/task.json"},
        {{"validate-materials", materials}, "materials/1.1.json"},
        {{"validate-content", ws.path("in/series.json").string()}, "in/series.json"},
        {{"run-platform-task", "--task-file", ws.path("platforms/douyin/tasks/douyin-1-1.json").string(),
          "--materials-dir", materials},
         "platforms/douyin/tasks/douyin-1-1.json"},
        {{"run-platform-queue", "--root", ws.root().string(), "--platform", "douyin"},
         "platforms/douyin/tasks/douyin-1-1.json"},
    };
    for (const Case& c : cases) {
        // The rows are const, so the arguments are copied before --json is added.
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        CliOutcome out = ws.run(args);
        EXPECT_EQ(out.exit_code, 2) << args[0] << ": " << out.out << out.err;
        Json payload = Json::parse(out.out, nullptr, false);
        ASSERT_TRUE(payload.is_object()) << args[0] << ": " << out.out;
        std::string error = payload.value("error", "");
        // The message must hold the full path, the reason and the limit.
        EXPECT_NE(error.find(ws.path(c.file).string() + ": invalid JSON: JSON nested deeper than 256 levels"),
                  std::string::npos)
            << args[0] << ": " << error;
    }
    // `run` would have left a result for "deep", and run-handoff would have stored its task under
    // the id "x".
    EXPECT_FALSE(fs::exists(ws.path("results/deep.result.json"))) << "nothing was run";
    EXPECT_FALSE(fs::exists(ws.path("tasks/x.json"))) << "nothing was stored from the handoff";
}

TEST(HostileInput, SecondRunOfATaskBeingRunExitsFour) {
    CliWorkspace ws;
    ws.write("1.1.mp4", "video");
    ASSERT_EQ(ws.run({"create-task", "--task-id", "t", "--video", ws.path("1.1.mp4").string(), "--title", "标题"})
                  .exit_code,
              0);
    // The test process plays the other runner. The lock's path must be the task file's name plus
    // ".lock", or the command below would not find the task busy. An empty optional means the lock
    // was not obtained.
    std::optional<qc::FileLock> running = qc::FileLock::try_acquire(ws.path("tasks/t.json.lock"));
    ASSERT_TRUE(running);

    CliOutcome out = ws.run({"run", "--task-id", "t"});
    EXPECT_EQ(out.exit_code, 4);
    EXPECT_EQ(Json::parse(out.out)["error"], "BusyError: task is being run by another process: t");
    // The refused run must leave the stored record as it was.
    EXPECT_EQ(Json::parse(ws.read("tasks/t.json"))["status"], "pending");

    // Resetting the optional destroys the lock object and so frees the lock. The same command now
    // runs and ends with 3, the exit code of a task that waits for the user.
    running.reset();
    EXPECT_EQ(ws.run({"run", "--task-id", "t"}).exit_code, 3) << "runs once the other process let go";
}
