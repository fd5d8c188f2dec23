#pragma once
// What the browser tests share: a temporary workspace whose configuration
// points the Bilibili upload address at the simulated site, a video file,
// the simulated site itself, and readers for the evidence a run leaves.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/manual_prompt.h"
#include "core/json_files.h"
#include "core/publish_result.h"
#include "core/publish_task.h"
#include "site_server.h"

namespace qc::testing {

// The upload address tests configure: the real host name, plain http; the
// browser's host-resolver rules send it to the simulated site.
inline constexpr const char* SIM_BILIBILI_UPLOAD_URL = "http://member.bilibili.com/platform/upload/video/frame";

// A question nobody answers: standard input that is not a terminal.
class NonInteractiveInput : public ManualPromptInput {
public:
    bool is_interactive() override { return false; }
    std::optional<std::string> read_line() override { return std::nullopt; }
};

// Scripted answers of a person at a terminal.
class ScriptedInput : public ManualPromptInput {
public:
    explicit ScriptedInput(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    bool is_interactive() override { return true; }
    std::optional<std::string> read_line() override;

private:
    std::vector<std::string> lines_;
    size_t next_ = 0;
};

// A console that a test may read while a run on another thread writes to it.
class SharedConsole : public std::ostream {
public:
    SharedConsole() : std::ostream(&buffer_) {}
    std::string text() const;

private:
    struct Buffer : std::streambuf {
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        mutable std::mutex mutex;
        std::string text;
    } buffer_;
};

class SiteRunTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A Bilibili task whose video lies in <workspace>/<folder>/clip.mp4.
    PublishTask make_task(const std::string& task_id, const std::string& folder = "clips");
    // Runs the Bilibili adapter in this process, its console kept in console_
    // and the manual question answered as on a non-interactive terminal.
    PublishResult run_bilibili_adapter(const PublishTask& task);
    // Whether the simulated site reported the event.
    bool site_saw(const std::string& event) const;
    // How often the site reported `event`.
    size_t site_event_count(const std::string& event) const;

    // The step-log records of a file, each line parsed (a line that is not
    // JSON fails the test).
    static std::vector<Json> read_records(const std::filesystem::path& log_path);
    // One line per step record: the event and its other fields, to show
    // what a run did when a check fails.
    static std::string step_story(const std::vector<Json>& records);
    // Event names in order.
    static std::vector<std::string> event_names(const std::vector<Json>& records);
    // The first record of an event; a failed expectation and null when absent.
    static Json first_event(const std::vector<Json>& records, const std::string& event);

    // Ends the browser process that runs on `profile_dir` (SIGKILL).
    static bool kill_browser_on_profile(const std::filesystem::path& profile_dir);

    // Fails the test when any login cookie value of the site occurs in `text`.
    void expect_no_cookie_values(const std::string& text, const std::string& where) const;

    // Whether a record of the step log `log` matches (a line still being
    // written is skipped).
    static bool log_holds(const std::filesystem::path& log, const std::function<bool(const Json&)>& matches);

    // Sets `scenario` (with "qr_scan_when_asked") and lets the user scan the
    // QR code as soon as the step log `log` shows the event `login_required`:
    // the scenario then gains "qr_scan_now". So the login always happens
    // during the wait, however slow the machine; the test fails when the run
    // never waited for it.
    void scan_qr_when_asked(Json scenario, const std::filesystem::path& log);
    // The same, once `waiting` (asked from another thread) says that the
    // program waits for the login.
    void scan_qr_when(std::function<bool()> waiting, Json scenario);

    std::filesystem::path workspace_;
    std::unique_ptr<sites::SiteServer> site_;
    std::ostringstream console_;
    NonInteractiveInput non_interactive_;

private:
    std::thread scanner_;
    std::atomic<bool> scanner_stop_{false};
    std::atomic<bool> scanned_{false};
};

}  // namespace qc::testing
