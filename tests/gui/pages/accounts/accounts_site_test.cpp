// The accounts page with the real login child (`quillcast ensure-logins`) in
// headless Chromium against the simulated Bilibili site: a login that ends
// logged in, and a login browser that closes when the user logs out of the
// platform or the page goes away.

#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <QtTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "browser_processes.h"
#include "core/json_files.h"
#include "gui/pages/accounts/account_card.h"
#include "gui/pages/accounts/accounts_page.h"
#include "gui/pages/accounts/login_process.h"
#include "modal_catcher.h"
#include "site_server.h"
#include "test_workspace.h"

using namespace qc::gui;
using qc::Json;
using qc::PublishPlatform;

namespace fs = std::filesystem;

namespace {

constexpr const char* SIM_UPLOAD_URL = "http://member.bilibili.com/platform/upload/video/frame";

fs::path profile_dir(const TestWorkspace& workspace) {
    return workspace.root() / "platforms" / "bilibili" / "profiles" / "pagedriver";
}

// Cookie names (never values) the browser stored for bilibili.com.
QStringList stored_cookie_names(const fs::path& profile) {
    QStringList names;
    // Chromium keeps the cookie database in one place or the other depending on its version, so
    // both are tried and an absent one is skipped.
    for (const fs::path& database : {profile / "Default" / "Cookies", profile / "Default" / "Network" / "Cookies"}) {
        if (!fs::exists(database)) continue;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
            // The URI option is what makes SQLite read "?immutable=1" as a setting and not as part
            // of the file name. Immutable means no locks and no watch for changes, so this should
            // run only after the browser has closed.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
            db.setDatabaseName(QUrl::fromLocalFile(QString::fromStdString(database.string())).toString() +
                               QStringLiteral("?immutable=1"));
            // A database that cannot be opened adds no names, so the caller's check for a cookie
            // fails. The pattern matches .bilibili.com as well as its subdomains.
            if (db.open()) {
                QSqlQuery query(QStringLiteral("SELECT name FROM cookies WHERE host_key LIKE '%bilibili.com'"), db);
                while (query.next()) names << query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }
    return names;
}

// The workspace, the simulated site and the environment the login child inherits.
struct SiteSetup {
    TestWorkspace workspace;
    std::unique_ptr<sites::SiteServer> site;

    // Everything the child reads must be in place before a login starts: the config that sends
    // Bilibili uploads to the simulated address, and the browser arguments, which can be asked for
    // only once the site exists. Members are destroyed in reverse order, so the site goes before
    // the workspace.
    SiteSetup() {
        fs::create_directories(workspace.root() / "config");
        const Json config = {{"platform_upload_urls", {{"bilibili", SIM_UPLOAD_URL}}}};
        qc::write_file_atomic(workspace.root() / "config" / "config.json", qc::stored_json_text(config));
        site = std::make_unique<sites::SiteServer>(sites::site_folder("bilibili"));
        qputenv("PUBLISHER_BROWSER_ARGS", QByteArray::fromStdString(site->browser_args()));
    }
};

std::unique_ptr<AccountsPage> settled_page() {
    // Waits for the Bilibili card alone, the one platform these tests use.
    auto page = std::make_unique<AccountsPage>();
    QTest::qWait(1100);
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(!page->cards.at(PublishPlatform::BILIBILI)->status_label->text().contains(
                                     QStringLiteral("检查中")),
                                 10000);
    }();
    return page;
}

}  // namespace

class AccountsSiteTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test; each login below starts the real program instead of a fake
    // one.
    void initTestCase() {
        sites::set_browser_test_defaults();
        LoginProcess::set_program(QStringLiteral(QUILLCAST_EXECUTABLE));
    }

    void login_child_logs_in_and_the_card_ends_logged_in() {
        SiteSetup setup;
        // The site plays the scan of the QR code by itself after 1500 ms, so the login finishes
        // without a user.
        setup.site->set_scenario({{"qr_scan_after_ms", 1500}});
        auto page = settled_page();
        AccountCard* card = page->cards.at(PublishPlatform::BILIBILI);
        QCOMPARE(card->status_label->text(), QStringLiteral("✗ 未登录（无Profile）"));

        card->_do_login();
        QCOMPARE(card->status_label->text(), QStringLiteral("登录浏览器已打开，完成后自动检测..."));
        // The child ends by itself once the login is done, and the card then checks the profile
        // again; that is why the label gets its own wait below.
        QTRY_VERIFY_WITH_TIMEOUT(card->running_logins().empty(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(card->status_label->text().startsWith(QStringLiteral("✓ 已登录")), 15000);
        QCOMPARE(card->login_btn->text(), QStringLiteral("重新登录"));

        // The scan event shows that the login went through the site. The browser must be gone
        // before the cookie database is read, because it is opened as immutable.
        const auto events = setup.site->events();
        QVERIFY(std::find(events.begin(), events.end(), "qr_scanned") != events.end());
        QVERIFY(!sites::browser_runs_on(profile_dir(setup.workspace)));
        QVERIFY2(stored_cookie_names(profile_dir(setup.workspace)).contains(QStringLiteral("SESSDATA")),
                 "the login cookies are kept in the profile");
    }

    void logout_during_the_login_closes_its_browser_then_clears_the_login() {
        std::atomic<bool> login_page_shown{false};  // outlives the site that sets it
        SiteSetup setup;
        // A slow clock keeps the login wait on while the user logs out.
        qputenv("PUBLISHER_TIME_SCALE", "0.5");
        // Registered before the login starts so that the event cannot be missed. The flag is
        // atomic because the site may report from another thread.
        setup.site->on_event("login_page_loaded", [&] { login_page_shown = true; });
        // Without qr_scan_after_ms no scan is set up, so the login keeps waiting until the logout.
        setup.site->set_scenario(Json::object());
        auto page = settled_page();
        AccountCard* card = page->cards.at(PublishPlatform::BILIBILI);

        card->_do_login();
        QTRY_VERIFY_WITH_TIMEOUT(login_page_shown.load(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(sites::browser_runs_on(profile_dir(setup.workspace)), 10000);
        const auto child = card->running_logins();
        QCOMPARE(child.size(), size_t(1));

        ModalCatcher yes(QMessageBox::Yes);
        card->_do_logout();
        // Logout returns while the browser is still closing and shows this text in between; the
        // login files are deleted after that.
        QCOMPARE(card->status_label->text(), QStringLiteral("正在关闭登录浏览器..."));
        QTRY_COMPARE_WITH_TIMEOUT(card->status_label->text(), QStringLiteral("✗ 已退出登录"), 30000);
        // A child has its own copy of the environment from its start, so this reaches only logins
        // started later.
        qputenv("PUBLISHER_TIME_SCALE", "0.02");
        // Checked without polling: "logged out" may appear only when child, browser and cookies
        // are gone. Preferences must remain, since logout removes login files and not the whole
        // profile.
        QVERIFY(!child[0].running());
        QVERIFY(!sites::browser_runs_on(profile_dir(setup.workspace)));
        QVERIFY(!fs::exists(profile_dir(setup.workspace) / "Default" / "Cookies"));
        QVERIFY(fs::exists(profile_dir(setup.workspace) / "Default" / "Preferences"));
    }

    void closing_the_page_ends_a_waiting_login_and_its_browser() {
        std::atomic<bool> login_page_shown{false};  // outlives the site that sets it
        SiteSetup setup;
        qputenv("PUBLISHER_TIME_SCALE", "0.5");
        setup.site->on_event("login_page_loaded", [&] { login_page_shown = true; });
        setup.site->set_scenario(Json::object());
        auto page = settled_page();
        page->cards.at(PublishPlatform::BILIBILI)->_do_login();
        QTRY_VERIFY_WITH_TIMEOUT(login_page_shown.load(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(sites::browser_runs_on(profile_dir(setup.workspace)), 10000);
        // Copied while the card exists; the reset below destroys the card, and the child is then
        // watched through this copy.
        const auto child = page->cards.at(PublishPlatform::BILIBILI)->running_logins();
        QCOMPARE(child.size(), size_t(1));

        page.reset();
        qputenv("PUBLISHER_TIME_SCALE", "0.02");
        // Polled because destroying the page does not wait for the child. The browser is checked
        // separately, since it is a process of its own and could outlive the child.
        QTRY_VERIFY_WITH_TIMEOUT(!child[0].running(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!sites::browser_runs_on(profile_dir(setup.workspace)), 10000);
    }
};

QTEST_MAIN(AccountsSiteTest)
#include "accounts_site_test.moc"
