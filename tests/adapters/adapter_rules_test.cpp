// Rules of the browser adapters that need no browser: folders of a run, file
// names, texts of messages, validation and the manual question.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "adapters/adapter_text.h"
#include "adapters/bilibili_browser.h"
#include "adapters/run_environment.h"
#include "adapters/run_paths.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "core/publish_result.h"
#include "site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

// Opens the protected operations this file checks.
class OpenBilibiliAdapter : public BilibiliBrowserAdapter {
public:
    using BilibiliBrowserAdapter::_browser_dirs;
    using BilibiliBrowserAdapter::_field_value_matches;
    using BilibiliBrowserAdapter::_friendly_error_message;
    using BilibiliBrowserAdapter::_manual_result_message;
    using BilibiliBrowserAdapter::_prompt_manual_outcome;
    using BilibiliBrowserAdapter::_upload_url;
};

// A platform that redefines tables: the inherited operations must see them.
class OtherPlatformAdapter : public OpenBilibiliAdapter {
public:
    // The only override; the folder test uses it to show that the inherited _browser_dirs asks for
    // the platform through the virtual call.
    PublishPlatform platform() const override { return PublishPlatform::WECHAT_CHANNELS; }
};

// One row of the table below; without a workspace value the path must yield none.
struct WorkspaceCase {
    const char* video;
    std::optional<std::string> workspace;
};

TEST(WorkspaceFromVideoTest, FolderNamedVideosMakesTheFolderAboveTheWorkspace) {
    // Only the file's direct parent counts, in any letter case, so videos\sub\a.mp4 gives nothing.
    // Drive paths come back with backslashes even when written with slashes, and a folder at the
    // drive's top keeps the root as D:\. In the last row the ".." must be resolved, or the result
    // would still contain it.
    const WorkspaceCase cases[] = {
        {"D:\\work\\videos\\a.mp4", "D:\\work"},
        {"D:\\work\\Videos\\a.mp4", "D:\\work"},
        {"D:/work/VIDEOS/a.mp4", "D:\\work"},
        {"D:\\videos\\a.mp4", "D:\\"},
        {"D:\\work\\clips\\a.mp4", std::nullopt},
        {"D:\\work\\videos\\sub\\a.mp4", std::nullopt},
        {"/home/u/data/videos/a.mp4", "/home/u/data"},
        {"/home/u/data/Videos/a.mp4", "/home/u/data"},
        {"/home/u/data/clips/a.mp4", std::nullopt},
        {"/home/u/data/videos/../videos/a.mp4", "/home/u/data"},
    };
    for (const auto& c : cases) {
        auto workspace = workspace_root_from_video(c.video);
        if (c.workspace) {
            // The assertion guards the dereference on the next line, since reading an empty
            // optional is undefined.
            ASSERT_TRUE(workspace.has_value()) << c.video;
            EXPECT_EQ(path_text(*workspace), *c.workspace) << c.video;
        } else {
            EXPECT_FALSE(workspace.has_value()) << c.video;
        }
    }
}

TEST(RunPathsTest, SafeTaskIdReplacesSeparatorsAndDots) {
    EXPECT_EQ(safe_task_id("douyin-1.2"), "douyin-1-2");
    // Each separator, colon or dot becomes one dash, so the id can serve as a single file name on
    // any system.
    EXPECT_EQ(safe_task_id("a/b\\c:d.e"), "a-b-c-d-e");
    // The file name is the cleaned id, a dash and the step name; the folder is used as given.
    EXPECT_EQ(path_text(screenshot_path("/s", "gui-bilibili-1.5", "opened")), "/s/gui-bilibili-1-5-opened.png");
}

TEST(RunPathsTest, BrowserDirsFollowTheVideosFolderElseTheDefaultWorkspace) {
    const fs::path home = fs::temp_directory_path() / "quillcast-dirs-home";
    // The fallback paths expected below are built from this folder, so it must be set before
    // _browser_dirs is asked.
    setenv("PUBLISHER_LOCAL_HOME", home.c_str(), 1);
    OpenBilibiliAdapter adapter;
    PublishTask task;
    task.task_id = "bili-1.2";

    // The parent folder is named videos, so /data/ws is the workspace and all three paths lie
    // under its platforms folder.
    task.video_path = "/data/ws/videos/1.2.mp4";
    BrowserDirs in_workspace = adapter._browser_dirs(task);
    EXPECT_EQ(in_workspace.profile_dir, fs::path("/data/ws/platforms/bilibili/profiles/pagedriver"));
    EXPECT_EQ(in_workspace.screenshot_dir, fs::path("/data/ws/platforms/bilibili/screenshots"));
    EXPECT_EQ(in_workspace.log_path, fs::path("/data/ws/platforms/bilibili/logs/bili-1-2.jsonl"));

    // With clips as the parent folder no workspace can be derived, which leads to the layout under
    // the local home.
    task.video_path = "/data/ws/clips/1.2.mp4";
    BrowserDirs fallback = adapter._browser_dirs(task);
    EXPECT_EQ(fallback.profile_dir, home / "browser-profile" / "bilibili");
    // The evidence folder keeps the task id as it is, with its dot, while the log file beside it
    // uses the cleaned form bili-1-2.
    EXPECT_EQ(fallback.screenshot_dir, home / "evidence" / "bilibili" / "bili-1.2");
    EXPECT_EQ(fallback.log_path, home / "logs" / "bili-1-2.jsonl");

    // Inherited code reads the subclass's platform.
    OtherPlatformAdapter other;
    task.video_path = "/data/ws/videos/1.2.mp4";
    EXPECT_EQ(other._browser_dirs(task).profile_dir, fs::path("/data/ws/platforms/wechat_channels/profiles/pagedriver"));
}

// Letters after the first of a run are lowered, and any other character ends the run: the
// underscore in wechat_channels and the digit in a1b both make the next letter a capital.
TEST(AdapterTextTest, TitleCaseStartsEveryRunOfLetters) {
    EXPECT_EQ(title_case("bilibili"), "Bilibili");
    EXPECT_EQ(title_case("wechat_channels"), "Wechat_Channels");
    EXPECT_EQ(title_case("xIAOHONGSHU"), "Xiaohongshu");
    EXPECT_EQ(title_case("a1b"), "A1B");
}

// Surrounding blanks and letter case are ignored, but only listed words switch it on: 2 and
// enabled do not, although they might read as yes.
TEST(AdapterTextTest, AutoPublishSwitchValues) {
    EXPECT_TRUE(switch_is_on("1"));
    EXPECT_TRUE(switch_is_on("  YES "));
    EXPECT_TRUE(switch_is_on("On"));
    EXPECT_TRUE(switch_is_on("true"));
    EXPECT_FALSE(switch_is_on("2"));
    EXPECT_FALSE(switch_is_on("enabled"));
    EXPECT_FALSE(switch_is_on(""));
}

TEST(FieldMatchTest, WhiteSpaceIgnoredAndContainmentSuffices) {
    OpenBilibiliAdapter adapter;
    // With white space removed from both sides the field reads xxabyy, which contains ab.
    EXPECT_TRUE(adapter._field_value_matches("xx a  b yy", "a b"));
    EXPECT_TRUE(adapter._field_value_matches("第一行\n第二行", "第一行 第二行"));
    // The ideographic space U+3000 counts as white space too.
    EXPECT_TRUE(adapter._field_value_matches("标题\u3000全角", "标题全角"));
    EXPECT_FALSE(adapter._field_value_matches("anything", ""));
    // An expected text of blanks alone must be refused explicitly: once stripped it would be
    // contained in every field value.
    EXPECT_FALSE(adapter._field_value_matches("anything", " \n "));
    // A page's length counter must not pass for the text that was to be typed.
    EXPECT_FALSE(adapter._field_value_matches("12/80", "晨光"));
}

TEST(ResultMessageTest, PrefixByOutcomeThenEvidence) {
    OpenBilibiliAdapter adapter;
    const fs::path log = "/w/logs/t.jsonl";
    const fs::path shots = "/w/evidence/bilibili/t";
    EXPECT_EQ(adapter._manual_result_message(TaskStatus::PUBLISHED, log, shots),
              "Manual result recorded: published. Step log: /w/logs/t.jsonl. Screenshots: /w/evidence/bilibili/t.");
    // rfind with position 0 can match only at the very start, so comparing with 0 is a prefix
    // test. The rest of the message, with its paths, is covered once by the full comparison above.
    EXPECT_EQ(adapter._manual_result_message(TaskStatus::DRAFTED, log, shots).rfind(
                  "Manual result recorded: saved as draft. Step log:", 0),
              0u);
    EXPECT_EQ(adapter._manual_result_message(TaskStatus::FAILED, log, shots)
                  .rfind("Manual result recorded: failed or abandoned.", 0),
              0u);
    EXPECT_EQ(adapter._manual_result_message(TaskStatus::WAITING_USER, log, shots)
                  .rfind("Manual result recorded: still waiting for user action, SMS verification, or final "
                         "confirmation. Step log:",
                         0),
              0u);
}

TEST(ResultMessageTest, LockedProfileGetsItsOwnAdvice) {
    OpenBilibiliAdapter adapter;
    // Windows error 32 is a sharing violation, which is what a profile folder held by another
    // process gives. The advice still ends with the step and the log path, like the general
    // message below.
    EXPECT_EQ(adapter._friendly_error_message(FileSystemError("[WinError 32] busy"), "browser_launch", "/l.jsonl"),
              "Bilibili browser profile is locked by another process. Please close all Edge/Bilibili windows opened "
              "by the publisher, end remaining msedge.exe processes in Task Manager if needed, then rerun the upload "
              "assistant. Failed at step browser_launch. Step log: /l.jsonl");
    EXPECT_EQ(adapter._friendly_error_message(ValidationError("x"), "goto_upload", "/l.jsonl"),
              "Bilibili browser automation failed at step goto_upload. See step log: /l.jsonl");
}

// Uses the shared fixture for its workspace, simulated site and make_task.
class ValidationTest : public testing::SiteRunTest {};

TEST_F(ValidationTest, TaskOfAnotherPlatformIsRefusedBeforeAnythingElse) {
    BilibiliBrowserAdapter adapter;
    PublishTask task = make_task("douyin-1");
    task.platform = PublishPlatform::DOUYIN;
    task.title = "";
    try {
        adapter.run(task, false);
        FAIL() << "a douyin task was accepted";
    } catch (const ValidationError& e) {
        EXPECT_STREQ(e.what(), "unsupported platform for Bilibili browser adapter: douyin");
    }
    // The refusal must come before the run creates its profile folder.
    EXPECT_FALSE(fs::exists(workspace_ / "browser-profile"));
}

// Each step repairs the fault just reported, so the next check in the order becomes visible: task
// id, then title, then video.
TEST_F(ValidationTest, MessagesInOrder) {
    BilibiliBrowserAdapter adapter;
    // A task id of one blank counts as missing.
    PublishTask task = make_task(" ");
    EXPECT_THROW(
        {
            try {
                adapter.validate_task(task, false);
            } catch (const ValidationError& e) {
                EXPECT_STREQ(e.what(), "task_id is required");
                // The inner handler checks the text and rethrows, because EXPECT_THROW must still
                // see the exception to check its type.
                throw;
            }
        },
        ValidationError);
    task.task_id = "t1";
    // An ordinary blank and an ideographic one together still make no title.
    task.title = " \u3000";
    try {
        adapter.validate_task(task, false);
        // Reached only when nothing was thrown; FAIL records the failure and returns from the
        // test.
        FAIL();
    } catch (const ValidationError& e) {
        EXPECT_STREQ(e.what(), "title is required");
    }
    task.title = "ok";
    // Nothing in this test creates the file, so the valid id and title leave the video as the
    // reason for the refusal.
    task.video_path = (workspace_ / "missing.mp4").string();
    EXPECT_THROW(adapter.validate_task(task, false), ValidationError);
}

#ifndef _WIN32
// Sets environment variables for one scope (nullptr unsets) and restores them.
class ScopedEnvironment {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied before the change, because the pointer from getenv may no longer
        // be valid after setenv. An unset variable is stored as nullopt, so that it is later
        // removed and not set to empty text.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnvironment() {
        // Undone in reverse, so a variable set twice gets its first value back: changing a to b
        // and then c saves a and b, and restoring b and then a ends with a.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// These are absolute places that a changed PATH cannot hide, so the tests that need a computer
// without a browser skip themselves when one exists.
bool chrome_or_edge_installed() {
    return fs::exists("/opt/google/chrome/chrome") || fs::exists("/opt/microsoft/msedge/msedge") ||
           fs::exists("/Applications/Google Chrome.app") || fs::exists("/Applications/Microsoft Edge.app");
}

// Off Windows the adapters run where a browser is found; the switch forces
// them to run without one.
TEST(BrowserAdapterGate, OffWindowsABrowserOrTheSwitchLetsTheAdaptersRun) {
    if (chrome_or_edge_installed()) GTEST_SKIP() << "Chrome or Edge is installed here";
    // The process id gives each test process its own folder, so runs at the same time do not
    // remove each other's files.
    const fs::path empty_bin = fs::temp_directory_path() / ("gate-bin-" + std::to_string(getpid()));
    fs::create_directories(empty_bin);
    // This folder is also on PATH in every row, and the first three rows expect no browser, so the
    // name must not be one the search looks for.
    const fs::path chromium = empty_bin / "chromium-stand-in";
    // One byte is enough and no execute permission is set; the lookup is expected to accept the
    // file when the variable names it.
    std::ofstream(chromium).put('x');
    struct Case {
        const char* any_os;
        std::string browser_path;
        bool runs;
    };
    // Without a browser only the value 1 opens the gate, and 0 acts like an unset switch. With a
    // browser the switch is not needed.
    const Case cases[] = {
        {nullptr, (empty_bin / "gone").string(), false},
        {"0", (empty_bin / "gone").string(), false},
        {"1", (empty_bin / "gone").string(), true},
        {nullptr, chromium.string(), true},
        {"1", chromium.string(), true},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so its destructor restores the variables after each row and no
        // row inherits the settings of the one before.
        ScopedEnvironment environment;
        environment.set("PATH", empty_bin.c_str());
        environment.set("PUBLISHER_BROWSER_ANY_OS", c.any_os);
        environment.set("PUBLISHER_BROWSER_PATH", c.browser_path.c_str());
        EXPECT_EQ(browser_adapters_can_run(), c.runs) << (c.any_os ? c.any_os : "unset") << " " << c.browser_path;
        // The switch opens the gate but finds nothing: in the third row the adapters may run while
        // no browser is reported.
        EXPECT_EQ(find_installed_browser().has_value(), c.browser_path == chromium.string());
    }
    fs::remove_all(empty_bin);
}

TEST_F(ValidationTest, OffWindowsWithoutABrowserTheRunSaysWhatToInstall) {
    if (chrome_or_edge_installed()) GTEST_SKIP() << "Chrome or Edge is installed here";
    ScopedEnvironment environment;
    // The folder is never created here, so neither PATH nor the explicit path leads to a browser.
    environment.set("PATH", (workspace_ / "no-browsers").c_str());
    environment.set("PUBLISHER_BROWSER_PATH", (workspace_ / "no-browsers" / "chromium").c_str());
    // Unset for this scope, since a value of 1 from the surrounding environment would let the run
    // go on without a browser.
    environment.set("PUBLISHER_BROWSER_ANY_OS", nullptr);
    BilibiliBrowserAdapter adapter;
    PublishResult result = adapter.run(make_task("bili-local"), false);
    EXPECT_EQ(result.status, TaskStatus::WAITING_USER);
    EXPECT_EQ(result.message,
              "Bilibili browser adapter found no Chrome, Chromium or Edge on this computer. Install " +
                  browser_install_hint() +
                  ", or set PUBLISHER_BROWSER_PATH to a Chromium executable, then run this task again.");
#ifdef __linux__
    EXPECT_NE(result.message.find("sudo apt-get install chromium"), std::string::npos);
#endif
    // The advice must fit the system it appears on, so Windows may not be mentioned.
    EXPECT_EQ(result.message.find("Windows"), std::string::npos);
    EXPECT_TRUE(result.evidence_paths.empty());
    // The run has to end before its first step: no log, no profile folder and no visit to the
    // site.
    EXPECT_FALSE(fs::exists(workspace_ / "logs" / "bili-local.jsonl"));
    EXPECT_FALSE(fs::exists(workspace_ / "browser-profile"));
    EXPECT_TRUE(site_->events().empty());
}
#endif

TEST_F(ValidationTest, UploadAddressFromConfigurationElseDefault) {
    OpenBilibiliAdapter adapter;
    // At first the address comes from the fixture's configuration, which points at the simulated
    // centre.
    EXPECT_EQ(adapter._upload_url(), testing::SIM_BILIBILI_UPLOAD_URL);
    // Replaces the configuration, after which the same adapter must return the built-in address.
    // The new file therefore has to be read on the later call, not remembered from the first.
    write_file_atomic(workspace_ / "config" / "config.json",
                      stored_json_text(Json{{"platform_upload_urls", {{"bilibili", ""}}}}));
    EXPECT_EQ(adapter._upload_url(), "https://member.bilibili.com/platform/upload/video/frame");
}

TEST_F(ValidationTest, InteractiveQuestionRepeatsUntilAValidChoice) {
    struct Case {
        std::vector<std::string> lines;
        TaskStatus outcome;
        std::string last_event;
    };
    // Answers 1 to 4 stand for published, drafted, waiting and failed, with blanks around them
    // ignored. The row 5, x, 1 is refused twice and then ends as published. The row 9 is refused
    // once, and then the input runs out, which records the separate end-of-input event and leaves
    // the task waiting.
    const Case cases[] = {
        {{" 2 "}, TaskStatus::DRAFTED, "manual_result_recorded"},
        {{"5", "x", "1"}, TaskStatus::PUBLISHED, "manual_result_recorded"},
        {{""}, TaskStatus::WAITING_USER, "manual_result_recorded"},
        {{"4"}, TaskStatus::FAILED, "manual_result_recorded"},
        {{"9"}, TaskStatus::WAITING_USER, "manual_result_eof"},
    };
    PublishTask task = make_task("prompt");
    int index = 0;
    for (const auto& c : cases) {
        OpenBilibiliAdapter adapter;
        testing::ScriptedInput input(c.lines);
        std::ostringstream console;
        adapter.set_prompt_input(&input);
        adapter.set_console(&console);
        // A log per row keeps the last record from being one left by an earlier row.
        const fs::path log = workspace_ / ("prompt-" + std::to_string(index++) + ".jsonl");
        EXPECT_EQ(adapter._prompt_manual_outcome(log, task), c.outcome);
        auto records = read_records(log);
        // Stops here when nothing was logged, as back() on an empty vector is undefined.
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back()["event"], c.last_event);
        EXPECT_EQ(records.back()["status"], to_text(c.outcome));
        size_t repeats = 0;
        // Each search starts one character past the previous hit, so every repeated prompt is
        // counted once.
        for (size_t at = console.str().find("Please choose 1, 2, 3, or 4."); at != std::string::npos;
             at = console.str().find("Please choose 1, 2, 3, or 4.", at + 1))
            ++repeats;
        // The prompt must be repeated exactly once for each refused answer: two for 5, x, 1, one
        // for 9 and none for the other rows.
        size_t invalid = 0;
        for (const auto& line : c.lines)
            if (line == "5" || line == "x" || line == "9") ++invalid;
        EXPECT_EQ(repeats, invalid);
    }
}

TEST_F(ValidationTest, NonInteractiveQuestionWithoutPageWaitsForTheUser) {
    OpenBilibiliAdapter adapter;
    // This input reports no terminal, so the question is not put to anybody; with no page open to
    // read a result from, waiting for the user is the outcome left.
    adapter.set_prompt_input(&non_interactive_);
    adapter.set_console(&console_);
    const fs::path log = workspace_ / "auto.jsonl";
    EXPECT_EQ(adapter._prompt_manual_outcome(log, make_task("auto")), TaskStatus::WAITING_USER);
    Json record = read_records(log).back();
    EXPECT_EQ(record["event"], "manual_result_auto");
    // The automatic result is logged under the number a person would have typed for waiting.
    EXPECT_EQ(record["choice"], "3");
    EXPECT_EQ(record["reason"], "non-interactive");
    EXPECT_NE(console_.str().find("Non-interactive mode: auto-detecting publish result (30s)..."), std::string::npos);
}

TEST_F(ValidationTest, CancellableRunNeverWaitsOnTheTerminal) {
    OpenBilibiliAdapter adapter;
    // An answer is ready that would give published if it were read, so the waiting outcome below
    // proves that it was not.
    testing::ScriptedInput input({"1"});
    // The token is never triggered; having one attached is enough to make the run non-interactive,
    // since a read from the terminal could block past a cancellation.
    CancellationToken token;
    adapter.set_prompt_input(&input);
    adapter.set_console(&console_);
    adapter.set_cancellation(&token);
    const fs::path log = workspace_ / "cancellable.jsonl";
    EXPECT_EQ(adapter._prompt_manual_outcome(log, make_task("cancellable")), TaskStatus::WAITING_USER);
    EXPECT_EQ(read_records(log).back()["reason"], "non-interactive");
}

}  // namespace
}  // namespace qc
