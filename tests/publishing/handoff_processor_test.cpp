// Handoff files: stored, run, answered in handoff/outgoing; never a way out
// of the workspace.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "publishing/handoff_processor.h"
#include "queue_fixture.h"

using namespace qc;
namespace fs = std::filesystem;

namespace {

// Writes a JSON job file outside the workspace home, passes it to HandoffProcessor::run_file and
// reads back what landed on disk. An accepted job is stored as a task, run through an adapter and
// answered by a result file in the outgoing folder. The tests follow that order and check how far
// a job got: refused before storing, stored but unanswered, or answered with success or failure.
// Members are initialised in declaration order, so the workspace has to come before the paths, and
// the paths before the processor.
class Handoff : public ::testing::Test {
protected:
    fixtures::QueueWorkspace ws_;
    LocalPaths paths_ = get_local_paths(ws_.root() / "home");
    HandoffProcessor processor_{LocalStorage(paths_)};
    fs::path video_ = ws_.add_video("1.2.mp4");
    fs::path incoming_ = ws_.root() / "drop" / "job.json";

    // Takes the payload by value, so adding the video path leaves the caller's object alone. Tests
    // of malformed input write their bodies to incoming_ directly instead.
    void hand_over(Json payload) {
        payload["video_path"] = path_text(video_);
        fixtures::write_bytes(incoming_, payload.dump());
    }

    // Counts regular files and ignores folders, so a prepared but empty folder tree gives 0. The
    // iterator throws if the folder itself does not exist.
    size_t files_under(const fs::path& folder) {
        size_t count = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) ++count;
        return count;
    }
};

}  // namespace

TEST_F(Handoff, DryRunWaitsForTheUserAndAnswersWithTheStoredResult) {
    hand_over(Json{{"task_id", "oc-1"}, {"platform", "douyin"}, {"title", "标题"}, {"tags", {"a"}}});
    PublishResult result = processor_.run_file(path_text(incoming_));

    EXPECT_EQ(result.status, TaskStatus::WAITING_USER);
    fs::path outgoing = paths_.handoff_outgoing / "oc-1.result.json";
    std::string answer = fixtures::read_bytes(outgoing);
    // The answer is compared byte for byte with the stored result and with the returned one, so
    // the three cannot drift apart.
    EXPECT_EQ(answer, fixtures::read_bytes(paths_.results / "oc-1.result.json"));
    EXPECT_EQ(answer, stored_json_text(result.to_dict()));
    EXPECT_EQ(fixtures::file_names(outgoing.parent_path()), std::vector<std::string>{"oc-1.result.json"})
        << "no temporary file is left";
    EXPECT_EQ(read_json_file(paths_.tasks / "oc-1.json")["status"], "waiting_user");
    EXPECT_TRUE(fs::exists(incoming_));  // neither moved nor deleted
}

TEST_F(Handoff, TerminalTaskIsStoredAndAnsweredWithoutARun) {
    hand_over(Json{{"task_id", "oc-2"}, {"platform", "bilibili"}, {"title", "t"}, {"status", "published"}});
    // An unknown adapter name makes run_file throw once a run is tried, so a normal return shows
    // that no adapter was looked up for a finished task.
    PublishResult result = processor_.run_file(path_text(incoming_), "no-such-adapter");
    EXPECT_EQ(result.status, TaskStatus::PUBLISHED);
    EXPECT_EQ(result.message, "任务已是终态：published");
    EXPECT_EQ(read_json_file(paths_.handoff_outgoing / "oc-2.result.json")["message"], "任务已是终态：published");
}

TEST_F(Handoff, SameFileTwiceStoresTheTaskAnew) {
    hand_over(Json{{"task_id", "oc-3"}, {"platform", "kuaishou"}, {"title", "t"}});
    processor_.run_file(path_text(incoming_));
    processor_.run_file(path_text(incoming_));

    std::string log = fixtures::read_bytes(paths_.logs / "oc-3.jsonl");
    size_t created = 0;
    // Searching on from at + 1 steps past the match just found. Two runs append to one log, so the
    // event appears twice.
    for (size_t at = log.find("\"task_created\""); at != std::string::npos; at = log.find("\"task_created\"", at + 1))
        ++created;
    EXPECT_EQ(created, 2u);
    EXPECT_EQ(read_json_file(paths_.handoff_outgoing / "oc-3.result.json")["status"], "waiting_user");
}

TEST_F(Handoff, AdapterRefusalStillAnswers) {
    // An empty title passes the reading of the file and is refused by the adapter, so it ends as a
    // FAILED result with an answer, not as an exception.
    hand_over(Json{{"task_id", "oc-4"}, {"platform", "douyin"}, {"title", ""}});
    PublishResult result = processor_.run_file(path_text(incoming_));
    EXPECT_EQ(result.status, TaskStatus::FAILED);
    EXPECT_EQ(result.error, "ValidationError: title is required");
    EXPECT_TRUE(fs::exists(paths_.handoff_outgoing / "oc-4.result.json"));
}

TEST_F(Handoff, UnknownAdapterLeavesNoAnswer) {
    hand_over(Json{{"task_id", "oc-5"}, {"platform", "douyin"}, {"title", "t"}});
    EXPECT_THROW(processor_.run_file(path_text(incoming_), "fax-browser"), ValidationError);
    // The task is stored and marked running before the adapter is looked up, so the throw leaves
    // that state behind.
    EXPECT_EQ(read_json_file(paths_.tasks / "oc-5.json")["status"], "running");
    EXPECT_FALSE(fs::exists(paths_.handoff_outgoing / "oc-5.result.json"));
}

TEST_F(Handoff, MissingFileNamesItAndStoresNothing) {
    try {
        processor_.run_file(path_text(ws_.root() / "nowhere.json"));
        FAIL() << "expected NotFoundError";
    } catch (const NotFoundError& error) {
        EXPECT_EQ(std::string(error.what()), "handoff file not found: " + path_text(ws_.root() / "nowhere.json"));
    }
    EXPECT_EQ(files_under(paths_.root), 0u);
}

TEST_F(Handoff, UntrustedFilesAreRefusedBeforeAnythingIsStored) {
    // Covers ids that are unusable as file names, an empty or absent id, unknown platform and
    // status values, a non-object, cut-off JSON and invalid UTF-8: byte C3 needs a continuation
    // byte, and 28 is not one.
    const std::vector<std::string> bodies = {
        R"({"task_id": "../../escaped", "platform": "douyin", "title": "t"})",
        R"({"task_id": "a/b", "title": "t"})",
        R"({"task_id": "a\\b", "title": "t"})",
        R"({"task_id": "C:evil", "title": "t"})",
        R"({"task_id": "..", "title": "t"})",
        R"({"task_id": ".", "title": "t"})",
        R"({"task_id": "", "title": "t"})",
        R"({"title": "no id"})",
        R"({"task_id": "x", "platform": "myspace"})",
        R"({"task_id": "x", "status": "done"})",
        R"(["task_id", "x"])",
        R"({"task_id": "x",)",
        "{\"task_id\": \"\xc3\x28\"}",
    };
    for (const auto& body : bodies) {
        fixtures::write_bytes(incoming_, body);
        EXPECT_THROW(processor_.run_file(path_text(incoming_)), ValidationError) << body;
    }
    // Checked once after the loop, so a file left by any of the bodies would be counted.
    EXPECT_EQ(files_under(paths_.root), 0u);
    EXPECT_FALSE(fs::exists(ws_.root() / "escaped.json"));
    EXPECT_FALSE(fs::exists(ws_.root() / "escaped.result.json"));
}

// Calls write_outgoing directly, which shows that it checks the id itself and does not rely on
// run_file having done so.
TEST_F(Handoff, OutgoingRefusesAnUnsafeResult) {
    PublishResult result("../x", PublishPlatform::DOUYIN, TaskStatus::FAILED, "m");
    EXPECT_THROW(processor_.write_outgoing(result), ValidationError);
    // From handoff/outgoing, the id ../x would land one level up, in the handoff folder.
    EXPECT_FALSE(fs::exists(paths_.handoff / "x.result.json"));
}
