// The Bilibili adapter against the simulated creator centre built as real
// single-page sites are: a router script that sends a visitor without login
// on to the login page, and an upload form inside nested open shadow roots.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "adapters/bilibili_browser.h"
#include "core/publish_result.h"
#include "site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;
using testing::SiteRunTest;

class BilibiliSpaSiteTest : public SiteRunTest {
protected:
    PublishResult run_adapter(const PublishTask& task) {
        BilibiliBrowserAdapter adapter;
        adapter.set_console(&console_);
        adapter.set_prompt_input(&non_interactive_);
        return adapter.run(task, false);
    }

    bool site_saw(const std::string& event) const {
        auto events = site_->events();
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

TEST_F(BilibiliSpaSiteTest, LoginRoutedByThePagesScriptIsWaitedForAndThenPublished) {
    site_->set_scenario({{"login_redirect", "script"}, {"qr_scan_after_ms", 1500}, {"outcome", "success"}});
    PublishTask task = make_task("bili-router");
    PublishResult result = run_adapter(task);

    EXPECT_EQ(result.status, TaskStatus::PUBLISHED) << result.message << " " << result.error.value_or("");
    auto records = read_records(workspace_ / "logs" / "bili-router.jsonl");
    // The upload address answered 200; its script sent the page on, and the
    // opening step returned on the login page rather than timing out.
    EXPECT_EQ(first_event(records, "goto_upload_success")["title"], "哔哩哔哩弹幕视频网 - 登录");
    Json check = first_event(records, "login_check");
    EXPECT_EQ(check["logged_in"], false);
    EXPECT_EQ(check["page_redirected"], true);
    EXPECT_TRUE(site_saw("login_page_loaded"));
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], task.title);
}

}  // namespace
}  // namespace qc
