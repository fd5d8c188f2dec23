// The operating-system facilities behind records, locks and stop requests,
// written to hold on Linux and on Windows alike: the file lock, the stop
// request, replacing a record another program has open, log line ends and
// the path rules. Run natively and, cross-built, under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "core/asset_path.h"
#include "core/cancellation.h"
#include "core/errors.h"
#include "core/file_lock.h"
#include "core/json_files.h"
#include "core/json_lines.h"
#include "core/local_paths.h"
#include "core/process_stop.h"

using namespace qc;
namespace fs = std::filesystem;

namespace {

ProcessId this_process() {
#ifdef _WIN32
    return _getpid();
#else
    return ::getpid();
#endif
}

// A fresh folder under the system's temporary directory for one test, removed with all it holds
// when the object goes out of scope. The random number in its name keeps test runs going on at the
// same time out of each other's files.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device device;
        path_ = fs::temp_directory_path() / ("quillcast-facilities-" + std::to_string(device()));
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        // The overload taking an error code reports a failed removal instead of throwing; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Reads in binary mode so that "\r\n" arrives unchanged on Windows, which the line end test
// depends on. A file that cannot be opened gives an empty string.
std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the direct entries only, without descending. After a replacement the record itself makes
// 1, so a temporary file left beside it would make 2.
size_t entries_in(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

TEST(SystemFacilities, a_held_lock_makes_a_second_holder_wait_until_it_is_released) {
    ScratchFolder scratch;
    const fs::path lock_file = scratch.path() / "task.json.lock";
    auto first = FileLock::try_acquire(lock_file);
    ASSERT_TRUE(first.has_value());
    // Both attempts come from the process that already holds the lock, so the refusal has to work
    // between two holders in one process too. The second attempt may wait, but gives up after 100
    // ms.
    EXPECT_FALSE(FileLock::try_acquire(lock_file).has_value());
    EXPECT_FALSE(FileLock::acquire_within(lock_file, std::chrono::milliseconds(100)).has_value());
    // Destroying the held FileLock is what releases it; the lock file's path stays the same for
    // the next attempt.
    first.reset();
    EXPECT_TRUE(FileLock::try_acquire(lock_file).has_value());
}

TEST(SystemFacilities, a_stop_request_to_this_process_cancels_the_watched_token) {
    CancellationToken token;
    {
        // The watch is set up before the request goes out, and the inner scope ends it before the
        // last checks, so the cancellation must outlast the watch.
        StopRequestWatch watch(token);
        ASSERT_TRUE(request_process_stop(this_process()));
        // The wait returns false when the token is cancelled during it; 5000 ms is only the upper
        // bound, not the usual duration.
        EXPECT_FALSE(token.wait_for_ms(5000)) << "the stop request did not reach the watch";
    }
    EXPECT_TRUE(token.is_cancelled());
    EXPECT_TRUE(process_running(this_process()));
}

TEST(SystemFacilities, a_record_open_in_another_program_is_replaced_once_it_is_closed) {
    ScratchFolder scratch;
    const fs::path record = scratch.path() / "task.json";
    write_file_atomic(record, "old record\n");
    std::thread reader;
    {
        // Opened here rather than in the thread, so the file is certainly open before the write
        // below starts. The shared pointer keeps the stream alive for the thread after this block
        // ends.
        auto held = std::make_shared<std::ifstream>(record, std::ios::binary);
        ASSERT_TRUE(held->is_open());
        // Closed while the writer may be retrying: Windows refuses to replace
        // a file that is open without delete sharing.
        reader = std::thread([held]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            held->close();
        });
    }
    // An EXPECT, not an ASSERT: the test must go on to the join, since destroying a thread that
    // was not joined terminates the program.
    EXPECT_NO_THROW(write_file_atomic(record, "new record\n"));
    reader.join();
    EXPECT_EQ(file_text(record), "new record\n");
    EXPECT_EQ(entries_in(scratch.path()), 1u) << "a temporary file was left behind";
}

TEST(SystemFacilities, a_record_held_open_throughout_keeps_the_old_or_gets_the_new_never_a_mix) {
    ScratchFolder scratch;
    const fs::path record = scratch.path() / "task.json";
    write_file_atomic(record, "old record\n");
    std::ifstream held(record, std::ios::binary);
    ASSERT_TRUE(held.is_open());
    // Either outcome is accepted: the replacement succeeds, or it is refused with a
    // FileSystemError saying "cannot replace". An exception of another type still fails the test.
    try {
        write_file_atomic(record, "new record\n");
    } catch (const FileSystemError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot replace"), std::string::npos) << error.what();
    }
    held.close();
    const std::string text = file_text(record);
    EXPECT_TRUE(text == "old record\n" || text == "new record\n") << text;
    EXPECT_EQ(entries_in(scratch.path()), 1u) << "a temporary file was left behind";
}

TEST(SystemFacilities, log_lines_end_the_way_the_system_ends_them) {
    ScratchFolder scratch;
    const fs::path log = scratch.path() / "task.jsonl";
    append_jsonl(log, Json{{"event", "开始"}});
    append_jsonl(log, Json{{"event", "done"}});
    const std::string text = file_text(log);
    const std::string line_end = is_windows() ? "\r\n" : "\n";
    const size_t first_end = text.find('\n');
    ASSERT_NE(first_end, std::string::npos) << text;
    // Steps back from just behind the '\n' by the length of the line end. With the '\n' at index
    // 20, "\r\n" gives 20 + 1 - 2 = 19, the index of the '\r', and "\n" gives 20.
    const size_t first_line_length = first_end + 1 - line_end.size();
    const std::string first_line = text.substr(0, first_line_length);
    EXPECT_EQ(text.substr(first_line_length, line_end.size()), line_end) << text;
    EXPECT_EQ(parse_json_text(first_line, "log")["event"], "开始");
    EXPECT_EQ(text.substr(text.size() - line_end.size()), line_end) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), is_windows() ? 2 : 0) << text;
}

TEST(SystemFacilities, drive_letter_and_unc_paths_follow_the_running_system) {
    struct Case {
        std::string path;
        bool windows_path;
    };
    // A drive letter counts only with a slash of either kind after the colon, and a network path
    // only with something below the share: "D:videos" and "\\\\nas\\share" are both refused.
    const Case cases[] = {{"D:\\videos\\1.1.mp4", true},     {"c:/videos/1.1.mp4", true},
                          {"\\\\nas\\share\\1.1.mp4", true}, {"\\\\nas\\share", false},
                          {"D:videos", false},               {"/videos/1.1.mp4", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(looks_like_windows_path(c.path), c.windows_path) << c.path;
        if (!c.windows_path) continue;
        if (is_windows()) {
            EXPECT_NO_THROW(validate_local_asset_path(c.path, false, false)) << c.path;
            EXPECT_THROW(validate_local_asset_path(c.path + ".missing", true, false), ValidationError) << c.path;
        } else {
            // Elsewhere the same path is refused unless the last argument is true. The second
            // argument stays false because no such file exists there.
            EXPECT_THROW(validate_local_asset_path(c.path, false, false), ValidationError) << c.path;
            EXPECT_NO_THROW(validate_local_asset_path(c.path, false, true)) << c.path;
        }
    }
}

TEST(SystemFacilities, an_existing_file_passes_the_asset_check_by_its_own_path) {
    ScratchFolder scratch;
    const fs::path video = scratch.path() / "视频 1.1.mp4";
    std::ofstream(video) << "x";
    EXPECT_NO_THROW(validate_local_asset_path(path_text(video), true, false));
    EXPECT_THROW(validate_local_asset_path(path_text(scratch.path() / "missing.mp4"), true, false), ValidationError);
}
