// One workspace shared by several processes: the desktop, the command line
// and an outside agent's handoffs. A task is run by one process at a time, no
// update is lost, a killed run leaves no stale lock, a task file stands only
// for its own task, and a failed write says which record is stale.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "core/errors.h"
#include "core/file_lock.h"
#include "publishing/platform_queue.h"
#include "publishing/platform_task.h"
#include "publishing/publisher_runner.h"
#include "queue_fixture.h"

using namespace qc;
namespace fs = std::filesystem;

namespace {

// Lets threads start at one moment. Not std::latch: with MinGW's GCC 12
// runtime (no futex) its wait can miss the last arrival and block for good.
class StartGate {
public:
    // The count must equal the number of threads that will arrive, and a gate serves for one
    // start.
    explicit StartGate(int count) : waiting_(count) {}
    void arrive_and_wait() {
        std::unique_lock lock(mutex_);
        // With a count of 2, the first thread takes it to 1 and waits; the second takes it to 0,
        // wakes the first and goes on without waiting.
        if (--waiting_ == 0) {
            opened_.notify_all();
            return;
        }
        // The predicate guards against spurious wake-ups. No wake-up is lost, because the count
        // changes under the same mutex that the wait gives up.
        opened_.wait(lock, [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    int waiting_;
};

class Locking : public ::testing::Test {
protected:
    // The body runs after all members are initialised, so the temporary folder and the video path
    // are ready.
    Locking() { std::ofstream(video_) << "video"; }

    Json payload(const std::string& id) const {
        return Json{{"task_id", id}, {"platform", "douyin"}, {"video_path", path_text(video_)}, {"title", "标题"}};
    }
    // Each call builds a separate runner on the same folders, so two runners meet through the
    // files, as two processes would.
    PublisherRunner runner() const { return PublisherRunner(LocalStorage(paths_)); }
    Json stored(const fs::path& file) const { return read_json_file(file); }

    // Declared first, because the two paths below are derived from it.
    QTemporaryDir dir_;
    LocalPaths paths_ = get_local_paths(dir_.path().toStdString() + "/ws");
    fs::path video_ = fs::path(dir_.path().toStdString()) / "1.1.mp4";
};

}  // namespace

// Puts a file named for one task but holding another id into the store, then tries each call that
// reads it. A call that trusted the inner id would write to the victim's files.
TEST_F(Locking, TaskFileHoldingAnotherIdIsRefusedAndNothingIsWritten) {
    PublisherRunner store = runner();
    store.create_task(payload("victim"));
    const std::string victim_before = fixtures::read_bytes(paths_.tasks / "victim.json");
    // The first id belongs to a stored task, the second is empty. The file name stays other.json
    // in both rounds, so the second round overwrites the first file.
    for (const std::string inner : {"victim", ""}) {
        Json foreign = payload(inner);
        foreign["title"] = "overwritten";
        fixtures::write_bytes(paths_.tasks / "other.json", foreign.dump());
        const std::string expected = "other.json: task file of \"other\" holds task_id \"" + inner + "\"";
        // Passes only if the call throws a ValidationError containing the expected text; it is
        // searched for, not compared whole, so text around it does not matter.
        auto refused = [&](auto&& call, const char* what) {
            try {
                call();
                ADD_FAILURE() << what << " accepted inner id '" << inner << "'";
            } catch (const ValidationError& error) {
                EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << what << ": " << error.what();
            }
        };
        refused([&] { store.run_task("other"); }, "run");
        refused([&] { store.mark_manual_result("other", TaskStatus::PUBLISHED); }, "mark");
        refused([&] { store.get_task("other"); }, "show");
        // One bad file makes the whole listing fail; it is not left out silently.
        refused([&] { store.list_tasks(); }, "list");
    }
    // Checks each place a write could have gone: the victim's own files, the nameless files an
    // empty id would give, and a result for the refused task.
    EXPECT_EQ(fixtures::read_bytes(paths_.tasks / "victim.json"), victim_before);
    EXPECT_FALSE(fs::exists(paths_.results / "victim.result.json"));
    EXPECT_FALSE(fs::exists(paths_.results / ".result.json"));
    EXPECT_FALSE(fs::exists(paths_.tasks / ".json"));
    EXPECT_FALSE(fs::exists(paths_.results / "other.result.json"));
}

TEST_F(Locking, MarkDuringARunLosesNoUpdate) {
    // Which thread wins depends on timing, so the race is repeated, with a new task each round
    // because the last one has ended as published.
    for (int round = 0; round < 40; ++round) {
        const std::string id = "t" + std::to_string(round);
        runner().create_task(payload(id));
        StartGate start(2);
        std::optional<PublishResult> marked;
        std::thread run([&] {
            // Built before the gate, so that the two calls themselves start as close together as
            // possible.
            PublisherRunner own = runner();
            start.arrive_and_wait();
            try {
                own.run_task(id);
            } catch (const BusyError&) {
                // the mark came first and held the lock: the run is refused, also fine
            }
        });
        std::thread mark([&] {
            PublisherRunner own = runner();
            start.arrive_and_wait();
            // Nothing is caught in this thread, and an escaping exception would end the whole
            // program: the test relies on a mark not being refused while a run holds the task.
            marked = own.mark_manual_result(id, TaskStatus::PUBLISHED, "done by hand");
        });
        run.join();
        mark.join();
        ASSERT_TRUE(marked);
        EXPECT_EQ(marked->status, TaskStatus::PUBLISHED);
        // Both orders must end here. A mark after the run replaces waiting_user, and a run after
        // the mark finds a terminal status and must leave it. The two files are checked separately
        // because each is written on its own.
        EXPECT_EQ(stored(paths_.tasks / (id + ".json"))["status"], "published") << id;
        EXPECT_EQ(stored(paths_.results / (id + ".result.json"))["status"], "published") << id;
    }
}

#ifndef _WIN32
TEST_F(Locking, SecondRunIsRefusedAndAKilledRunLeavesNoStaleLock) {
    PublisherRunner store = runner();
    store.create_task(payload("t"));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // A real second process is needed, since the point is what happens to a lock when its owner is
    // killed.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child takes the lock, reports it with one byte and sleeps until killed. It must not
    // return from the test body, or a second copy of the test program would go on; hence _exit and
    // the endless loop.
    if (child == 0) {  // another process in the middle of running the task
        FileLock held = store.storage().lock_task("t");
        if (write(ready[1], "1", 1) != 1) _exit(2);
        for (;;) pause();
    }
    char flag = 0;
    // Blocks until the child has the lock; without this the run below could get there first and
    // succeed.
    ASSERT_EQ(read(ready[0], &flag, 1), 1);
    try {
        store.run_task("t");
        FAIL() << "ran a task another process is running";
    } catch (const BusyError& error) {
        EXPECT_STREQ(error.what(), "task is being run by another process: t");
    }
    EXPECT_EQ(stored(paths_.tasks / "t.json")["status"], "pending") << "the refused run wrote nothing";

    // SIGKILL leaves the child no chance to clean up, so the lock has to vanish with the process.
    // Waiting for the child makes sure it has ended before the next run.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(store.run_task("t").status, TaskStatus::WAITING_USER) << "the next run proceeds";
    close(ready[0]);
    close(ready[1]);
}
#endif

TEST_F(Locking, FailedResultWriteSaysWhichRecordIsStale) {
    PublisherRunner store = runner();
    store.create_task(payload("t"));
    store.run_task("t");  // result: waiting_user
    // A plain file in place of the folder makes writes below it fail on each system, even for
    // root, whom missing permissions would not stop.
    fs::remove_all(paths_.results);
    fixtures::write_bytes(paths_.results, "a file where the results folder belongs");
    try {
        store.mark_manual_result("t", TaskStatus::PUBLISHED);
        FAIL() << "the result cannot be written";
    } catch (const FileSystemError& error) {
        std::string message = error.what();
        // The two halves are looked for separately, so the paths in the message need not be
        // spelled out here.
        EXPECT_NE(message.find("t.json says published but"), std::string::npos) << message;
        EXPECT_NE(message.find("t.result.json still holds the previous result"), std::string::npos) << message;
    }
    // The task file is written before the result, so the mark itself has been stored and only the
    // result lags behind.
    EXPECT_EQ(stored(paths_.tasks / "t.json")["status"], "published");
}

class QueueLocking : public ::testing::Test {
protected:
    // Builds a queue of thirty tasks, 1.1 to 1.30, each with a video and an episode file of the
    // same id, before the test body starts.
    QueueLocking() {
        for (int episode = 1; episode <= 30; ++episode) {
            std::string id = "1." + std::to_string(episode);
            ws_.add_video(id + ".mp4");
            ws_.add_episode(id);
        }
        generate_platform_tasks(ws_.root(), std::vector<std::string>{"douyin"});
    }
    fs::path task_file(int episode) const {
        return platform_task_path(ws_.root(), "douyin", "1." + std::to_string(episode));
    }

    fixtures::QueueWorkspace ws_;
};

TEST_F(QueueLocking, TwoRunnersOfOneQueueRunEachTaskOnce) {
    StartGate start(2);
    // Each thread writes only to its own slot and the slots are read after both joins, so they
    // need no mutex.
    std::vector<Json> outcomes[2];
    std::string refusals[2];
    auto runner = [&](int which) {
        start.arrive_and_wait();
        try {
            outcomes[which] = run_platform_queue(ws_.root(), "douyin");
        } catch (const BusyError& error) {
            refusals[which] = error.what();
        }
    };
    std::thread first(runner, 0), second(runner, 1);
    first.join();
    second.join();

    std::multiset<std::string> run;
    for (const auto& list : outcomes)
        for (const Json& outcome : list) {
            EXPECT_FALSE(outcome["skipped"].get<bool>());
            run.insert(outcome["path"].get<std::string>());
        }
    // A task run twice would push this count above 30. The set below also rules out one task run
    // twice while another is missed, which would still add up to 30.
    EXPECT_EQ(run.size(), 30u) << "every task run once, none twice";
    EXPECT_EQ(std::set<std::string>(run.begin(), run.end()).size(), 30u);
    // Each empty() adds 0 or 1, so a sum of 1 means one runner was refused and the other was not.
    // This needs the two calls to overlap, which is what the gate is for.
    ASSERT_EQ(refusals[0].empty() + refusals[1].empty(), 1) << "exactly one runner worked the queue";
    // One of the two texts is empty, so joining them gives the refusal whichever thread lost.
    EXPECT_EQ(refusals[0] + refusals[1],
              "platform queue is being run by another process: " + path_text(ws_.root() / "platforms" / "douyin" / "tasks"));
}

TEST_F(QueueLocking, TaskFileRunElsewhereIsSkippedAndReported) {
    fs::path busy = task_file(2);
    // Holds the lock file beside the task file, the one a run takes, to stand in for another
    // process.
    std::optional<FileLock> elsewhere = FileLock::try_acquire(fs::path(busy.string() + ".lock"));
    ASSERT_TRUE(elsewhere);
    try {
        run_platform_task_file(busy, ws_.materials());
        FAIL() << "ran a task file another process is running";
    } catch (const BusyError& error) {
        EXPECT_STREQ(error.what(), "task is being run by another process: douyin-1.2");
    }

    // The queue goes on past the busy task: there are still thirty outcomes, one of them marked as
    // skipped with the text that the direct call threw.
    std::vector<Json> outcomes = run_platform_queue(ws_.root(), "douyin");
    ASSERT_EQ(outcomes.size(), 30u);
    int skipped = 0;
    for (const Json& outcome : outcomes) {
        if (!outcome["skipped"].get<bool>()) continue;
        ++skipped;
        EXPECT_EQ(outcome["path"], path_text(busy));
        EXPECT_EQ(outcome["reason"], "task is being run by another process: douyin-1.2");
    }
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(load_platform_task(busy).status, "pending") << "left to the process that holds it";
    EXPECT_EQ(load_platform_task(task_file(3)).status, "waiting_user");

    // Letting go of the lock is all it takes for the same file to run; the skip left nothing
    // behind that blocks it.
    elsewhere.reset();
    EXPECT_EQ(run_platform_task_file(busy, ws_.materials())["task"]["status"], "waiting_user");
}
