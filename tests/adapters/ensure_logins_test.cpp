// `quillcast ensure-logins` end to end: the real executable checks the
// platforms' logins in headless Chromium against the simulated creator sites.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include "adapters/bilibili_browser.h"
#include "browser_processes.h"
#include "core/local_paths.h"
#include "core/platform.h"
#include "core/process_stop.h"
#include "site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

// The parentheses matter: with braces, 60 and '=' would be taken as two characters instead of a
// count and a fill character. It also has to stand before the two constants built from it.
const std::string RULE(60, '=');
const std::string BANNER = RULE + "\n  多平台登录状态检查\n  逐个打开浏览器检测登录态，未登录则等待扫码\n" + RULE + "\n\n";
const std::string SUMMARY_HEAD = RULE + "\n  登录状态汇总\n" + RULE + "\n";

// An exit code of -1 stands for a process that did not exit normally, so a crash cannot be
// mistaken for one of the expected codes 0, 2 and 3.
struct CommandOutcome {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Sets an environment variable for one test and restores it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        // The old value is copied, since setenv may invalidate the pointer that getenv returned.
        // An unset variable leaves old_ empty, which is different from a variable set to an empty
        // string.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    // Puts the old value back, or removes the variable if there was none, so that later tests do
    // not inherit the change.
    ~ScopedVariable() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. A string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

class EnsureLoginsTest : public testing::SiteRunTest {
protected:
    // The environment is read here, so variables have to be set before this call to reach the
    // command. Standard input is the null device, so nothing can wait for a key press. ASSERT_TRUE
    // leaves only this function, not the calling test.
    void start(QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QString::fromUtf8(QUILLCAST_EXECUTABLE), QStringList{"ensure-logins"} + arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // Waits up to 240 s, which leaves room beyond the command's 180 s login wait. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    static CommandOutcome finish(QProcess& process) {
        EXPECT_TRUE(process.waitForFinished(240000)) << "quillcast did not finish";
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
    }

    // For tests that only need the final output. Tests that act while the command runs call start
    // themselves.
    CommandOutcome ensure_logins(const QStringList& arguments) {
        QProcess process;
        start(process, arguments);
        return finish(process);
    }

    QStringList root_args() const { return {"--root", QString::fromStdString(workspace_.string())}; }

    // The summary JSON: the last object printed (the lines come before it).
    static Json summary_of(const std::string& out) {
        // Finds the last brace at the start of a line. Braces of nested objects are indented and
        // so do not match.
        size_t start = out.rfind("\n{");
        // Without a summary the result is JSON null, and text that does not parse gives a
        // discarded value instead of an exception. Both fail the is_object check that the tests
        // make before indexing.
        if (start == std::string::npos) return nullptr;
        return Json::parse(out.substr(start + 1), nullptr, false);
    }

    // What was printed before the summary JSON.
    static std::string lines_of(const std::string& out) {
        // Cuts at the same place as summary_of but keeps the line feed before the brace: "a\n\n{"
        // gives "a\n\n". The expected texts therefore end with their blank line.
        size_t start = out.rfind("\n{");
        return start == std::string::npos ? out : out.substr(0, start + 1);
    }

    // Used both to compare the reported folder and to ask whether a browser is still running on
    // that profile.
    fs::path bilibili_profile() const { return workspace_ / "platforms" / "bilibili" / "profiles" / "pagedriver"; }
};

TEST_F(EnsureLoginsTest, PlatformsAreCheckedInFixedOrderOnceEachWithExactSummary) {
    // Bilibili is logged in; on Kuaishou nobody ever scans the QR code.
    constexpr const char* SIM_KUAISHOU_UPLOAD_URL = "http://cp.kuaishou.com/article/publish/video?tabType=1";
    sites::SiteServer kuaishou(sites::site_folder("kuaishou"));
    // The fixture's browser arguments cover only its own site. They are replaced by a set for both
    // servers, which must happen before the command starts and copies the environment.
    setenv("PUBLISHER_BROWSER_ARGS", sites::combined_browser_args({site_.get(), &kuaishou}).c_str(), 1);
    const Json config = {{"platform_upload_urls",
                          {{"bilibili", testing::SIM_BILIBILI_UPLOAD_URL}, {"kuaishou", SIM_KUAISHOU_UPLOAD_URL}}}};
    write_file_atomic(workspace_ / "config" / "config.json", stored_json_text(config));
    site_->set_scenario({{"logged_in", true}});
    kuaishou.set_scenario(Json::object());

    // Kuaishou is named first and both platforms twice, so the output can only match if the
    // command sorts them into its own order and drops the repeats.
    CommandOutcome run = ensure_logins(root_args() + QStringList{"--platform", "kuaishou", "--platform", "bilibili",
                                                                 "--platform", "kuaishou", "--platform", "bilibili",
                                                                 "--json"});

    // One missing login is enough for exit code 3, even though Bilibili is fine.
    EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
    std::string kuaishou_wait = "  [kuaishou] 检测到页面重定向到登录页（cookie可能已过期）\n"
                                "  [kuaishou] 未登录，请扫码...\n"
                                "  [kuaishou] 浏览器已打开，自动检测登录状态（最多3分钟）...\n";
    // Progress is printed every 15 s from 15 to 180, which makes 12 lines, the last one directly
    // before the timeout line.
    for (int waited = 15; waited <= 180; waited += 15)
        kuaishou_wait += "  [kuaishou] 等待扫码中... (" + std::to_string(waited) + "/180s)\n";
    kuaishou_wait += "  [kuaishou] 登录超时 ✗\n";
    // Display names are padded to 6 characters, statuses to 16 (characters, not bytes).
    EXPECT_EQ(lines_of(run.out), BANNER + "[B站] 检查登录状态...\n  [bilibili] 已登录 ✓ (cookie)\n\n" +
                                     "[快手] 检查登录状态...\n" + kuaishou_wait + "\n" + SUMMARY_HEAD +
                                     "  ✓  B站      ok                已登录，cookie有效\n"
                                     "  ✗  快手      login_required    等待超时 (180s)，未检测到登录\n"
                                     "\n  1/2 个平台已登录\n\n");

    Json summary = summary_of(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_EQ(summary["total"], 2);
    EXPECT_EQ(summary["ok"], 1);
    EXPECT_EQ(summary["need_login"], 1);
    ASSERT_EQ(summary["platforms"].size(), 2u);
    // The whole object is compared, so an additional member, such as the error that a failed check
    // carries, would fail here too.
    EXPECT_EQ(summary["platforms"][0],
              Json({{"platform", "bilibili"},
                    {"display_name", "B站"},
                    {"status", "ok"},
                    {"message", "已登录，cookie有效"},
                    {"upload_url", testing::SIM_BILIBILI_UPLOAD_URL},
                    {"profile_dir", path_text(bilibili_profile())}}));
    EXPECT_EQ(summary["platforms"][1],
              Json({{"platform", "kuaishou"},
                    {"display_name", "快手"},
                    {"status", "login_required"},
                    {"message", "等待超时 (180s)，未检测到登录"},
                    {"upload_url", SIM_KUAISHOU_UPLOAD_URL},
                    {"profile_dir", path_text(workspace_ / "platforms" / "kuaishou" / "profiles" / "pagedriver")}}));
    // One visit each: Bilibili's upload page once, Kuaishou's login page once.
    const auto bilibili_events = site_->events();
    const auto kuaishou_events = kuaishou.events();
    // The repeated arguments must not cause repeated visits either, which the printed text alone
    // could not show.
    EXPECT_EQ(std::count(bilibili_events.begin(), bilibili_events.end(), "upload_page_loaded"), 1);
    EXPECT_EQ(std::count(kuaishou_events.begin(), kuaishou_events.end(), "login_page_loaded"), 1);
    expect_no_cookie_values(run.out + run.err, "the command's output");
}

TEST_F(EnsureLoginsTest, MixedLoginsOfSeveralSitesNeedLoginForTheLoggedOutOne) {
    sites::SiteServer xiaohongshu(sites::site_folder("xiaohongshu"));
    setenv("PUBLISHER_BROWSER_ARGS", sites::combined_browser_args({site_.get(), &xiaohongshu}).c_str(), 1);
    const Json config = {{"platform_upload_urls",
                          {{"bilibili", testing::SIM_BILIBILI_UPLOAD_URL},
                           {"xiaohongshu", "http://creator.xiaohongshu.com/publish/publish?from=homepage&target=video"}}}};
    write_file_atomic(workspace_ / "config" / "config.json", stored_json_text(config));
    site_->set_scenario({{"logged_in", true}});
    xiaohongshu.set_scenario(Json::object());
    // Used for both runs, so only the state of the simulated site differs between them.
    // Xiaohongshu is again named first and expected second.
    const QStringList both = root_args() + QStringList{"--platform", "xiaohongshu", "--platform", "bilibili", "--json"};

    CommandOutcome mixed = ensure_logins(both);

    EXPECT_EQ(mixed.exit_code, 3) << mixed.out << mixed.err;
    const std::string lines = lines_of(mixed.out);
    EXPECT_LT(lines.find("[B站] 检查登录状态..."), lines.find("[小红书] 检查登录状态...")) << lines;
    EXPECT_NE(lines.find("  ✓  B站      ok                已登录，cookie有效\n"
                         "  ✗  小红书     login_required    等待超时 (180s)，未检测到登录\n\n  1/2 个平台已登录\n"),
              std::string::npos)
        << lines;
    Json summary = summary_of(mixed.out);
    ASSERT_TRUE(summary.is_object()) << mixed.out;
    EXPECT_EQ(summary["need_login"], 1);
    ASSERT_EQ(summary["platforms"].size(), 2u);
    EXPECT_EQ(summary["platforms"][1]["platform"], "xiaohongshu");
    EXPECT_EQ(summary["platforms"][1]["profile_dir"],
              path_text(workspace_ / "platforms" / "xiaohongshu" / "profiles" / "pagedriver"));

    // Now the second site reports a login as well. With nobody left to log in, the same command
    // has to end with 0 instead of 3.
    xiaohongshu.set_scenario({{"logged_in", true}});
    CommandOutcome all_in = ensure_logins(both);

    EXPECT_EQ(all_in.exit_code, 0) << all_in.out << all_in.err;
    summary = summary_of(all_in.out);
    ASSERT_TRUE(summary.is_object()) << all_in.out;
    EXPECT_EQ(summary["ok"], 2);
    EXPECT_EQ(summary["need_login"], 0);
}

TEST_F(EnsureLoginsTest, LoginCompletedDuringTheWaitExitsZero) {
    // The user scans the QR code once the command says that it waits for it.
    auto printed = std::make_shared<testing::SharedConsole>();
    scan_qr_when([printed] { return printed->text().find("未登录，请扫码") != std::string::npos; }, Json::object());
    QProcess process;
    // start is called directly because finish reads the output only after the process has ended,
    // too late to trigger the scan.
    start(process, root_args() + QStringList{"--platform", "bilibili"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    // Each round waits up to 100 ms for the end and then passes on the new output, so that the
    // scan condition sees the prompt soon after it is printed. The state check ends the loop if
    // the process stopped between two waits.
    while (!process.waitForFinished(100) && process.state() != QProcess::NotRunning &&
           std::chrono::steady_clock::now() < deadline)
        *printed << process.readAllStandardOutput().toStdString();
    // Separates a finished process from an expired deadline. The read after it collects what was
    // printed since the last round, which includes the summary.
    ASSERT_EQ(process.state(), QProcess::NotRunning) << "quillcast did not finish";
    *printed << process.readAllStandardOutput().toStdString();
    const CommandOutcome run = {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, printed->text(),
                                process.readAllStandardError().toStdString()};

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("  [bilibili] 未登录，请扫码...\n  [bilibili] 浏览器已打开，自动检测登录状态（最多3分钟）...\n"),
              std::string::npos)
        << run.out;
    // The text is matched only up to the bracket, because the waiting time after it differs from
    // run to run.
    EXPECT_NE(run.out.find("  [bilibili] 登录成功! ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n  1/1 个平台已登录\n"), std::string::npos) << run.out;
    // This run was started without --json, and the summary object is expected all the same.
    Json summary = summary_of(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_EQ(summary["need_login"], 0);
    EXPECT_EQ(summary["platforms"][0]["status"], "ok");
    EXPECT_EQ(summary["platforms"][0]["message"].get<std::string>().rfind("扫码登录成功 (", 0), 0u);
    const auto events = site_->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "qr_scanned"), events.end());
    // Once the command has ended, no browser may be left on the profile.
    EXPECT_FALSE(sites::browser_runs_on(bilibili_profile()));
    expect_no_cookie_values(run.out + run.err, "the command's output");
}

// The timeout with a single platform: only the one asked for is checked, so the total is 1 and the
// summary reads 0/1.
TEST_F(EnsureLoginsTest, LoginNeverCompletedExitsThreeWithLoginRequired) {
    site_->set_scenario(Json::object());

    CommandOutcome run = ensure_logins(root_args() + QStringList{"--platform", "bilibili", "--json"});

    EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
    EXPECT_NE(run.out.find("  [bilibili] 等待扫码中... (15/180s)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  [bilibili] 登录超时 ✗\n"), std::string::npos) << run.out;
    EXPECT_NE(lines_of(run.out).find(SUMMARY_HEAD + "  ✗  B站      login_required    等待超时 (180s)，未检测到登录\n\n"
                                                    "  0/1 个平台已登录\n\n"),
              std::string::npos)
        << run.out;
    Json summary = summary_of(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    EXPECT_EQ(summary["total"], 1);
    EXPECT_EQ(summary["need_login"], 1);
    EXPECT_EQ(summary["platforms"][0]["status"], "login_required");
}

// Covers a path that does not exist and one that exists but is a plain file. Both have to give the
// same error.
TEST_F(EnsureLoginsTest, RootThatIsNotAFolderExitsTwoBeforeAnyBrowser) {
    const fs::path file = workspace_ / "a-file";
    std::ofstream(file) << "not a folder";
    for (const fs::path& root : {workspace_ / "missing", file}) {
        CommandOutcome run = ensure_logins({"--root", QString::fromStdString(root.string())});
        EXPECT_EQ(run.exit_code, 2) << root;
        // The error goes to standard output as a JSON object, and the full comparison shows that
        // neither the banner nor any progress line came before it.
        EXPECT_EQ(run.out, "{\n  \"code\": 2,\n  \"error\": \"workspace root not found: " + root.string() +
                               "\",\n  \"status\": \"error\"\n}\n");
    }
    // No page was visited and no platforms folder was created, so the root is checked before
    // anything is opened or written.
    EXPECT_TRUE(site_->events().empty());
    EXPECT_FALSE(fs::exists(workspace_ / "platforms"));
}

TEST_F(EnsureLoginsTest, StopRequestDuringTheWaitClosesTheBrowserAndSkipsTheRest) {
    // Long enough that the wait is still on when the stop request comes.
    ScopedVariable slower("PUBLISHER_TIME_SCALE", "0.5");
    // The loop below only sleeps and handles no events, so the flag has to be set from another
    // thread and must be atomic.
    std::atomic<bool> login_page_shown{false};
    // Registered before the command starts, otherwise the first page load could be missed.
    site_->on_event("login_page_loaded", [&] { login_page_shown = true; });
    site_->set_scenario(Json::object());

    QProcess process;
    // Bilibili is checked first despite the order of the arguments. The stop request therefore
    // meets Bilibili in its wait and Douyin before its turn.
    start(process, root_args() + QStringList{"--platform", "douyin", "--platform", "bilibili", "--json"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!login_page_shown && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(login_page_shown);
    // The event only says that the page was loaded; the short pause gives the command time to get
    // into its wait for the login.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Without this check, finding no browser after the stop would prove nothing, since there might
    // never have been one.
    ASSERT_TRUE(sites::browser_runs_on(bilibili_profile()));

    ASSERT_TRUE(request_process_stop(process.processId()));
    CommandOutcome run = finish(process);

    // A stopped check counts as a missing login, so the exit code is 3, as after a timeout.
    EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
    EXPECT_FALSE(sites::browser_runs_on(bilibili_profile()));
    Json summary = summary_of(run.out);
    ASSERT_TRUE(summary.is_object()) << run.out;
    ASSERT_EQ(summary["platforms"].size(), 2u);
    EXPECT_EQ(summary["platforms"][0]["platform"], "bilibili");
    EXPECT_EQ(summary["platforms"][0]["status"], "failed");
    // Only the prefix is fixed for the check that was interrupted. The skipped platform below has
    // a fixed text, which says that no browser was opened for it.
    EXPECT_EQ(summary["platforms"][0]["error"].get<std::string>().rfind("CancelledError: ", 0), 0u);
    EXPECT_EQ(summary["platforms"][1]["platform"], "douyin");
    EXPECT_EQ(summary["platforms"][1]["error"], "CancelledError: 登录检查已被中止，未打开浏览器");
    // Both the interrupted and the skipped platform are counted, so a stop cannot make an
    // unchecked login look fine.
    EXPECT_EQ(summary["need_login"], 2);
}

}  // namespace
}  // namespace qc
