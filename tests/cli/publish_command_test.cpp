// `quillcast publish`: the summary and exit-code rules, and the command run
// through the real executable with the dry-run adapter.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "cli/exit_codes.h"
#include "cli_runner.h"
#include "core/local_paths.h"
#include "publishing/concurrent_publisher.h"

using qc::testing::CliOutcome;
using qc::testing::CliWorkspace;
namespace fs = std::filesystem;

namespace qc {
namespace {

using S = TaskStatus;

// How each platform's run ends, in platform order; earlier platforms finish
// last, so the summary's order cannot come from the finishing order.
struct SummaryCase {
    const char* name;
    // Entry i belongs to ALL_PLATFORMS[i], and the length decides how many platforms take part.
    std::vector<TaskStatus> ends;
    int parallel;
    int published, waiting_user, failed, exit_code;
};

// Makes a real plan and runs it through the real publisher, but with a scripted function in place
// of each task's work. The summary therefore comes from the code under test, and only the endings
// are invented.
PublishSummary publish_with_scripted_ends(const SummaryCase& row, const LocalPaths& paths) {
    PublishRequest request;
    request.video_path = "clip.mp4";
    request.title = "标题";
    request.dry_run = true;
    for (size_t i = 0; i < row.ends.size(); ++i) request.platforms.push_back(ALL_PLATFORMS[i]);
    // The fixed time makes the task ids predictable, such as gui-bilibili-1700000000.
    const auto plan = plan_publish(request, LocalStorage(paths), 1700000000);

    ConcurrentPublisher publisher(paths, row.parallel);
    publisher.set_task_run([&](PublisherRunner&, const PlannedTask& task, CancellationToken&, RunObserver&) {
        // The platform's enum value serves as the index into the row, so the enum must have the
        // same order as ALL_PLATFORMS.
        const auto index = static_cast<size_t>(task.platform);
        // With five platforms the first sleeps 200 ms and the last 40 ms, so when they run side by
        // side they finish in reverse.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 * (row.ends.size() - index)));
        // An exception takes the place of a result here, and the publisher has to turn it into a
        // failed entry without losing the other platforms.
        if (row.ends[index] == S::RUNNING) throw std::runtime_error("store gone");
        return PublishResult(task.task_id, task.platform, row.ends[index], "scripted");
    });
    CancellationToken stop;
    return publisher.run(plan, stop);
}

TEST(PublishSummaryRules, CountsExitCodeAndPlatformOrder) {
    // S::RUNNING stands for a run that raised: it is reported failed.
    const SummaryCase cases[] = {
        {"all published", {S::PUBLISHED, S::PUBLISHED, S::PUBLISHED, S::PUBLISHED, S::PUBLISHED}, 5, 5, 0, 0, 0},
        {"drafted counts as published", {S::PUBLISHED, S::DRAFTED}, 2, 2, 0, 0, 0},
        {"one waits for the user", {S::PUBLISHED, S::WAITING_USER, S::DRAFTED}, 3, 2, 1, 0, 3},
        {"all wait (dry run)", {S::WAITING_USER, S::WAITING_USER, S::WAITING_USER, S::WAITING_USER, S::WAITING_USER}, 1, 0, 5, 0, 3},
        {"a failure wins over waiting", {S::WAITING_USER, S::FAILED, S::PUBLISHED}, 3, 1, 1, 1, 4},
        {"cancelled is a failure", {S::PUBLISHED, S::CANCELLED}, 1, 1, 0, 1, 4},
        {"a run that raised is a failure", {S::RUNNING, S::PUBLISHED, S::PUBLISHED, S::PUBLISHED, S::PUBLISHED}, 5, 4, 0, 1, 4},
        {"one platform only", {S::PUBLISHED}, 5, 1, 0, 0, 0},
    };
    for (const SummaryCase& row : cases) {
        // The ids are the same in each row, so a new folder for each keeps the rows from meeting
        // each other's records.
        QTemporaryDir dir;
        const PublishSummary summary = publish_with_scripted_ends(row, get_local_paths(fs::path(dir.path().toStdString())));
        const Json json = summary.to_json();
        EXPECT_EQ(json["total"], row.ends.size()) << row.name;
        EXPECT_EQ(json["published"], row.published) << row.name;
        EXPECT_EQ(json["waiting_user"], row.waiting_user) << row.name;
        EXPECT_EQ(json["failed"], row.failed) << row.name;
        // One failure gives 4 whatever else happened, then one waiting platform gives 3, and
        // otherwise the code is 0. The row with one of each therefore expects 4.
        EXPECT_EQ(cli::exit_for_summary(summary), row.exit_code) << row.name;
        ASSERT_EQ(json["platforms"].size(), row.ends.size()) << row.name;
        for (size_t i = 0; i < row.ends.size(); ++i) {
            const Json& entry = json["platforms"][i];
            EXPECT_EQ(entry["platform"], to_text(ALL_PLATFORMS[i])) << row.name;
            EXPECT_EQ(entry["task_id"], "gui-" + to_text(ALL_PLATFORMS[i]) + "-1700000000") << row.name;
            EXPECT_EQ(entry["status"], to_text(row.ends[i] == S::RUNNING ? S::FAILED : row.ends[i])) << row.name;
            // The key must be there with a null value. It is looked up first because reading an
            // absent key from a const object is not allowed.
            EXPECT_TRUE(entry.contains("account") && entry["account"].is_null()) << row.name;
        }
    }
}

class PublishCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // This is the file that "../clip.mp4" names when seen from the workspace root.
        video_ = ws_.root().parent_path() / "clip.mp4";
        ws_.write("../clip.mp4", "video");
    }

    // The dry run and the JSON output are fixed here, so the rows below list only what differs
    // between them.
    CliOutcome publish(std::vector<std::string> extra) {
        std::vector<std::string> args = {"publish", "--dry-run", "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        return ws_.run(args);
    }

    // Lists the stored task files. The error code makes a missing folder give an empty list
    // instead of an exception, as may happen before the first publish. Only names ending in .json
    // count, which leaves out lock files, and sorting makes two lists comparable because a folder
    // is read in no fixed order.
    std::vector<std::string> stored_tasks() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(ws_.path("tasks"), ec))
            if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    CliWorkspace ws_;
    fs::path video_;
};

// The rows share one workspace, so stored tasks add up. Each row is therefore compared with the
// list taken just before it.
TEST_F(PublishCommand, DryRunTable) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit_code;
        std::vector<std::string> platforms;  // in the summary; empty: refused
        std::string error;                   // of a refused command
    };
    const std::string video = video_.string();
    const std::string missing = (ws_.root().parent_path() / "nothing.mp4").string();
    const Case cases[] = {
        {"all five by default, side by side",
         {"--video", video, "--title", "标题", "--parallel", "5"},
         3,
         {"bilibili", "douyin", "kuaishou", "xiaohongshu", "wechat_channels"},
         ""},
        {"chosen platforms in platform order, each once",
         {"--video", video, "--title", "标题", "--platform", "wechat_channels", "--platform", "bilibili", "--platform",
          "wechat_channels"},
         3,
         {"bilibili", "wechat_channels"},
         ""},
        {"a missing video fails the whole command", {"--video", missing, "--title", "标题"}, 2, {},
         "local file does not exist: " + missing},
        {"an empty title fails the whole command", {"--video", video, "--title", "  "}, 2, {}, "title is required"},
        {"a missing cover fails the whole command", {"--video", video, "--title", "标题", "--cover", missing}, 2, {},
         "local file does not exist: " + missing},
    };
    for (const Case& row : cases) {
        const auto before = stored_tasks();
        CliOutcome out = publish(row.args);
        EXPECT_EQ(out.exit_code, row.exit_code) << row.name << "\n" << out.out << out.err;
        Json printed = Json::parse(out.out, nullptr, false);
        ASSERT_TRUE(printed.is_object()) << row.name << ": standard output must be the JSON alone:\n" << out.out;
        // An empty platform list marks a refused command: the output must be exactly the error
        // object, and no task may be stored, not even for some of the platforms.
        if (row.platforms.empty()) {
            EXPECT_EQ(printed, Json({{"code", 2}, {"error", row.error}, {"status", "error"}})) << row.name;
            EXPECT_EQ(stored_tasks(), before) << row.name << ": nothing may be stored";
            continue;
        }
        EXPECT_EQ(printed["total"], row.platforms.size()) << row.name;
        // A dry run ends with each platform waiting for the user, which is why the accepted rows
        // expect exit code 3.
        EXPECT_EQ(printed["waiting_user"], row.platforms.size()) << row.name;
        EXPECT_EQ(printed["published"], 0) << row.name;
        EXPECT_EQ(printed["failed"], 0) << row.name;
        ASSERT_EQ(printed["platforms"].size(), row.platforms.size()) << row.name;
        for (size_t i = 0; i < row.platforms.size(); ++i) {
            const Json& entry = printed["platforms"][i];
            EXPECT_EQ(entry["platform"], row.platforms[i]) << row.name;
            EXPECT_EQ(entry["status"], "waiting_user") << row.name;
            const std::string id = entry["task_id"];
            // Finding the text at position 0 is a test for a prefix. The rest of the id depends on
            // the time of the run and is not compared.
            EXPECT_TRUE(id.rfind("gui-" + row.platforms[i] + "-", 0) == 0) << id;
            // The stored records agree with the summary.
            EXPECT_EQ(Json::parse(ws_.read("tasks/" + id + ".json"))["status"], "waiting_user") << id;
            // The result file repeats its own path and message, and the summary must show the same
            // two values.
            const Json result = Json::parse(ws_.read("results/" + id + ".result.json"));
            EXPECT_EQ(entry["result_path"], result["result_path"]) << id;
            EXPECT_EQ(entry["message"], result["message"]) << id;
        }
        // The first row stores five tasks. The second names three platforms, one of them twice,
        // and must add only two.
        EXPECT_EQ(stored_tasks().size(), before.size() + row.platforms.size()) << row.name << ": one new task each";
    }
}

TEST_F(PublishCommand, WithoutJsonPrintsOneLinePerPlatformThenTheSummary) {
    // Kuaishou is named first on purpose: the printed lines must follow platform order and put
    // Douyin before it.
    CliOutcome out = ws_.run({"publish", "--dry-run", "--video", video_.string(), "--title", "标题", "--platform",
                              "kuaishou", "--platform", "douyin"});
    EXPECT_EQ(out.exit_code, 3) << out.out << out.err;
    const size_t douyin = out.out.find("  !  抖音      waiting_user");
    const size_t kuaishou = out.out.find("  !  快手      waiting_user");
    EXPECT_NE(douyin, std::string::npos) << out.out;
    EXPECT_LT(douyin, kuaishou) << out.out;
    // Waiting platforms do not count as published, hence 0/2. The JSON summary follows after an
    // empty line.
    EXPECT_NE(out.out.find("\n  0/2 个平台发布成功\n\n{\n"), std::string::npos) << out.out;
    // Not a terminal: standard error has a plain line as each platform begins and ends.
    EXPECT_NE(out.err.find("[抖音] 开始发布 gui-douyin-"), std::string::npos) << out.err;
    EXPECT_NE(out.err.find("[快手] waiting_user "), std::string::npos) << out.err;
}

}  // namespace
}  // namespace qc
