// `accounts list|add|remove` and the --account option of the task commands,
// run through the real executable.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "core/file_lock.h"

using qc::testing::CliOutcome;
using qc::testing::CliWorkspace;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Checks the account commands and the account option of the task commands by running the
// executable in a workspace and reading both its output and the files it leaves. The list helper
// returns the accounts as JSON, and the path helpers say where a profile must lie, so that a test
// can put files there itself and play the part of a login. The first test is one long sequence
// whose steps build on the accounts left by earlier ones, so their order matters.
class AccountCommands : public ::testing::Test {
protected:
    // Parsing with exceptions off turns broken output into a discarded value, so a bad answer
    // fails the comparisons instead of ending the test with a thrown parse error.
    Json list(const std::string& platform) {
        CliOutcome out = ws_.run({"accounts", "list", "--platform", platform, "--json"});
        EXPECT_EQ(out.exit_code, 0) << out.out << out.err;
        return Json::parse(out.out, nullptr, false);
    }

    // An empty name stands for the default account, which lives under profiles; a named one gets
    // its own folder under accounts.
    std::filesystem::path profile_path(const std::string& account) const {
        return ws_.path(account.empty() ? "platforms/bilibili/profiles/pagedriver"
                                        : "platforms/bilibili/accounts/" + account + "/pagedriver");
    }
    // The profile folder as the commands print it (UTF-8).
    std::string profile(const std::string& account) const {
        // path::string() would use the local code page on Windows and could garble 剪辑号. The bytes
        // are copied one by one because u8string() yields char8_t.
        const std::u8string text = profile_path(account).u8string();
        return std::string(text.begin(), text.end());
    }

    CliWorkspace ws_;
};

TEST_F(AccountCommands, AddListAndRemoveAccountsOfAPlatform) {
    // The default account is listed without having been added, and unknown user data is null, not
    // an empty string.
    const Json default_entry = {{"platform", "bilibili"},  {"account", ""},         {"profile_dir", profile("")},
                                {"logged_in", false},      {"user_name", nullptr}, {"checked_at", nullptr}};
    EXPECT_EQ(list("bilibili"), Json::array({default_entry}));

    CliOutcome added = ws_.run({"accounts", "add", "--platform", "bilibili", "--name", "剪辑号", "--json"});
    ASSERT_EQ(added.exit_code, 0) << added.out << added.err;
    EXPECT_TRUE(fs::is_directory(ws_.path("platforms/bilibili/accounts/剪辑号")));
    EXPECT_EQ(list("bilibili")[1]["logged_in"], false) << "a new account has no login yet";
    ws_.write("platforms/bilibili/accounts/剪辑号/pagedriver/Default/Cookies", "cookies");
    // The login check stored the user it saw beside the profile.
    ws_.write("platforms/bilibili/accounts/剪辑号/pagedriver.account.json",
              R"({"checked_at": "2026-03-14T01:15:02+00:00", "user_name": "小号"})");
    Json entries = list("bilibili");
    ASSERT_EQ(entries.size(), 2u) << entries.dump();
    EXPECT_EQ(entries[0], default_entry);
    EXPECT_EQ(entries[1]["account"], "剪辑号");
    EXPECT_EQ(entries[1]["profile_dir"], profile("剪辑号"));
    EXPECT_EQ(entries[1]["user_name"], "小号");
    EXPECT_EQ(entries[1]["checked_at"], "2026-03-14T01:15:02+00:00");
    EXPECT_EQ(entries[1]["logged_in"], true);
    EXPECT_EQ(list("douyin").size(), 1u) << "other platforms keep only their default account";

    // A repeated name, a space, a slash and a length of 33 are refused alike with exit code 2.
    for (const std::string& refused : std::vector<std::string>{"剪辑号", "a b", "x/y", std::string(33, 'a')}) {
        CliOutcome out = ws_.run({"accounts", "add", "--platform", "bilibili", "--name", refused});
        EXPECT_EQ(out.exit_code, 2) << refused << ": " << out.out;
    }
    ASSERT_EQ(ws_.run({"accounts", "add", "--platform", "bilibili", "--name", "Main"}).exit_code, 0);
    EXPECT_EQ(ws_.run({"accounts", "add", "--platform", "bilibili", "--name", "main"}).exit_code, 2)
        << "a name differing only in letter case would share the folder on Windows";

    {
        // A run holds the account's profile: it cannot be removed now.
        auto run_hold = qc::FileLock::try_acquire(ws_.path("platforms/bilibili/accounts/剪辑号") / "pagedriver.lock");
        // The inner block ends the hold, so that the same removal can succeed further down. While
        // it lasts the command must fail and the list must keep its three accounts: the default
        // one, 剪辑号 and Main.
        ASSERT_TRUE(run_hold);
        CliOutcome busy = ws_.run({"accounts", "remove", "--platform", "bilibili", "--name", "剪辑号", "--json"});
        EXPECT_EQ(busy.exit_code, 4);
        EXPECT_NE(busy.out.find("BusyError: "), std::string::npos) << busy.out;
        EXPECT_EQ(list("bilibili").size(), 3u);
    }

    CliOutcome removed = ws_.run({"accounts", "remove", "--platform", "bilibili", "--name", "剪辑号", "--json"});
    ASSERT_EQ(removed.exit_code, 0) << removed.out;
    EXPECT_EQ(Json::parse(removed.out)["profile_deleted"], false);
    EXPECT_TRUE(fs::is_directory(profile_path("剪辑号"))) << "without --delete-profile the login stays on disk";
    EXPECT_EQ(list("bilibili").size(), 2u);
    // Added again, the account finds its login and user.
    ASSERT_EQ(ws_.run({"accounts", "add", "--platform", "bilibili", "--name", "剪辑号"}).exit_code, 0);
    // Index 2 because Main now comes before it. The user name is read from the file that the
    // removal left behind.
    EXPECT_EQ(list("bilibili")[2]["user_name"], "小号");

    CliOutcome deleted =
        ws_.run({"accounts", "remove", "--platform", "bilibili", "--name", "剪辑号", "--delete-profile", "--json"});
    ASSERT_EQ(deleted.exit_code, 0) << deleted.out;
    EXPECT_FALSE(fs::exists(ws_.path("platforms/bilibili/accounts/剪辑号")));
    CliOutcome missing = ws_.run({"accounts", "remove", "--platform", "bilibili", "--name", "剪辑号", "--json"});
    // An unknown but well-formed name gives exit code 4, unlike the malformed names above, which
    // give 2.
    EXPECT_EQ(missing.exit_code, 4);
    EXPECT_NE(missing.out.find("NotFoundError: account not found: 剪辑号"), std::string::npos) << missing.out;
}

TEST_F(AccountCommands, TaskCommandsTakeAnAccount) {
    ws_.write("../1.1.mp4", "video");
    const std::string video = (ws_.root().parent_path() / "1.1.mp4").string();
    CliOutcome created = ws_.run({"create-task", "--task-id", "t-acc", "--video", video, "--title", "标题",
                                  "--account", "主号", "--json"});
    ASSERT_EQ(created.exit_code, 0) << created.out << created.err;
    EXPECT_EQ(Json::parse(ws_.read("tasks/t-acc.json"))["account"], "主号");

    // run --account replaces the task's account for this run and records it.
    CliOutcome run = ws_.run({"run", "--task-id", "t-acc", "--account", "clips", "--json"});
    // The run does not end with 0, but the new account is recorded all the same.
    EXPECT_EQ(run.exit_code, 3) << run.out;
    EXPECT_EQ(Json::parse(ws_.read("tasks/t-acc.json"))["account"], "clips");

    // Each command gets one bad name: a colon, a device name reserved on Windows and a space. CON
    // shows that the rule is more than a check of single characters.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"create-task", "--video", video, "--title", "t", "--account", "a:b"},
          std::vector<std::string>{"run", "--task-id", "t-acc", "--account", "CON"},
          std::vector<std::string>{"ensure-logins", "--root", ws_.root().string(), "--account", "两 个"}}) {
        CliOutcome refused = ws_.run(args);
        EXPECT_EQ(refused.exit_code, 2) << args[0] << ": " << refused.out;
    }
    EXPECT_EQ(Json::parse(ws_.read("tasks/t-acc.json"))["account"], "clips") << "a refused run changes nothing";
}

}  // namespace
