// adapter-tables, and the workspace's adapter table overrides as the run
// commands and check-page see them, through the real executable. A malformed
// override must end a command before any browser starts: the tests give the
// program a "browser" that only leaves a mark when it is started.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli_runner.h"

using qc::testing::CliOutcome;
using qc::testing::CliWorkspace;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Runs the built program in a workspace where the bilibili adapter file is written by the tests
// themselves and the browser is replaced by a script that creates a marker file. The first test
// reads the merged tables back as JSON and as text. The second feeds four broken files to three
// commands, then a valid file to one of them. SetUp has to place the script before run() hands its
// path over through the environment. The video, the script and the marker lie beside the workspace
// root, not inside it.
class AdapterCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The "../" leads to the parent of the workspace root, the same folder from which marker()
        // and fake_browser() build their paths.
        ws_.write("../videos/1.1.mp4", "video");
        // The marker's path is written into the script, in quotes so that a space in it does no
        // harm. The script then exits with 1, so a command that gets this far fails instead of
        // finding a working browser.
        ws_.write("../fake-browser.sh", "#!/bin/sh\ntouch \"" + marker().string() + "\"\nexit 1\n");
        // Without the execute bit the script could not start, and the marker would be absent for
        // the wrong reason.
        fs::permissions(fake_browser(), fs::perms::owner_all);
    }

    fs::path marker() const { return ws_.root().parent_path() / "browser-started"; }
    fs::path fake_browser() const { return ws_.root().parent_path() / "fake-browser.sh"; }
    std::string override_file() const { return (ws_.root() / "config" / "adapters" / "bilibili.json").string(); }

    // Both tests send their commands through here, so a command that should need no browser would
    // also leave the mark if it started one.
    CliOutcome run(const std::vector<std::string>& args) const {
        return ws_.run(args, {{"PUBLISHER_BROWSER_PATH", fake_browser().string()},
                              {"PUBLISHER_BROWSER_ANY_OS", "1"},
                              {"PUBLISHER_BROWSER_HEADLESS", "1"}});
    }

    CliWorkspace ws_;
};

TEST_F(AdapterCommands, AdapterTablesShowsEveryTableAndWhereItCameFrom) {
    // One override is a list and the other a number, so both kinds of table value are covered.
    ws_.write("config/adapters/bilibili.json", R"({"TITLE_SELECTORS": [".title-editor"], "PUBLISH_VERIFY_TIMEOUT_SECONDS": 45})");

    CliOutcome listed = run({"adapter-tables", "--platform", "bilibili", "--json"});

    ASSERT_EQ(listed.exit_code, 0) << listed.out << listed.err;
    Json payload = Json::parse(listed.out);
    EXPECT_EQ(payload["platform"], "bilibili");
    EXPECT_EQ(payload["override_file"], override_file());
    EXPECT_EQ(payload["override_file_exists"], true);
    // Arrays compare by position: the names must come in the order the file gives them, not
    // sorted, which would put PUBLISH_VERIFY_TIMEOUT_SECONDS first.
    EXPECT_EQ(payload["workspace_tables"], Json({"TITLE_SELECTORS", "PUBLISH_VERIFY_TIMEOUT_SECONDS"}));
    const Json& tables = payload["tables"];
    // This stops the test before tables[0] is read from an empty list. A lower bound lets tables
    // be added without a change here.
    ASSERT_GE(tables.size(), 15u);
    EXPECT_EQ(tables[0]["name"], "VIDEO_INPUT_SELECTORS");
    // An override replaces single tables: the two named in the file come from the workspace, and
    // the others must still report their built-in source.
    for (const auto& table : tables) {
        const std::string name = table["name"];
        if (name == "TITLE_SELECTORS") {
            EXPECT_EQ(table["value"], Json({".title-editor"}));
            EXPECT_EQ(table["source"], "workspace");
        } else if (name == "PUBLISH_VERIFY_TIMEOUT_SECONDS") {
            EXPECT_EQ(table["value"], 45);
            EXPECT_EQ(table["source"], "workspace");
        } else {
            EXPECT_EQ(table["source"], "built-in") << name;
        }
    }

    CliOutcome human = run({"adapter-tables", "--platform", "bilibili"});
    ASSERT_EQ(human.exit_code, 0) << human.err;
    // The text form puts the source in brackets after the name, then the value on a line indented
    // by four spaces. An empty table shows a placeholder there.
    EXPECT_NE(human.out.find("TITLE_SELECTORS  [工作区文件]\n    .title-editor\n"), std::string::npos) << human.out;
    EXPECT_NE(human.out.find("PUBLISH_SUCCESS_APPEAR_SELECTORS  [内置]\n    (空)\n"), std::string::npos) << human.out;
    EXPECT_FALSE(fs::exists(marker()));
}

struct MalformedOverride {
    const char* bytes;
    const char* named;  // what the message must name besides the file
};

TEST_F(AdapterCommands, MalformedOverrideExitsTwoNamingFileAndKeyBeforeAnyBrowser) {
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in browser that marks its start is a shell script, which Windows cannot start";
#endif
    // The rows are a text where a list belongs, a misspelled table name, a number below zero, and
    // an object without its closing brace.
    const MalformedOverride cases[] = {
        {R"({"PUBLISH_BUTTON_SELECTORS": "button.confirm-btn"})", "\"PUBLISH_BUTTON_SELECTORS\" must be a list of texts"},
        {R"({"PUBLISH_BUTON_SELECTORS": ["button.confirm-btn"]})", "unknown table \"PUBLISH_BUTON_SELECTORS\""},
        {R"({"PUBLISH_VERIFY_TIMEOUT_SECONDS": -1})", "\"PUBLISH_VERIFY_TIMEOUT_SECONDS\" must not be negative"},
        {R"({"TITLE_SELECTORS": [".title-editor"])", "invalid JSON"},
    };
    // The task is stored before the first broken file is written, so `run` has a real task and can
    // be refused only for the override.
    ASSERT_EQ(run({"create-task", "--platform", "bilibili", "--task-id", "t-1", "--video",
                   (ws_.root().parent_path() / "videos" / "1.1.mp4").string(), "--title", "标题"})
                  .exit_code,
              0);
    const std::vector<std::vector<std::string>> commands = {
        {"run", "--task-id", "t-1", "--adapter", "bilibili-browser", "--json"},
        {"check-page", "--platform", "bilibili", "--json"},
        {"adapter-tables", "--platform", "bilibili", "--json"},
    };
    for (const auto& c : cases) {
        ws_.write("config/adapters/bilibili.json", c.bytes);
        for (const auto& command : commands) {
            SCOPED_TRACE(command[0] + " with " + c.bytes);
            CliOutcome out = run(command);
            EXPECT_EQ(out.exit_code, 2) << out.out << out.err;
            // With exceptions turned off, output that is not JSON gives a discarded value. The
            // is_object check then fails and prints the output.
            Json payload = Json::parse(out.out, nullptr, false);
            ASSERT_TRUE(payload.is_object()) << out.out;
            const std::string error = payload.value("error", "");
            EXPECT_NE(error.find(override_file()), std::string::npos) << error;
            EXPECT_NE(error.find(c.named), std::string::npos) << error;
        }
    }
    EXPECT_FALSE(fs::exists(marker())) << "a browser was started";
    EXPECT_FALSE(fs::exists(ws_.root() / "platforms"));
    EXPECT_FALSE(fs::exists(ws_.root().parent_path() / "platforms"));
    // `run` was given this task once for each broken file, four times in all, and must have been
    // refused before it touched the status.
    EXPECT_EQ(Json::parse(ws_.read("tasks/t-1.json"))["status"], "pending");

    // The mark does appear when the file is valid, so its absence above means something.
    ws_.write("config/adapters/bilibili.json", "{}");
    // An empty object overrides nothing and is accepted, so check-page goes on to start the
    // script, which leaves its mark and exits with 1. The command then ends with 4 instead of 2.
    CliOutcome check = run({"check-page", "--platform", "bilibili", "--json"});
    EXPECT_EQ(check.exit_code, 4) << check.out << check.err;
    EXPECT_TRUE(fs::exists(marker()));
}

}  // namespace
