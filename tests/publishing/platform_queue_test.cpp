// Scanning videos, generating task files and working through a queue.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "publishing/platform_queue.h"
#include "publishing/platform_task.h"
#include "publishing/video_scan.h"
#include "queue_fixture.h"

using namespace qc;
namespace fs = std::filesystem;

namespace {

// Follows the queue from video files to finished tasks: scan_videos finds the videos,
// generate_platform_tasks writes a task file per video and platform, run_platform_task_file runs
// one of them against the materials folder, and run_platform_queue works through a platform's
// folder. State passes between these steps through the files, so tests prepare a case by editing a
// task file and confirm it by loading the file again. The steps report JSON outcomes, from which
// values_of picks one field, below an outer key if one is given.
std::vector<std::string> values_of(const std::vector<Json>& items, const std::string& outer, const char* key) {
    std::vector<std::string> values;
    for (const auto& item : items) values.push_back((outer.empty() ? item : item[outer])[key].get<std::string>());
    return values;
}

// The message opens with the platform's display name, such as 快手 for kuaishou, not with its id.
std::string dry_run_message(const std::string& display_name) {
    return display_name +
           " dry-run 完成：已验证本地任务字段和素材路径引用。本步骤不会打开浏览器、不会上传视频、不会触碰平台；"
           "后续需在 Windows 本地浏览器阶段由已授权账号人工确认。";
}

class Queue : public ::testing::Test {
protected:
    fixtures::QueueWorkspace ws_;

    // Dots in the id become dashes in the file name: 1.2 for douyin gives douyin-1-2.json.
    fs::path task_file(const std::string& platform, const std::string& id) {
        return platform_task_path(ws_.root(), platform, id);
    }
};

}  // namespace

TEST_F(Queue, ScanKeepsVideoNamesInIdOrder) {
    // Ids are ordered by number: 1.10 follows 1.2, although plain text order would put it first.
    ws_.add_video("1.10.mp4");
    fs::path upper = ws_.add_video("1.2.MP4");
    // A leading zero makes the id invalid, so the file is passed over without an error.
    ws_.add_video("01.3.mp4");
    ws_.add_video("notes.txt");
    ws_.add_video("1.5.mp4.tmp");
    // The extension must end the name exactly; a trailing line break is enough to keep the file
    // out.
    ws_.add_video("1.6.mp4\n");
    // A folder is not a video, even with a fitting name.
    fs::create_directories(ws_.root() / "videos" / "2.1.mp4");

    std::vector<Json> videos = scan_videos(ws_.root() / "videos");
    ASSERT_EQ(values_of(videos, "", "video_id"), (std::vector<std::string>{"1.2", "1.10"}));
    EXPECT_EQ(videos[0]["video_path"], path_text(upper));
}

TEST_F(Queue, ScanOfAMissingFolderNamesIt) {
    fs::path missing = ws_.root() / "videos";
    try {
        scan_videos(missing);
        FAIL() << "expected NotFoundError";
    } catch (const NotFoundError& error) {
        EXPECT_EQ(std::string(error.what()), "videos directory not found: " + path_text(missing));
    }
}

TEST_F(Queue, GenerateGoesByVideoThenPlatformAndKeepsExistingFiles) {
    // Added before 1.2 so that the expected order cannot come from the order of creation.
    ws_.add_video("1.10.mp4");
    fs::path video = ws_.add_video("1.2.mp4");
    std::vector<std::string> platforms = {"douyin", "bilibili"};

    std::vector<Json> first = generate_platform_tasks(ws_.root(), platforms);
    // Videos form the outer loop and platforms the inner one, the latter in the order the caller
    // gave.
    EXPECT_EQ(values_of(first, "task", "task_id"),
              (std::vector<std::string>{"douyin-1.2", "bilibili-1.2", "douyin-1.10", "bilibili-1.10"}));
    for (const auto& outcome : first) EXPECT_TRUE(outcome["created"].get<bool>());
    EXPECT_EQ(first[0]["path"], path_text(task_file("douyin", "1.2")));
    EXPECT_EQ(load_platform_task(task_file("douyin", "1.2")).video_path, path_text(video));

    PlatformTask done = load_platform_task(task_file("bilibili", "1.2"));
    // A status that a fresh task never has, so an overwritten file would be noticed.
    done.status = "success";
    write_platform_task(task_file("bilibili", "1.2"), done);
    std::string kept = fixtures::read_bytes(task_file("bilibili", "1.2"));

    std::vector<Json> again = generate_platform_tasks(ws_.root(), platforms);
    ASSERT_EQ(again.size(), 4u);
    // Existing files are still reported, with the task as read from disk, but are not written
    // again.
    for (const auto& outcome : again) EXPECT_FALSE(outcome["created"].get<bool>());
    EXPECT_EQ(again[1]["task"]["status"], "success");
    EXPECT_EQ(fixtures::read_bytes(task_file("bilibili", "1.2")), kept);

    // The last argument forces a rewrite, which puts the finished task at index 1, bilibili-1.2,
    // back to pending.
    std::vector<Json> reset = generate_platform_tasks(ws_.root(), platforms, true);
    EXPECT_TRUE(reset[1]["created"].get<bool>());
    EXPECT_EQ(load_platform_task(task_file("bilibili", "1.2")).status, "pending");
}

TEST_F(Queue, GenerateWithoutPlatformsCoversAllFive) {
    ws_.add_video("3.1.mp4");
    std::vector<Json> outcomes = generate_platform_tasks(ws_.root());
    EXPECT_EQ(values_of(outcomes, "task", "platform"),
              (std::vector<std::string>{"bilibili", "douyin", "kuaishou", "xiaohongshu", "wechat_channels"}));
}

TEST_F(Queue, GenerateStopsAtAnUnreadableTaskFile) {
    ws_.add_video("1.1.mp4");
    // An existing file has to be read to be reported, so an unsupported status in it ends the
    // generation instead of being replaced.
    fixtures::write_bytes(task_file("douyin", "1.1"), "{\"platform\": \"douyin\", \"status\": \"done\"}");
    EXPECT_THROW(generate_platform_tasks(ws_.root(), std::vector<std::string>{"douyin"}), ValidationError);
}

TEST_F(Queue, DryRunWaitsForTheUserAndCanRunAgain) {
    ws_.add_video("1.2.mp4");
    ws_.add_episode("1.2");
    generate_platform_tasks(ws_.root(), std::vector<std::string>{"kuaishou"});
    fs::path file = task_file("kuaishou", "1.2");

    // The second round starts from waiting_user, which shows that this state does not block a new
    // run.
    for (int round = 0; round < 2; ++round) {
        Json outcome = run_platform_task_file(file, ws_.materials());
        EXPECT_FALSE(outcome["skipped"].get<bool>());
        EXPECT_EQ(outcome["path"], path_text(file));
        EXPECT_EQ(outcome["task"]["status"], "waiting_user");
        EXPECT_EQ(outcome["task"]["message"], dry_run_message("快手"));
        EXPECT_TRUE(outcome["task"]["error"].is_null());
        // The returned task and the file must agree, since later steps see only the file.
        EXPECT_EQ(load_platform_task(file).to_dict(), outcome["task"]);
    }
}

TEST_F(Queue, SuccessfulTaskIsSkippedUntouched) {
    ws_.add_video("1.2.mp4");
    generate_platform_tasks(ws_.root(), std::vector<std::string>{"douyin"});
    fs::path file = task_file("douyin", "1.2");
    PlatformTask task = load_platform_task(file);
    task.status = "success";
    write_platform_task(file, task);
    std::string before = fixtures::read_bytes(file);
    // The library is not even read: a broken one does not matter here.
    fixtures::write_bytes(ws_.materials() / "1.1.json", "[]");

    Json outcome = run_platform_task_file(file, ws_.materials());
    EXPECT_TRUE(outcome["skipped"].get<bool>());
    EXPECT_EQ(outcome["task"], task.to_dict());
    EXPECT_EQ(fixtures::read_bytes(file), before);
}

TEST_F(Queue, RunErrorsAreRecordedInTheTaskFile) {
    ws_.add_video("1.2.mp4");
    // Makes the library valid but without the key 1.2, so the run fails on the lookup and not on
    // loading.
    ws_.add_episode("1.3");
    generate_platform_tasks(ws_.root(), std::vector<std::string>{"douyin"});
    fs::path file = task_file("douyin", "1.2");

    // A failure of the run is returned and written to the file, not thrown. The error text is the
    // exception's type name, a colon and its message.
    Json missing_key = run_platform_task_file(file, ws_.materials());
    EXPECT_EQ(missing_key["task"]["status"], "failed");
    EXPECT_EQ(missing_key["task"]["error"], "KeyNotFoundError: material key not found: 1.2");
    EXPECT_EQ(missing_key["task"]["message"], "任务执行失败。");

    // With the key present, the next failure can only come from the adapter name.
    ws_.add_episode("1.2");
    Json unknown_adapter = run_platform_task_file(file, ws_.materials(), "carrier-pigeon");
    EXPECT_EQ(load_platform_task(file).error, "ValidationError: unknown adapter: carrier-pigeon");
    EXPECT_EQ(unknown_adapter["task"]["status"], "failed");

    // The adapter refuses a video that is gone; the run before it left an error
    // that a new run replaces.
    fs::remove(ws_.root() / "videos" / "1.2.mp4");
    Json refused = run_platform_task_file(file, ws_.materials());
    EXPECT_EQ(refused["task"]["error"],
              "ValidationError: local file does not exist: " + path_text(ws_.root() / "videos" / "1.2.mp4"));
}

TEST_F(Queue, InvalidLibraryLeavesTheTaskFileAlone) {
    ws_.add_video("1.2.mp4");
    generate_platform_tasks(ws_.root(), std::vector<std::string>{"douyin"});
    ws_.add_episode("1.2");
    // An invalid entry spoils the whole library, even though the entry for 1.2 is fine.
    fixtures::write_bytes(ws_.materials() / "1.3.json", "{\"title\": \"t\", \"description\": \"\", \"tags\": []}");
    fs::path file = task_file("douyin", "1.2");
    std::string before = fixtures::read_bytes(file);

    // Unlike a missing key, this is thrown and not recorded: the library is loaded before the task
    // file is changed.
    EXPECT_THROW(run_platform_task_file(file, ws_.materials()), ValidationError);
    EXPECT_EQ(fixtures::read_bytes(file), before);
}

TEST_F(Queue, QueueRunsOpenTasksInCaseInsensitiveNameOrderAndGoesOnAfterFailures) {
    for (const char* name : {"1.2.mp4", "1.10.mp4", "1.3.mp4", "1.4.mp4", "1.5.mp4"}) ws_.add_video(name);
    ws_.add_episode("1.10");
    ws_.add_episode("1.3");
    ws_.add_episode("1.4");
    ws_.add_episode("1.5");  // 1.2 has no materials: its run fails, the queue goes on
    generate_platform_tasks(ws_.root(), std::vector<std::string>{"douyin"});

    // Goes through load and write so that the other fields stay as generated.
    auto set_status = [&](const std::string& id, const std::string& status) {
        PlatformTask task = load_platform_task(task_file("douyin", id));
        task.status = status;
        write_platform_task(task_file("douyin", id), task);
    };
    // A successful or running task is left out of the queue, while a failed one is taken up again.
    set_status("1.3", "success");
    set_status("1.4", "running");
    set_status("1.5", "failed");
    // Upper case sorts among lower case; not a *.json file is never read.
    fs::rename(task_file("douyin", "1.5"), task_file("douyin", "1.5").parent_path() / "DOUYIN-1-5.json");
    fixtures::write_bytes(task_file("douyin", "1.5").parent_path() / "notes.txt", "not a task");

    // Files go by name as text, ignoring case: douyin-1-10 comes before douyin-1-2 because 1 sorts
    // before 2, unlike the numeric order of the scan. A case-sensitive order would put DOUYIN-1-5
    // first.
    std::vector<Json> outcomes = run_platform_queue(ws_.root(), "douyin");
    EXPECT_EQ(values_of(outcomes, "task", "task_id"),
              (std::vector<std::string>{"douyin-1.10", "douyin-1.2", "douyin-1.5"}));
    EXPECT_EQ(values_of(outcomes, "task", "status"),
              (std::vector<std::string>{"waiting_user", "failed", "waiting_user"}));
    EXPECT_EQ(load_platform_task(task_file("douyin", "1.4")).status, "running");
    EXPECT_EQ(load_platform_task(task_file("douyin", "1.3")).status, "success");

    // waiting_user and failed tasks are picked up again.
    EXPECT_EQ(run_platform_queue(ws_.root(), "douyin").size(), 3u);
}

TEST_F(Queue, QueueStopsAtAnUnreadableFileKeepingEarlierRuns) {
    ws_.add_video("1.1.mp4");
    ws_.add_episode("1.1");
    generate_platform_tasks(ws_.root(), std::vector<std::string>{"douyin"});
    // Sorts after douyin-1-1.json, so the good task has already run when this file is reached.
    fixtures::write_bytes(task_file("douyin", "1.1").parent_path() / "douyin-9-9.json", "{\"status\": \"done\"}");

    EXPECT_THROW(run_platform_queue(ws_.root(), "douyin"), ValidationError);
    // The finished run keeps its stored result although the call as a whole threw.
    EXPECT_EQ(load_platform_task(task_file("douyin", "1.1")).status, "waiting_user");
}

TEST_F(Queue, QueueOfAMissingFolderNamesIt) {
    fs::path folder = ws_.root() / "platforms" / "douyin" / "tasks";
    try {
        run_platform_queue(ws_.root(), "douyin");
        FAIL() << "expected NotFoundError";
    } catch (const NotFoundError& error) {
        EXPECT_EQ(std::string(error.what()), "platform tasks directory not found: " + path_text(folder));
    }
    // A name that is no plain platform is refused as invalid before the folder is looked for,
    // hence the different error type.
    EXPECT_THROW(run_platform_queue(ws_.root(), "../douyin"), ValidationError);
}
