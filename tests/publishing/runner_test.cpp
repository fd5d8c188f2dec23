// Runner rules that the command line cannot reach through its choices.
#include <gtest/gtest.h>

#include <fstream>

#include <QTemporaryDir>

#include "core/errors.h"
#include "publishing/publisher_runner.h"

using namespace qc;

namespace {

class Runner : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    // Built after dir_, whose path it needs; a new fixture object for each test gives each one an
    // empty store.
    PublisherRunner runner_{LocalStorage(get_local_paths(dir_.path().toStdString()))};
};

}  // namespace

TEST_F(Runner, UnknownAdapterLeavesTheTaskRunning) {
    // The unnamed stream closes at the end of the statement, so the video is complete on disk
    // before the task is created.
    std::ofstream(dir_.path().toStdString() + "/v.mp4") << "x";
    runner_.create_task(Json{{"task_id", "t"}, {"video_path", dir_.path().toStdString() + "/v.mp4"}, {"title", "t"}});
    try {
        runner_.run_task("t", "selenium-browser");
        FAIL() << "expected a ValidationError";
    } catch (const ValidationError& error) {
        EXPECT_STREQ(error.what(), "unknown adapter: selenium-browser");
    }
    // The name is rejected after the status has moved to running and before a result is written.
    EXPECT_EQ(runner_.get_task("t").status, TaskStatus::RUNNING);
    EXPECT_FALSE(std::filesystem::exists(runner_.storage().result_path("t")));
    // A task left running can be run again.
    EXPECT_EQ(runner_.run_task("t").status, TaskStatus::WAITING_USER);
}

TEST_F(Runner, ManualOutcomeMustBeTerminalBeforeAnythingIsRead) {
    // No task has this id, so getting a ValidationError and not a NotFoundError shows that the
    // outcome is checked before the lookup.
    for (TaskStatus outcome : {TaskStatus::PENDING, TaskStatus::RUNNING, TaskStatus::WAITING_USER}) {
        try {
            runner_.mark_manual_result("never-stored", outcome);
            FAIL() << to_text(outcome);
        } catch (const ValidationError& error) {
            EXPECT_EQ(std::string(error.what()), "manual outcome must be terminal: " + to_text(outcome));
        }
    }
    // A terminal outcome passes that check, so the lookup is reached and fails.
    EXPECT_THROW(runner_.mark_manual_result("never-stored", TaskStatus::PUBLISHED), NotFoundError);
}

TEST_F(Runner, EmptyTitleFailsTheRunWithTheAdaptersError) {
    // Two spaces count as no title. The task is still accepted here; the error appears in the
    // result of the run, not as an exception.
    runner_.create_task(Json{{"task_id", "e"}, {"video_path", "/v.mp4"}, {"title", "  "}});
    PublishResult result = runner_.run_task("e");
    EXPECT_EQ(result.status, TaskStatus::FAILED);
    EXPECT_EQ(result.error, "ValidationError: title is required");
    EXPECT_EQ(runner_.get_task("e").status, TaskStatus::FAILED);
    EXPECT_EQ(runner_.run_task("e").message, "任务已是终态：failed") << "a failed task is not run again";
}
