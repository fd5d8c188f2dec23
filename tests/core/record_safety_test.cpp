// What keeps records whole when input is hostile, writers race, processes
// die and the disk fills: the nesting limit, the atomic writer's own
// temporary files, whole log lines and the operating-system file lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "core/asset_path.h"
#include "core/errors.h"
#include "core/file_lock.h"
#include "core/json_files.h"
#include "core/json_lines.h"
#include "core/json_values.h"

using namespace qc;
namespace fs = std::filesystem;

namespace {

// Wraps the inner text in the given number of array levels: depth 3 gives [[[1]]].
std::string nested_array(int depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

fs::path temp_root(const QTemporaryDir& dir) { return fs::path(dir.path().toStdString()); }

// Sorted, because a directory iterator promises no order and the tests compare whole lists.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(NestingLimit, ReaderRefusesDeepNestingAndCountsOnlyRealBrackets) {
    const int limit = MAX_JSON_DEPTH;
    struct Case {
        std::string text;
        bool accepted;
        const char* why;
    };
    // An object around the arrays is a level of its own: limit arrays inside it are one too many,
    // while limit - 1 fit exactly. In the backslash case the string ends at its second quote. A
    // scan that took that quote as escaped would treat the brackets after it as text and miss the
    // excess.
    const Case cases[] = {
        {nested_array(limit), true, "exactly at the limit"},
        {nested_array(limit + 1), false, "one level deeper"},
        {"{\"title\": " + nested_array(200000) + "}", false, "the 400 KB file that crashed the program"},
        {"{\"a\": \"" + std::string(5000, '[') + "\"}", true, "brackets inside a string"},
        {"{\"a\": \"\\\\\", \"b\": " + nested_array(limit) + "}", false, "an escaped backslash leaves the quote after it closing the string"},
        {"{\"a\": \"\\\"[[[[\", \"b\": " + nested_array(limit - 1) + "}", true, "an escaped quote stays in the string"},
    };
    for (const Case& c : cases) {
        if (c.accepted) {
            EXPECT_NO_THROW(parse_json_text(c.text, "in.json")) << c.why;
            continue;
        }
        try {
            parse_json_text(c.text, "in.json");
            // Reaching this line means the parser let the text through. ADD_FAILURE records that
            // and lets the remaining cases run.
            ADD_FAILURE() << "accepted: " << c.why;
        } catch (const ValidationError& error) {
            // The message starts with the name given to the parser, so a user can tell which file
            // was refused.
            EXPECT_EQ(std::string(error.what()),
                      "in.json: invalid JSON: JSON nested deeper than " + std::to_string(limit) + " levels")
                << c.why;
        }
    }
}

TEST(NestingLimit, TextOfAStructuredValueMatchesTheCompactDump) {
    // The inner object and the containers inside it add two levels to the MAX_JSON_DEPTH - 2
    // arrays, so the value lies exactly at the limit.
    Json deep = parse_json_text(nested_array(MAX_JSON_DEPTH - 2, "{\"b\": [1, 2.5, null], \"a\": {\"视\": \"x\\\"y\"}}"),
                                "in.json");
    // The library's compact dump is the reference for json_to_text: same key order, same escapes,
    // no blanks.
    EXPECT_EQ(json_to_text(deep), deep.dump());
    Json mixed = {{"z", Json::array()}, {"a", Json::object()}, {"m", {true, false, -3, "s"}}};
    EXPECT_EQ(json_to_text(mixed), mixed.dump());
    // The one-line form adds blanks after commas and colons but leaves empty containers as {} and
    // [].
    EXPECT_EQ(one_line_json(mixed), R"({"a": {}, "m": [true, false, -3, "s"], "z": []})");
}

TEST(AtomicWriter, ConcurrentWritersOfOneRecordLeaveAWholeRecord) {
    QTemporaryDir dir;
    fs::path target = temp_root(dir) / "tasks" / "t.json";
    const std::string short_record = "{\"note\": \"short\"}\n";
    // The two records differ greatly in length, so a mix of them or a record cut short equals
    // neither.
    const std::string long_record = "{\"note\": \"" + std::string(200000, 'x') + "\"}\n";
    // Written before the threads start, so the reader finds a whole record from its first read.
    write_file_atomic(target, short_record);

    // These are atomic because several threads use them. The threads only count; the checks wait
    // until all of them have ended.
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> failures{0};
    auto writer = [&](const std::string& record) {
        for (int round = 0; round < 150; ++round) {
            // Caught inside the thread, since an exception that leaves a thread function ends the
            // whole program.
            try {
                write_file_atomic(target, record);
            } catch (const FileSystemError&) {
                ++failures;
            }
        }
    };
    std::thread reader([&] {
        while (!stop) {
            std::string bytes = read_file_bytes(target);
            if (bytes != short_record && bytes != long_record) ++torn;
        }
    });
    std::thread a(writer, short_record);
    std::thread b(writer, long_record);
    // The order matters: the reader must run as long as a writer does, so both writers are joined
    // before stop is set. Joining the reader before that would wait forever.
    a.join();
    b.join();
    stop = true;
    reader.join();

    // Windows refuses a rename over a record that a reader holds open at that
    // moment; a writer that cannot replace it in time reports the failure
    // and leaves the old record whole. Elsewhere every write lands.
    if (!is_windows()) EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0) << "a reader saw a record that is neither the old nor the new one";
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"t.json"});
}

TEST(AtomicWriter, NextWriteRemovesOnlyStaleTemporariesOfTheSameRecord) {
    QTemporaryDir dir;
    fs::path folder = temp_root(dir);
    auto leave = [&](const std::string& name, std::chrono::minutes age) {
        // The stream closes before the time is set back; a later write would make the file look
        // new again.
        std::ofstream(folder / name) << "half a rec";
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - age);
    };
    leave("t.json.a1b2c3d4e5f6.tmp", std::chrono::minutes(STALE_TEMP_AGE_MINUTES + 1));  // a killed writer's
    leave("t.json.zzzzzzzzzzzz.tmp", std::chrono::minutes(0));                            // maybe a live writer's
    leave("u.json.a1b2c3d4e5f6.tmp", std::chrono::minutes(60));                           // another record's
    leave("t.json.notours.tmp", std::chrono::minutes(60));                                // not our naming

    // An ordinary write does the cleaning; the test makes no separate call for it.
    write_file_atomic(folder / "t.json", "{}");
    // Of the four leftovers only the first goes: it has the right record, the right name form and
    // enough age. Each of the others fails one of these conditions.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"t.json", "t.json.notours.tmp", "t.json.zzzzzzzzzzzz.tmp",
                                                          "u.json.a1b2c3d4e5f6.tmp"}));
}

#ifndef _WIN32
// A temporary name as the writer of process `pid` makes it.
std::string temp_name_of(const std::string& target, pid_t pid) {
    // The process id becomes six base-36 digits, filled from the right and padded with zeros. For
    // example, 12345 is 9*1296 + 18*36 + 33, which gives "0009ix" and the name
    // t.json.0009ixk3q9xz.tmp.
    std::string digits(6, '0');
    for (int i = 5; i >= 0; --i, pid /= 36)
        digits[static_cast<size_t>(i)] = "0123456789abcdefghijklmnopqrstuvwxyz"[pid % 36];
    return target + "." + digits + "k3q9xz.tmp";
}

// Returns the id of a process that has certainly ended. The waitpid call is needed because an
// ended child keeps its id in the process table until its parent collects it.
pid_t ended_process() {
    pid_t child = fork();
    // _exit leaves at once, without running the exit handlers or flushing the buffers inherited
    // from the test program.
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST(AtomicWriter, TemporaryOfAWriterThatDiedGoesAtOnceOthersByAge) {
    QTemporaryDir dir;
    fs::path folder = temp_root(dir);
    auto leave = [&](const std::string& name, std::chrono::minutes age) {
        std::ofstream(folder / name) << "half a rec";
        fs::last_write_time(folder / name, fs::file_time_type::clock::now() - age);
    };
    // This file gets age zero below, so only the ended process can be the reason for its removal.
    const std::string dead = temp_name_of("t.json", ended_process());
    const std::string alive = temp_name_of("t.json", getpid());
    leave(dead, std::chrono::minutes(0));
    leave(alive, std::chrono::minutes(0));                              // a write of this very process
    leave("t.json.tmp", std::chrono::minutes(STALE_TEMP_AGE_MINUTES + 1));  // earlier versions' fixed name
    const std::string other = temp_name_of("u.json", ended_process());
    leave(other, std::chrono::minutes(0));  // another record's

    EXPECT_TRUE(temp_writer_gone(dead));
    EXPECT_FALSE(temp_writer_gone(alive));
    // This name holds no process id, so nothing can be said about its writer and only its age
    // decides.
    EXPECT_FALSE(temp_writer_gone("t.json.tmp"));
    write_file_atomic(folder / "t.json", "{}");
    // The leftover of the dead writer and the old fixed-name file are gone. The dead writer's file
    // for u.json stays, because a write cleans up for its own record only.
    std::vector<std::string> expected = {"t.json", alive, other};
    // The digits of the process id differ from run to run, so the order of the names is not known
    // in advance.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder), expected);
}
#endif

TEST(FileLockTest, HeldLockIsRefusedUntilReleased) {
    QTemporaryDir dir;
    // The "sub" folder does not exist, so taking the lock has to create it.
    fs::path lock_file = temp_root(dir) / "sub" / "t.json.lock";
    std::optional<FileLock> first = FileLock::try_acquire(lock_file);
    // An ASSERT, because the rest means nothing without a first holder.
    ASSERT_TRUE(first);
    EXPECT_FALSE(FileLock::try_acquire(lock_file)) << "a second holder in the same process";
    // The steady clock is not moved by changes of the system time. Only a lower bound is checked,
    // since a busy machine may take longer.
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(FileLock::acquire_within(lock_file, std::chrono::milliseconds(100)));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100)) << "it waited";

    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Destroying the FileLock is what releases it; there is no separate unlock call here.
        first.reset();
    });
    // The thirty seconds are only an upper bound: the call returns soon after the release, about
    // 50 ms in.
    EXPECT_TRUE(FileLock::acquire_within(lock_file, std::chrono::seconds(30))) << "taken once released";
    // The thread uses first by reference, so it must end before that variable goes out of scope.
    releaser.join();
}

#ifndef _WIN32
TEST(FileLockTest, KilledHolderLeavesNoStaleLock) {
    QTemporaryDir dir;
    fs::path lock_file = temp_root(dir) / "t.json.lock";
    // The pipe carries one byte from the child to the parent: ready[0] is the reading end,
    // ready[1] the writing end.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Taken after the fork, so the lock belongs to the child alone and the parent inherits no
        // handle to it.
        std::optional<FileLock> held = FileLock::try_acquire(lock_file);
        char flag = held ? '1' : '0';
        if (write(ready[1], &flag, 1) != 1) _exit(2);
        // Keeps the child, and with it the lock, alive until the signal arrives.
        for (;;) pause();
    }
    char flag = 0;
    // The read blocks until the child has tried the lock, so no guessed sleep is needed.
    ASSERT_EQ(read(ready[0], &flag, 1), 1);
    ASSERT_EQ(flag, '1');
    EXPECT_FALSE(FileLock::try_acquire(lock_file)) << "held by the child";
    // SIGKILL cannot be caught, so no destructor runs in the child and only the operating system
    // can release the lock.
    kill(child, SIGKILL);
    // Waiting makes sure the child is gone before the lock is tried again.
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(FileLock::try_acquire(lock_file)) << "the system dropped the killed holder's lock";
    close(ready[0]);
    close(ready[1]);
}

// A tmpfs of a few pages, filled up: an append that only partly fits.
TEST(JsonLinesOnFullDisk, ShortAppendIsReportedAndLeavesNoBrokenLine) {
    QTemporaryDir dir;
    fs::path mount_point = temp_root(dir) / "small";
    fs::create_directories(mount_point);
    // Mounting needs rights that a normal test run lacks, so a refusal skips the test and does not
    // fail it.
    if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    // Unmounts on every way out of the test, including a failed check. It is declared after dir,
    // so it is destroyed first and the mount is gone when the temporary folder is deleted.
    struct Unmount {
        fs::path path;
        ~Unmount() { umount(path.c_str()); }
    } unmount{mount_point};

    fs::path log = mount_point / "logs" / "t.jsonl";
    // This short line leaves most of its page free. On the full disk the next append can therefore
    // begin but not finish, as its 6000-character message is longer than one 4096-byte page.
    append_jsonl(log, Json{{"event", "task_created"}, {"task_id", "t"}});
    const std::string before = read_file_bytes(log);
    {  // fill every free page
        std::ofstream filler(mount_point / "filler", std::ios::binary);
        // Each page is flushed at once, so a full disk shows as a failed stream and ends the loop,
        // not as data left in a buffer.
        std::string page(4096, 'f');
        while (filler.write(page.data(), page.size())) filler.flush();
    }
    Json long_event{{"event", "result_saved"}, {"task_id", "t"}, {"message", std::string(6000, 'm')}};
    try {
        append_jsonl(log, long_event);
        FAIL() << "the append cannot fit";
    } catch (const FileSystemError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot append to"), std::string::npos) << error.what();
    }
    EXPECT_EQ(read_file_bytes(log), before) << "the partial line was cut off again";

    // The filler stream was closed at the end of its block, so removing the file really frees its
    // pages.
    fs::remove(mount_point / "filler");
    append_jsonl(log, long_event);
    std::ifstream lines(log);
    int count = 0;
    // Parsing line by line would expose a remnant of the failed append: it would join the next
    // record into one broken line.
    for (std::string line; std::getline(lines, line); ++count) EXPECT_NO_THROW(parse_json_text(line, "log line"));
    EXPECT_EQ(count, 2);
}
#endif
