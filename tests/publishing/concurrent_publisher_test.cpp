// Runs side by side: a shared browser profile is never open twice, and a stop
// ends the runs under way while the tasks not begun stay pending.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <QTemporaryDir>

#include "core/local_paths.h"
#include "publishing/concurrent_publisher.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

// Runs ConcurrentPublisher on real plans while set_task_run swaps the work of a task for a lambda,
// so what is tested is scheduling, stopping and reporting. The fixture plans tasks under a
// temporary folder, run() calls the lambda from the publisher's own threads, and the test then
// checks the summary, the stored tasks or what an observer heard. Whatever the lambdas share with
// the test is therefore atomic or guarded by a mutex.
class ConcurrentPublisherTest : public ::testing::Test {
protected:
    ConcurrentPublisherTest() : paths_(get_local_paths(fs::path(dir_.path().toStdString()))) {}

    // An empty list plans all five platforms, in the order of ALL_PLATFORMS. The plan is made with
    // storage on paths_, so a publisher or a later LocalStorage on the same paths finds the tasks
    // by id.
    std::vector<PlannedTask> plan_of(const std::vector<PublishPlatform>& platforms) {
        PublishRequest request;
        request.video_path = "clip.mp4";
        request.title = "标题";
        request.dry_run = true;
        request.platforms = platforms;
        return plan_publish(request, LocalStorage(paths_), 1700000000);
    }

    QTemporaryDir dir_;
    LocalPaths paths_;
};

TEST_F(ConcurrentPublisherTest, RunsSharingAProfileNeverOverlapOthersDo) {
    auto plan = plan_of({});
    // Douyin and Kuaishou share one profile here, as two runs of one account would.
    plan[2].profile_key = plan[1].profile_key;
    std::mutex mutex;
    std::map<std::string, int> open_now;
    int most_on_shared = 0, most_at_once = 0, at_once = 0;
    // The limit equals the number of tasks, so nothing but the shared profile can hold a run back.
    ConcurrentPublisher publisher(paths_, 5);
    publisher.set_task_run([&](PublisherRunner&, const PlannedTask& task, CancellationToken&, RunObserver&) {
        {
            std::lock_guard lock(mutex);
            // The increment comes first so that a run counts itself; the peak is taken under the
            // same lock as the change.
            most_at_once = std::max(most_at_once, ++at_once);
            int& open = open_now[task.profile_key];
            ++open;
            if (task.profile_key == plan[1].profile_key) most_on_shared = std::max(most_on_shared, open);
        }
        // Sleeping outside the lock is what lets runs overlap. With the mutex held here, at_once
        // could never pass 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        {
            std::lock_guard lock(mutex);
            --at_once;
            --open_now[task.profile_key];
        }
        return PublishResult(task.task_id, task.platform, TaskStatus::PUBLISHED, "ok");
    });
    CancellationToken stop;
    const PublishSummary summary = publisher.run(plan, stop);
    EXPECT_EQ(summary.published(), 5);
    EXPECT_EQ(most_on_shared, 1);
    // Five tasks with two on one profile leave four that can be open together: 5 - 1 = 4.
    EXPECT_EQ(most_at_once, 4) << "every run whose profile is free starts at once";
}

TEST_F(ConcurrentPublisherTest, StopEndsTheRunsUnderWayAndBeginsNoOther) {
    const auto plan = plan_of({});
    std::atomic<int> begun{0};
    // Two slots for five tasks leave three waiting when the stop arrives.
    ConcurrentPublisher publisher(paths_, 2);
    publisher.set_task_run([&](PublisherRunner& runner, const PlannedTask& task, CancellationToken& token,
                               RunObserver&) {
        ++begun;
        // Stands for a browser run: ends when its token is cancelled.
        token.wait_for_ms(30000);
        // The result goes through the runner so that it is also stored; the test reads FAILED back
        // from disk below.
        return runner.mark_manual_result(task.task_id, token.is_cancelled() ? TaskStatus::FAILED : TaskStatus::PUBLISHED,
                                         "stopped");
    });
    CancellationToken stop;
    // run() blocks this thread, so the stop has to come from another one. It waits for both runs
    // to begin, since an earlier cancel could leave begun below 2.
    std::thread stopper([&] {
        while (begun < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    const PublishSummary summary = publisher.run(plan, stop);
    stopper.join();

    // Far below the 30 s wait in the lambda, so the runs must have been woken by the cancel.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(begun, 2);
    ASSERT_EQ(summary.platforms.size(), 5u);
    // Tasks never begun count as failed in the summary too, though their status stays PENDING: 2 +
    // 3 = 5.
    EXPECT_EQ(summary.failed(), 5);
    LocalStorage storage(paths_);
    for (size_t i = 0; i < 5; ++i) {
        const PlatformOutcome& outcome = summary.platforms[i];
        EXPECT_EQ(outcome.platform, ALL_PLATFORMS[i]);
        const TaskStatus stored = storage.load_task(outcome.task_id).status;
        if (i < 2) {
            EXPECT_EQ(outcome.status, TaskStatus::FAILED);
            EXPECT_EQ(stored, TaskStatus::FAILED);
        } else {
            EXPECT_EQ(outcome.status, TaskStatus::PENDING) << "never begun";
            EXPECT_EQ(stored, TaskStatus::PENDING) << "stored and left to run later";
            EXPECT_FALSE(outcome.result_path.has_value());
            EXPECT_NE(outcome.message.find("quillcast run --task-id " + outcome.task_id), std::string::npos);
        }
    }
}

// Keeps what a publish's observer hears of upload progress.
class UploadProgressLog : public PublishObserver {
public:
    void started(const PlannedTask&) override {}
    void step(const PlannedTask&, const std::string&) override {}
    void upload_progress(const PlannedTask& task, int percent) override {
        // Runs of different platforms may report at the same moment from different threads.
        std::lock_guard lock(mutex);
        heard[task.platform].push_back(percent);
    }
    void finished(const PlatformOutcome&) override {}

    std::mutex mutex;
    std::map<PublishPlatform, std::vector<int>> heard;
};

TEST_F(ConcurrentPublisherTest, EachRunsUploadProgressReachesTheObserverUnderItsOwnPlatform) {
    const auto plan = plan_of({PublishPlatform::DOUYIN, PublishPlatform::KUAISHOU});
    ConcurrentPublisher publisher(paths_, 2);
    UploadProgressLog log;
    publisher.set_observer(&log);
    publisher.set_task_run([&](PublisherRunner&, const PlannedTask& task, CancellationToken&, RunObserver& observer) {
        // Shifts the Kuaishou figures by one (6, 11, 41), so a report filed under the wrong
        // platform shows up.
        const int offset = task.platform == PublishPlatform::DOUYIN ? 0 : 1;
        for (int percent : {5 + offset, 10 + offset, 40 + offset}) observer.upload_progress(percent);
        return PublishResult(task.task_id, task.platform, TaskStatus::PUBLISHED, "ok");
    });
    CancellationToken stop;
    publisher.run(plan, stop);
    EXPECT_EQ(log.heard[PublishPlatform::DOUYIN], (std::vector<int>{5, 10, 40}));
    EXPECT_EQ(log.heard[PublishPlatform::KUAISHOU], (std::vector<int>{6, 11, 41}));
}

}  // namespace
}  // namespace qc
