// Several accounts of one platform against the simulated Bilibili centre:
// each account logs in and publishes in its own browser profile, and a run
// whose page shows another user than the account's stops before publishing.

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "adapters/account_identity.h"
#include "adapters/account_profile.h"
#include "adapters/bilibili_browser.h"
#include "core/local_paths.h"
#include "core/publish_result.h"
#include "site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using testing::SiteRunTest;

class AccountsSiteTest : public SiteRunTest {
protected:
    // Logs `account` in as `user`: the centre lets the visitor in as that
    // user, and the login check stores the user it sees.
    Json log_in(const std::string& account, const std::string& user) {
        site_->set_scenario({{"logged_in", true}, {"user_name", user}});
        BilibiliBrowserAdapter adapter;
        std::ostringstream console;
        adapter.set_console(&console);
        Json record = adapter.ensure_login_only(workspace_, account);
        // From now on only a profile's own cookies log it in.
        site_->set_scenario({{"outcome", "success"}});
        return record;
    }

    PublishTask account_task(const std::string& task_id, const std::string& account) {
        PublishTask task = make_task(task_id, "videos");
        task.account = account;
        return task;
    }

    fs::path profile(const std::string& account) const {
        return account_profile_dir(workspace_, "bilibili", account);
    }

    fs::path log_of(const std::string& task_id) const {
        return workspace_ / "platforms" / "bilibili" / "logs" / (task_id + ".jsonl");
    }
};

TEST_F(AccountsSiteTest, TwoAccountsLogInSeparatelyAndPublishSeparately) {
    Json main_login = log_in("main", "主号");
    Json clips_login = log_in("剪辑号", "小号");
    EXPECT_EQ(main_login["status"], "ok") << main_login.dump();
    EXPECT_EQ(main_login["account"], "main");
    EXPECT_EQ(main_login["user_name"], "主号");
    EXPECT_EQ(main_login["profile_dir"], path_text(workspace_ / "platforms" / "bilibili" / "accounts" / "main" / "pagedriver"));
    EXPECT_EQ(clips_login["status"], "ok") << clips_login.dump();
    EXPECT_EQ(clips_login["user_name"], "小号");
    ASSERT_TRUE(load_account_identity(profile("main")));
    EXPECT_EQ(load_account_identity(profile("main"))->user_name, "主号");
    EXPECT_EQ(load_account_identity(profile("剪辑号"))->user_name, "小号");
    std::error_code ec;
    EXPECT_FALSE(fs::exists(profile(""), ec)) << "the default account's profile is not touched";

    PublishResult main_run = run_bilibili_adapter(account_task("bili-main", "main"));
    PublishResult clips_run = run_bilibili_adapter(account_task("bili-clips", "剪辑号"));

    EXPECT_EQ(main_run.status, TaskStatus::PUBLISHED) << main_run.message << main_run.error.value_or("");
    EXPECT_EQ(clips_run.status, TaskStatus::PUBLISHED) << clips_run.message << clips_run.error.value_or("");
    EXPECT_EQ(site_->records("submission").size(), 2u);
    Json main_user = first_event(read_records(log_of("bili-main")), "account_user_confirmed");
    Json clips_user = first_event(read_records(log_of("bili-clips")), "account_user_confirmed");
    EXPECT_EQ(main_user["page_user"], "主号");
    EXPECT_EQ(main_user["stored_user"], "主号");
    EXPECT_EQ(clips_user["page_user"], "小号");
    EXPECT_EQ(first_event(read_records(log_of("bili-main")), "paths_prepared")["profile_dir"],
              path_text(profile("main")));
    EXPECT_EQ(first_event(read_records(log_of("bili-clips")), "paths_prepared")["profile_dir"],
              path_text(profile("剪辑号")));
    EXPECT_FALSE(fs::exists(profile(""), ec));

    // Without a login of its own the default account is not logged in by the others.
    PublishResult default_run = run_bilibili_adapter(account_task("bili-default", ""));
    EXPECT_EQ(default_run.status, TaskStatus::WAITING_USER) << default_run.message;
    EXPECT_EQ(site_->records("submission").size(), 2u);
}

TEST_F(AccountsSiteTest, PageShowingAnotherUserStopsBeforeThePublishClick) {
    ASSERT_EQ(log_in("main", "主号")["status"], "ok");
    // The account was bound to another user, then someone logged its browser in as 主号.
    save_account_identity(profile("main"), "小号");

    PublishResult result = run_bilibili_adapter(account_task("bili-wrong", "main"));

    EXPECT_EQ(result.status, TaskStatus::FAILED);
    EXPECT_NE(result.message.find("主号"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("小号"), std::string::npos) << result.message;
    EXPECT_EQ(result.error.value_or("").rfind("AccountMismatchError: ", 0), 0u) << result.error.value_or("");
    EXPECT_TRUE(site_->records("submission").empty()) << "nothing may reach the platform";
    EXPECT_FALSE(site_saw("publish_clicked"));
    auto records = read_records(log_of("bili-wrong"));
    EXPECT_EQ(first_event(records, "run_failed")["step"], "ensure_logged_in");
    auto names = event_names(records);
    EXPECT_EQ(std::find(names.begin(), names.end(), "video_upload_started"), names.end()) << "no upload began";
    EXPECT_EQ(load_account_identity(profile("main"))->user_name, "小号") << "the stored user stays";
}

TEST_F(AccountsSiteTest, RunOnAProfileInUseEndsWithBusyErrorBeforeAnyBrowser) {
    FileLock other_run = reserve_profile(profile("main"), "bilibili", "main");
    try {
        run_bilibili_adapter(account_task("bili-busy", "main"));
        ADD_FAILURE() << "a run on a profile in use must not start";
    } catch (const BusyError& busy) {
        EXPECT_NE(std::string(busy.what()).find("main"), std::string::npos) << busy.what();
    }
    std::error_code ec;
    EXPECT_FALSE(fs::exists(log_of("bili-busy"), ec)) << "no step of the run happened";
    // The login check reports the busy profile in its record.
    BilibiliBrowserAdapter adapter;
    std::ostringstream console;
    adapter.set_console(&console);
    Json record = adapter.ensure_login_only(workspace_, "main");
    EXPECT_EQ(record["status"], "failed");
    EXPECT_EQ(record["error"].get<std::string>().rfind("BusyError: ", 0), 0u) << record.dump();
}

}  // namespace
}  // namespace qc
