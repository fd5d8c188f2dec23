// The read-only page check and workspace table overrides against the
// simulated Bilibili creator centre, through the real executable: a page whose
// title field and publish button were renamed breaks the built-in tables, and
// an override file in the workspace mends both the check and a run.

#include <filesystem>
#include <fstream>

#include <QStringList>
#include <gtest/gtest.h>

#include "adapters/bilibili_browser.h"
#include "core/cancellation.h"
#include "core/local_paths.h"
#include "platform_site_run.h"
#include "quillcast_process.h"
#include "site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

// Selectors a user would write for the renamed page.
constexpr const char* RENAMED_PAGE_OVERRIDE = R"json({
  "TITLE_SELECTORS": ["input[placeholder*='稿件名称']"],
  "PUBLISH_BUTTON_SELECTORS": ["button:has-text('确认提交')"]
})json";

using testing::CommandOutcome;
using testing::last_printed_json;
using testing::run_quillcast;

// Runs the command as a separate process and judges it by exit code, printed record and what the
// site logged. The cancellation test is the exception and calls the adapter directly.
class PageCheckTest : public testing::SiteRunTest {
protected:
    CommandOutcome quillcast(const QStringList& arguments) { return run_quillcast(arguments); }

    // The bytes are written unchanged, so a test controls the exact file content. The stream is a
    // temporary that closes at the end of its statement, so the file is complete before a command
    // starts.
    void write_override(const std::string& bytes) {
        fs::path file = workspace_ / "config" / "adapters" / "bilibili.json";
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // The pointer refers into the given record, which must outlive it. An unknown name records a
    // failure and returns null, so callers assert on the pointer before they dereference it.
    static const Json* table(const Json& record, const std::string& name) {
        for (const auto& entry : record["tables"])
            if (entry["name"] == name) return &entry;
        ADD_FAILURE() << "no table " << name;
        return nullptr;
    }

    fs::path profile_dir() const { return workspace_ / "platforms" / "bilibili" / "profiles" / "pagedriver"; }

    // The check touched nothing on the page and left no browser behind.
    void expect_read_only_and_closed() {
        // Counts events since the site started, so this helper has to run before anything in the
        // same test uploads or publishes.
        const auto events = site_->events();
        for (const char* forbidden : {"upload_done", "form_shown", "publish_clicked"})
            EXPECT_EQ(std::count(events.begin(), events.end(), forbidden), 0) << forbidden;
        EXPECT_TRUE(site_->records("submission").empty());
        // A true result would mean that a browser was still running on this profile after the
        // command had exited.
        EXPECT_FALSE(kill_browser_on_profile(profile_dir())) << "the browser outlived the check";
    }
};

TEST_F(PageCheckTest, RenamedPageBreaksTheTitleAndPublishButtonTables) {
    site_->set_scenario({{"logged_in", true}, {"page_variant", "renamed"}});

    CommandOutcome check = quillcast({"check-page", "--platform", "bilibili", "--json"});

    // A broken page gives exit code 4, apart from the 3 that asks for a login.
    EXPECT_EQ(check.exit_code, 4) << check.out << check.err;
    Json record = last_printed_json(check.out);
    ASSERT_TRUE(record.is_object()) << check.out;
    EXPECT_EQ(record["status"], "broken");
    // Both the members and their order count in this comparison.
    EXPECT_EQ(record["broken_tables"], Json::array({"TITLE_SELECTORS", "PUBLISH_BUTTON_SELECTORS"})) << record["tables"];
    EXPECT_EQ(record["login"]["logged_in"], true);
    EXPECT_EQ(record["url"], testing::SIM_BILIBILI_UPLOAD_URL);
    // Empty because this test writes no override file; the override test's run_started record
    // lists both replaced tables.
    EXPECT_EQ(record["workspace_tables"], Json::array());
    EXPECT_EQ(record["profile_dir"], path_text(profile_dir()));

    const Json* video = table(record, "VIDEO_INPUT_SELECTORS");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ((*video)["chosen"], ".bcc-upload-wrapper input[type='file']");
    EXPECT_EQ((*video)["selectors"][0]["count"], 1);
    EXPECT_EQ((*video)["source"], "built-in");
    const Json* title = table(record, "TITLE_SELECTORS");
    ASSERT_NE(title, nullptr);
    // A table without a match has a null choice, and the loop below confirms that its selectors
    // found no element at all, not merely hidden ones.
    EXPECT_TRUE((*title)["chosen"].is_null());
    for (const auto& entry : (*title)["selectors"]) EXPECT_EQ(entry["count"], 0) << entry;
    // Optional tables are reported, not required: the description still works.
    const Json* description = table(record, "DESCRIPTION_SELECTORS");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ((*description)["required"], false);
    EXPECT_EQ((*description)["chosen"], "textarea[placeholder*='简介']");
    EXPECT_EQ((*description)["selectors"][0]["visible"], false);  // the form waits for a video

    ASSERT_TRUE(record["screenshot"].is_string());
    const fs::path screenshot = record["screenshot"].get<std::string>();
    EXPECT_EQ(screenshot.parent_path(), workspace_ / "evidence" / "check-page");
    // Guards against an empty image file.
    EXPECT_GT(fs::file_size(screenshot), 1000u);
    expect_read_only_and_closed();
}

TEST_F(PageCheckTest, WorkspaceOverrideMendsTheCheckAndARunPublishes) {
    // The same renamed page that fails the check above, with an outcome added because this test
    // goes on to publish.
    site_->set_scenario({{"logged_in", true}, {"page_variant", "renamed"}, {"outcome", "success"}});
    // Written before the check and left in place, so the check and the later run read the same
    // file.
    write_override(RENAMED_PAGE_OVERRIDE);

    CommandOutcome check = quillcast({"check-page", "--platform", "bilibili"});

    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    // Without --json the command prints a table. This row shows one match (1 个) that is not
    // visible (不可见), taken from the workspace file (工作区文件) for a required table (必需): a match need
    // not be visible to pass, as the form stays hidden until a video is chosen.
    EXPECT_NE(check.out.find("✓ TITLE_SELECTORS  input[placeholder*='稿件名称']  (1 个, 不可见)  [工作区文件]  [必需]"),
              std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("✓ PUBLISH_BUTTON_SELECTORS  button:has-text('确认提交')"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("✓ VIDEO_INPUT_SELECTORS"), std::string::npos) << check.out;
    // Has to come before the run below, which uploads and publishes and would trip these checks.
    expect_read_only_and_closed();

    // Only the video path is used from this task; the command below stores the real one under its
    // own id.
    PublishTask task = make_task("unused", "videos");
    CommandOutcome created = quillcast({"create-task", "--platform", "bilibili", "--task-id", "renamed-1", "--video",
                                        QString::fromStdString(task.video_path), "--title", "第3集 新版页面",
                                        "--description", "改版后的投稿页", "--json"});
    ASSERT_EQ(created.exit_code, 0) << created.out << created.err;
    CommandOutcome run = quillcast({"run", "--task-id", "renamed-1", "--adapter", "bilibili-browser", "--json"});

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0]["title"], "第3集 新版页面");
    EXPECT_EQ(last_printed_json(run.out)["status"], "published");
    // The log lies in the platform's folder because the task's video is in the videos folder.
    auto records = read_records(workspace_ / "platforms" / "bilibili" / "logs" / "renamed-1.jsonl");
    Json started = first_event(records, "run_started");
    EXPECT_EQ(started["workspace_tables"], Json::array({"TITLE_SELECTORS", "PUBLISH_BUTTON_SELECTORS"}));
    // Gives the selector of the first successful attempt for an action. The stated return type
    // lets nullptr become a JSON null, which then fails the comparison instead of ending the test.
    auto found_with = [&](const std::string& action) -> Json {
        for (const auto& record : records)
            if (record["event"] == "selector_attempt" && record["action"] == action && record["success"] == true)
                return record["selector"];
        return nullptr;
    };
    EXPECT_EQ(found_with("title"), "input[placeholder*='稿件名称']");
    EXPECT_EQ(found_with("final_publish_button"), "button:has-text('确认提交')");
}

TEST_F(PageCheckTest, LoginPageExitsWaitingForTheUser) {
    site_->set_scenario({{"logged_in", false}});

    // Names the workspace explicitly with --root, unlike the other command calls in this fixture.
    CommandOutcome check = quillcast({"check-page", "--platform", "bilibili", "--root", workspace_.string().c_str(),
                                      "--json"});

    EXPECT_EQ(check.exit_code, 3) << check.out << check.err;
    Json record = last_printed_json(check.out);
    ASSERT_TRUE(record.is_object()) << check.out;
    EXPECT_EQ(record["status"], "login_required");
    EXPECT_EQ(record["login"]["logged_in"], false);
    EXPECT_EQ(record["login"]["page_redirected"], true);
    // Only host and path are looked for, so parameters added by the redirect do not matter.
    EXPECT_NE(record["url"].get<std::string>().find("passport.bilibili.com/login"), std::string::npos);
    expect_read_only_and_closed();
}

TEST_F(PageCheckTest, CancellingEndsTheCheckAndClosesItsBrowser) {
    site_->set_scenario({{"logged_in", true}});
    CancellationToken token;
    // Cancels as soon as the site reports the page load, so the check is interrupted midway. The
    // callback must be registered first, because check_page blocks.
    site_->on_event("upload_page_loaded", [&token] { token.cancel(); });
    BilibiliBrowserAdapter adapter;
    adapter.set_console(&console_);
    // The token is an object in this process, which is why the adapter is called directly and not
    // through the executable.
    adapter.set_cancellation(&token);

    Json record = adapter.check_page(workspace_, workspace_ / "evidence" / "check-page" / "cancelled.png");

    // Cancelling does not escape as an exception: check_page still returns a record, with the
    // exception's type name at the start of its error.
    EXPECT_EQ(record["status"], "failed");
    EXPECT_EQ(record["error"].get<std::string>().rfind("CancelledError: ", 0), 0u) << record;
    EXPECT_FALSE(kill_browser_on_profile(profile_dir())) << "the browser outlived the cancelled check";
}

// Another platform's adapter is checked by the same command, without code
// of its own: its publish button is a custom element of the page.
class XiaohongshuPageCheckTest : public testing::PlatformSiteRun {
protected:
    XiaohongshuPageCheckTest()
        : PlatformSiteRun("xiaohongshu", PublishPlatform::XIAOHONGSHU,
                          "http://creator.xiaohongshu.com/publish/publish?from=homepage&target=video") {}
};

TEST_F(XiaohongshuPageCheckTest, LoggedInPublishPagePasses) {
    site_->set_scenario({{"logged_in", true}});

    CommandOutcome check = run_quillcast({"check-page", "--platform", "xiaohongshu", "--json"});

    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    Json record = last_printed_json(check.out);
    ASSERT_TRUE(record.is_object()) << check.out;
    EXPECT_EQ(record["status"], "ok") << record["url"] << " " << record["login"] << " " << record["broken_tables"];
    // The exact list of required tables matters, since the status judges those and merely reports
    // optional ones.
    EXPECT_EQ(record["required_tables"],
              Json::array({"VIDEO_INPUT_SELECTORS", "TITLE_SELECTORS", "PUBLISH_BUTTON_SELECTORS"}));
    for (const auto& table : record["tables"])
        if (table["name"] == "PUBLISH_BUTTON_SELECTORS") {
            // A bare element name is the selector here, as the page's button is its own custom
            // element.
            EXPECT_EQ(table["chosen"], "xhs-publish-btn") << table;
        }
    EXPECT_TRUE(site_->records("submission").empty());
}

}  // namespace
}  // namespace qc
