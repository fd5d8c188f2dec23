#pragma once
// What the browser tests share: a temporary workspace whose configuration
// points the Bilibili upload address at the simulated site, a video file,
// the simulated site itself, and readers for the evidence a run leaves.

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/manual_prompt.h"
#include "core/json_files.h"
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

class SiteRunTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A Bilibili task whose video lies in <workspace>/<folder>/clip.mp4.
    PublishTask make_task(const std::string& task_id, const std::string& folder = "clips");

    // The step-log records of a file, each line parsed (a line that is not
    // JSON fails the test).
    static std::vector<Json> read_records(const std::filesystem::path& log_path);
    // Event names in order.
    static std::vector<std::string> event_names(const std::vector<Json>& records);
    // The first record of an event; a failed expectation and null when absent.
    static Json first_event(const std::vector<Json>& records, const std::string& event);

    // Ends the browser process that runs on `profile_dir` (SIGKILL).
    static bool kill_browser_on_profile(const std::filesystem::path& profile_dir);

    // Fails the test when any login cookie value of the site occurs in `text`.
    void expect_no_cookie_values(const std::string& text, const std::string& where) const;

    std::filesystem::path workspace_;
    std::unique_ptr<sites::SiteServer> site_;
    std::ostringstream console_;
    NonInteractiveInput non_interactive_;
};

}  // namespace qc::testing
