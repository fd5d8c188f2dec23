// Cleaning what killed processes left in a workspace: stale temporary record
// files and lock files nobody holds go; whatever a live process holds, the
// browser's and the user's files stay.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/file_lock.h"
#include "core/workspace_leftovers.h"

using namespace qc;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string temp_name_of(const std::string& target, pid_t pid) {
    std::string digits(6, '0');
    for (int i = 5; i >= 0; --i, pid /= 36)
        digits[static_cast<size_t>(i)] = "0123456789abcdefghijklmnopqrstuvwxyz"[pid % 36];
    return target + "." + digits + "w0rk3r.tmp";
}

pid_t ended_process() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A process that holds the lock of `lock_file` until it is killed.
class LockHolder {
public:
    explicit LockHolder(const fs::path& lock_file) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            std::optional<FileLock> held = FileLock::try_acquire(lock_file);
            char flag = held ? '1' : '0';
            if (write(ready[1], &flag, 1) != 1) _exit(2);
            for (;;) pause();
        }
        char flag = 0;
        holding_ = read(ready[0], &flag, 1) == 1 && flag == '1';
        close(ready[0]);
        close(ready[1]);
    }
    ~LockHolder() { end(); }
    bool holding() const { return holding_; }
    void end() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool holding_ = false;
};

class WorkspaceLeftovers : public testing::Test {
protected:
    fs::path leave(const std::string& relative, std::chrono::minutes age) {
        fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::app) << "";
        make_old(path, age);
        return path;
    }
    static void make_old(const fs::path& path, std::chrono::minutes age) {
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    }
    bool there(const std::string& relative) const { return fs::exists(root_ / relative); }

    QTemporaryDir dir_;
    fs::path root_ = fs::path(dir_.path().toStdString());
};

TEST_F(WorkspaceLeftovers, StaleTemporariesAndFreeOldLocksGoTheRestStays) {
    const std::string dead_writers = "tasks/" + temp_name_of("a.json", ended_process());
    const std::string live_writers = "tasks/" + temp_name_of("b.json", getpid());
    const std::string old_live_writers = "results/" + temp_name_of("c.result.json", getpid());
    leave(dead_writers, 0min);
    leave(live_writers, 0min);
    leave(old_live_writers, 61min);
    leave("platforms/douyin/tasks/douyin-1-1.json.tmp", 61min);  // earlier versions' fixed name
    leave("results/young.result.json.tmp", 50min);
    leave("tasks/free.json.lock", 61min);
    leave("platforms/douyin/tasks/queue.lock", 30min);         // free but young: the next run reuses it
    leave("browser-profile/Default/Preferences.json.tmp", 120min);
    leave("platforms/douyin/profiles/pagedriver/x.json.lock", 120min);
    leave("videos/1.1.mp4.tmp", 120min);
    leave("materials/notes.tmp", 120min);

    LeftoverSweep sweep = remove_stale_leftovers(root_);
    EXPECT_EQ(sweep.temp_files, 3);
    EXPECT_EQ(sweep.lock_files, 1);
    EXPECT_FALSE(there(dead_writers));
    EXPECT_FALSE(there(old_live_writers));
    EXPECT_FALSE(there("platforms/douyin/tasks/douyin-1-1.json.tmp"));
    EXPECT_FALSE(there("tasks/free.json.lock"));
    for (const std::string& kept : {live_writers, std::string("results/young.result.json.tmp"),
                                    std::string("platforms/douyin/tasks/queue.lock"),
                                    std::string("browser-profile/Default/Preferences.json.tmp"),
                                    std::string("platforms/douyin/profiles/pagedriver/x.json.lock"),
                                    std::string("videos/1.1.mp4.tmp"), std::string("materials/notes.tmp")})
        EXPECT_TRUE(there(kept)) << kept;
    // The removed lock file is made again by the next run that needs it.
    EXPECT_TRUE(FileLock::try_acquire(root_ / "tasks/free.json.lock"));
}

TEST_F(WorkspaceLeftovers, ALockHeldByALiveProcessIsNeverRemoved) {
    const fs::path lock_file = root_ / "tasks" / "t.json.lock";
    LockHolder holder(lock_file);
    ASSERT_TRUE(holder.holding());
    make_old(lock_file, 120min);

    EXPECT_EQ(remove_stale_leftovers(root_).lock_files, 0);
    EXPECT_EQ(remove_stale_leftovers(root_, 0s).lock_files, 0);
    EXPECT_TRUE(fs::exists(lock_file));
    EXPECT_FALSE(FileLock::try_acquire(lock_file)) << "still held by the live process";

    holder.end();  // killed: the system drops its lock, the file stays behind
    EXPECT_TRUE(fs::exists(lock_file));
    EXPECT_EQ(remove_stale_leftovers(root_).lock_files, 1);
    EXPECT_FALSE(fs::exists(lock_file));
}

// A lock taken on a file that a cleaning removed meanwhile guards nothing:
// the taker must end up holding the file the name leads to, so that a second
// taker through the name is refused.
TEST_F(WorkspaceLeftovers, RemovalBetweenOpeningAndLockingLetsNoSecondHolderIn) {
    const fs::path lock_file = root_ / "tasks" / "t.json.lock";
    for (int round = 0; round < 200; ++round) {
        std::optional<FileLock> first;
        std::thread taker([&] { first = FileLock::acquire_within(lock_file, 5s); });
        std::thread cleaner([&] { FileLock::remove_if_unheld(lock_file); });
        taker.join();
        cleaner.join();
        ASSERT_TRUE(first);
        ASSERT_TRUE(fs::exists(lock_file)) << "round " << round << ": the held lock's file was removed";
        ASSERT_FALSE(FileLock::try_acquire(lock_file)) << "round " << round << ": a second holder got in";
        EXPECT_FALSE(FileLock::remove_if_unheld(lock_file));
    }
}

}  // namespace
