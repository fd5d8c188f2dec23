// The accounts page without a browser: login estimates from prepared profile
// folders, user names, logout, the bulk actions, and the login child process
// (played by fake_login_child) being started and stopped.

#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>
#include <QtTest>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "gui/pages/accounts/account_card.h"
#include "gui/pages/accounts/accounts_page.h"
#include "gui/pages/accounts/login_process.h"
#include "gui/pages/accounts/login_worker.h"
#include "core/local_paths.h"
#include "gui/main_window.h"
#include "gui/theme.h"
#include "publishing/account_registry.h"
#include "publishing/login_estimate.h"
#include "modal_catcher.h"
#include "test_workspace.h"

using namespace qc::gui;
using qc::PublishPlatform;
using qc::LoginEstimate;
using qc::estimate_login;
using qc::find_user_name;
using qc::user_name_in_log_text;

namespace fs = std::filesystem;

namespace {

// The moment the estimates in the table are made at.
const QDateTime NOW = QDateTime(QDate(2026, 3, 14), QTime(9, 15), Qt::UTC);

// The default account of a platform keeps its profile here, for example platforms/douyin/profiles.
// Named accounts live in platforms/<platform>/accounts/<name> instead.
fs::path profiles(const TestWorkspace& workspace, const char* platform) {
    return workspace.root() / "platforms" / platform / "profiles";
}

// One byte is enough for most tests, because the login estimate goes by which files exist and how
// old they are. Parent folders are created first, since ofstream does not create them. The
// temporary stream closes at the end of the statement, so the bytes are on disk when the function
// returns.
void write_file(const fs::path& path, const std::string& bytes = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file last written `hours` before `now`.
void write_aged_file(const fs::path& path, double hours, const QDateTime& now = QDateTime::currentDateTimeUtc()) {
    // The file must be written before its time is set, because writing sets the time to the
    // present again.
    write_file(path);
    // Fractions of an hour survive because the sum is done in milliseconds: 5.9 hours become
    // 21,240,000 ms. The file system clock may count from another epoch than the system clock, so
    // the next step converts the time point.
    const auto written = std::chrono::system_clock::time_point(std::chrono::milliseconds(now.toMSecsSinceEpoch())) -
                         std::chrono::milliseconds(static_cast<long long>(hours * 3600000.0));
    fs::last_write_time(path, std::chrono::file_clock::from_sys(written));
}

// Looks at the default cards in page.cards and not at named_cards, so a test with a named account
// has to wait for that card itself.
bool is_checking(const AccountsPage& page) {
    for (const auto& [platform, card] : page.cards)
        if (card->status_label->text().contains(QStringLiteral("检查中"))) return true;
    return false;
}

// A page whose first check (one second after it is built) has finished.
std::unique_ptr<AccountsPage> settled_page() {
    // The wait runs the event loop past the one second delay of the first check. QTRY_VERIFY
    // leaves its function with a bare return when it fails, which does not compile in a function
    // that returns a pointer, hence the lambda. After a timeout the test is marked as failed, but
    // the page is still returned.
    auto page = std::make_unique<AccountsPage>();
    QTest::qWait(1100);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!is_checking(*page), 10000); }();
    return page;
}

// Reads the card of the default account; at() throws if the page has no card for the platform.
QString status_of(const AccountsPage& page, PublishPlatform platform) {
    return page.cards.at(platform)->status_label->text();
}

fs::path fake_child() { return fs::path(QUILLCAST_FAKE_LOGIN_CHILD); }

// The fake child leaves its marks here, for example fake-logins/bilibili.started once it runs and
// bilibili.stopped once it has been asked to end. Tests read these files because they remain when
// the page and its cards are gone.
fs::path fake_mark(const TestWorkspace& workspace, const char* platform, const char* what) {
    return workspace.root() / "fake-logins" / (std::string(platform) + "." + what);
}

// Binary mode keeps line ends as they were written, so whole files can be compared. A file that
// cannot be opened gives an empty string.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A Chromium-style cookie table with the given rows (host_key, name, value).
void write_cookie_db(const fs::path& path, const std::vector<std::array<const char*, 3>>& rows) {
    fs::create_directories(path.parent_path());
    {
        // The inner block destroys the query and the database handle before removeDatabase() runs;
        // Qt warns about a connection that is still in use and leaves its queries unusable.
        // Removing it frees the name "fixture" for another call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(QString::fromStdString(path.string()));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE cookies (host_key TEXT, name TEXT, value TEXT, encrypted_value BLOB)")));
        for (const auto& row : rows) {
            query.prepare(QStringLiteral("INSERT INTO cookies (host_key, name, value) VALUES (?, ?, ?)"));
            query.addBindValue(QString::fromUtf8(row[0]));
            query.addBindValue(QString::fromUtf8(row[1]));
            query.addBindValue(QString::fromUtf8(row[2]));
            QVERIFY(query.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

}  // namespace

// QtTest runs the private slots in the order they are declared, which is what lets the last one
// change the application's theme without touching the others. Each test that builds a page makes
// its TestWorkspace first, so the page is destroyed before the folders it works on.
class AccountsPageTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so a test that sets another program, as
    // child_that_cannot_start_shows_the_failure() does, has no effect on the next one.
    void init() { LoginProcess::set_program(QString::fromStdString(fake_child().string())); }
    void cleanup() { LoginProcess::set_program({}); }

    // The layout column is either a keyword for a folder shape or the age in hours of the newest
    // file. Ages are cut down to whole units: 5.9 hours read as 5, and 200 hours (8.33 days) as 8
    // days. The limit is inclusive, so 168 hours, exactly 7 days, still counts as logged in.
    // Subfolders without a file count as a login too, but give no age to show.
    void estimate_from_profile_folder_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("logged_in");
        QTest::addColumn<QString>("info");
        QTest::newRow("no folder") << "none" << false << "未登录（无Profile）";
        QTest::newRow("empty folder") << "empty" << false << "未登录";
        QTest::newRow("only empty subfolders") << "subfolders" << true << "已登录";
        QTest::newRow("written just now") << "0.5" << true << "已登录（刚刚活跃）";
        QTest::newRow("5 hours") << "5.9" << true << "已登录（5小时前活跃）";
        QTest::newRow("30 hours") << "30" << true << "已登录（昨天活跃）";
        QTest::newRow("exactly 7 days") << "168" << true << "已登录（7天前活跃）";
        QTest::newRow("200 hours") << "200" << false << "可能已过期（8天前登录）";
    }
    void estimate_from_profile_folder() {
        QFETCH(QString, layout);
        QFETCH(bool, logged_in);
        QFETCH(QString, info);
        TestWorkspace workspace;
        const fs::path folder = profiles(workspace, "douyin");
        if (layout == QLatin1String("empty")) {
            fs::create_directories(folder);
        } else if (layout == QLatin1String("subfolders")) {
            fs::create_directories(folder / "pagedriver" / "Default" / "Cache");
        } else if (layout != QLatin1String("none")) {
            // The newest file decides; an older one deeper down does not.
            write_aged_file(folder / "pagedriver" / "Default" / "Preferences", layout.toDouble(), NOW);
            // With 500 hours added, this file would turn the 0.5 hour row into an expired login if
            // it were the one that counted.
            write_aged_file(folder / "pagedriver" / "Default" / "Network" / "old", layout.toDouble() + 500, NOW);
        }
        // The same NOW is used for the file times and for the estimate, so the rows on a limit do
        // not depend on how long the test takes.
        const LoginEstimate estimate = estimate_login(folder, PublishPlatform::DOUYIN, NOW);
        QCOMPARE(estimate.logged_in, logged_in);
        QCOMPARE(estimate.info, info);
        QCOMPARE(estimate.user_name, QString());
    }

    void cards_show_states_from_profile_folders() {
        TestWorkspace workspace;
        // Ages here count back from the real clock, because the page makes its estimates at the
        // present time. The five platforms get five different states; Douyin has no folder at all.
        write_aged_file(profiles(workspace, "bilibili") / "pagedriver" / "Default" / "Cookies", 0.1);
        write_aged_file(profiles(workspace, "kuaishou") / "pagedriver" / "Default" / "Cookies", 200);
        fs::create_directories(profiles(workspace, "xiaohongshu"));
        fs::create_directories(profiles(workspace, "wechat_channels") / "pagedriver");

        // No event loop runs between this line and the qWait() below, so the loop over the cards
        // sees them before their first check.
        AccountsPage page;
        QCOMPARE(page.cards.size(), size_t(5));
        for (const auto& [platform, card] : page.cards) {
            QCOMPARE(card->objectName(), QStringLiteral("accountCard"));
            QCOMPARE(card->status_label->text(), QStringLiteral("检查中..."));
            QVERIFY(card->status_label->styleSheet().contains(QStringLiteral("#585b70")));
            QCOMPARE(card->login_btn->text(), QStringLiteral("登录"));
            // The page is not shown in this test, so isVisible() would be false for every button.
            // isHidden() tells whether the button itself was hidden.
            QVERIFY(card->logout_btn->isHidden());
            QCOMPARE(card->name_label->text(), QString::fromStdString(qc::display_name(platform)));
        }
        QCOMPARE(page.status_hint->text(), QStringLiteral("首次使用请先登录各平台账号，登录状态会自动保持"));

        QTest::qWait(1100);
        QTRY_VERIFY_WITH_TIMEOUT(!is_checking(page), 10000);
        // Bilibili and the WeChat channels card are the two logins counted in the hint "2/5"
        // further down; the expired Kuaishou login is not counted.
        QCOMPARE(status_of(page, PublishPlatform::BILIBILI), QStringLiteral("✓ 已登录（刚刚活跃）"));
        QCOMPARE(status_of(page, PublishPlatform::DOUYIN), QStringLiteral("✗ 未登录（无Profile）"));
        QCOMPARE(status_of(page, PublishPlatform::KUAISHOU), QStringLiteral("✗ 可能已过期（8天前登录）"));
        QCOMPARE(status_of(page, PublishPlatform::XIAOHONGSHU), QStringLiteral("✗ 未登录"));
        QCOMPARE(status_of(page, PublishPlatform::WECHAT_CHANNELS), QStringLiteral("✓ 已登录"));

        AccountCard* bilibili = page.cards.at(PublishPlatform::BILIBILI);
        QVERIFY(bilibili->status_label->styleSheet().contains(QStringLiteral("#a6e3a1")));
        QCOMPARE(bilibili->login_btn->text(), QStringLiteral("重新登录"));
        QVERIFY(!bilibili->logout_btn->isHidden());
        AccountCard* kuaishou = page.cards.at(PublishPlatform::KUAISHOU);
        QVERIFY(kuaishou->status_label->styleSheet().contains(QStringLiteral("#f38ba8")));
        QCOMPARE(kuaishou->login_btn->text(), QStringLiteral("登录"));
        QVERIFY(kuaishou->logout_btn->isHidden());

        // The hint appears three seconds after the check of all.
        QTRY_COMPARE_WITH_TIMEOUT(page.status_hint->text(),
                                  QStringLiteral("已登录 2/5 个平台，未登录平台发布时会自动打开登录页"), 5000);
        QVERIFY(page.status_hint->styleSheet().contains(QStringLiteral("#f9e2af")));

        // Gives the three remaining platforms a file that is two hours old. For Kuaishou this
        // replaces the 200 hour old Cookies file, so the same card goes from expired to logged in
        // after refresh().
        for (const char* platform : {"douyin", "kuaishou", "xiaohongshu"})
            write_aged_file(profiles(workspace, platform) / "pagedriver" / "Default" / "Cookies", 2);
        page.refresh();
        QTRY_COMPARE_WITH_TIMEOUT(page.status_hint->text(), QStringLiteral("全部 5 个平台已登录，可以正常发布"), 6000);
        QVERIFY(page.status_hint->styleSheet().contains(QStringLiteral("#a6e3a1")));
        QCOMPARE(status_of(page, PublishPlatform::KUAISHOU), QStringLiteral("✓ 已登录（2小时前活跃）"));
    }

    void user_name_from_local_storage_then_cookie_database() {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
            QSKIP("this Qt has no SQLite driver (the Windows build): browser cookie databases cannot be read");
        TestWorkspace workspace;
        // Bilibili: the first word's value is too long (30 characters), so
        // the second word gives the name.
        const std::string long_name(30, 'a');
        // The explicit length of 32 (3 leading bytes, 27 for the address, 2 trailing) keeps the
        // zero byte, at which a plain C string would end. The closing \xff\xfe is not valid UTF-8,
        // so the search has to cope with binary data around the text. The tab inside the nickname
        // is dropped from the result.
        write_file(profiles(workspace, "bilibili") / "pagedriver" / "Default" / "Local Storage" / "leveldb" / "000003.log",
                   std::string("\x01\x02_https://member.bilibili.com\x00\x01", 32) + "{\"username\":\"" + long_name +
                       "\",\"nickname\":\"小明\t同学\",\"uname\":\"x\"}\xff\xfe");
        // Kuaishou reads no local storage; its cookie database names the user,
        // and a credential cookie is never shown even when its name mentions a user.
        write_file(profiles(workspace, "kuaishou") / "pagedriver" / "Default" / "Local Storage" / "leveldb" / "000003.log",
                   "{\"nickname\":\"not-read\"}");
        // Just the last row may give the name. The first is a credential although its name
        // contains "user", the second belongs to another site, and the third holds the text
        // "null". The last one also shows that a subdomain and the spelling nickName are accepted.
        write_cookie_db(profiles(workspace, "kuaishou") / "pagedriver" / "Default" / "Cookies",
                        {{".kuaishou.com", "user_session", "secret-session-value"},
                         {".bilibili.com", "nickname", "other-site"},
                         {".kuaishou.com", "userName", "null"},
                         {"www.kuaishou.com", "nickName", "快手小王"}});

        QCOMPARE(find_user_name(profiles(workspace, "bilibili"), PublishPlatform::BILIBILI), QStringLiteral("小明同学"));
        QCOMPARE(find_user_name(profiles(workspace, "kuaishou"), PublishPlatform::KUAISHOU), QStringLiteral("快手小王"));
        // A profile folder that does not exist gives an empty name.
        QCOMPARE(find_user_name(profiles(workspace, "douyin"), PublishPlatform::DOUYIN), QString());

        auto page = settled_page();
        AccountCard* bilibili = page->cards.at(PublishPlatform::BILIBILI);
        // With a known name the estimate moves into brackets behind it, and the name replaces the
        // platform's name in the card's title.
        QCOMPARE(bilibili->status_label->text(), QStringLiteral("✓ 小明同学（已登录（刚刚活跃））"));
        QCOMPARE(bilibili->name_label->text(), QStringLiteral("小明同学"));
        QVERIFY(bilibili->name_label->styleSheet().contains(QStringLiteral("#a6e3a1")));
        QVERIFY(!page->cards.at(PublishPlatform::KUAISHOU)->status_label->text().contains(QStringLiteral("secret")));
    }

    void user_name_search_in_log_text() {
        const QStringList words = {QStringLiteral("username"), QStringLiteral("nickname")};
        // A control byte between the word and the opening quote does no harm. The value ends at
        // the escaped quote, and the backslash before it is not part of the name.
        QCOMPARE(user_name_in_log_text(QStringLiteral("..username\x01\"Ann\\\"a\"..."), words), QStringLiteral("Ann"));
        // An empty string after nickname is no name, and username has no quoted string after it,
        // so neither word gives a result.
        QCOMPARE(user_name_in_log_text(QStringLiteral("nickname:\"\" username"), words), QString());
        // A quoted key: the value after it, not the ":" between the quotes.
        QCOMPARE(user_name_in_log_text(QStringLiteral("{\"username\":\"Bob\"}"), words), QStringLiteral("Bob"));
        // The string must start within 100 characters of the word.
        QCOMPARE(user_name_in_log_text(QStringLiteral("username") + QString(100, QLatin1Char(' ')) + QStringLiteral("\"far\""),
                                       words),
                 QString());
    }

    void logout_deletes_only_login_files() {
        TestWorkspace workspace;
        const fs::path base = profiles(workspace, "douyin") / "pagedriver";
        // These six must go on logout, including the copies in Default/Network, the session files
        // and the token next to Default. The three in other_files must stay.
        const std::vector<fs::path> login_files = {base / "Default" / "Cookies", base / "Default" / "Cookies-journal",
                                                   base / "Default" / "Login Data", base / "Default" / "Sessions" / "Session_13",
                                                   base / "Default" / "Network" / "Cookies", base / "auth_token.json"};
        const std::vector<fs::path> other_files = {base / "Default" / "Preferences",
                                                   base / "Default" / "Local Storage" / "leveldb" / "000003.log",
                                                   base / "Local State"};
        for (const auto& file : login_files) write_file(file);
        for (const auto& file : other_files) write_file(file);
        auto page = settled_page();
        AccountCard* card = page->cards.at(PublishPlatform::DOUYIN);

        {
            // This block ends the "No" answer before the "Yes" catcher is made. Declining must
            // leave each login file in place, which the loop after the block checks.
            ModalCatcher no(QMessageBox::No);
            card->_do_logout();
            QCOMPARE(no.boxes.size(), size_t(1));
            QCOMPARE(no.boxes[0].title, QStringLiteral("确认退出登录"));
            QCOMPARE(no.boxes[0].text,
                     QStringLiteral("确定要退出 抖音 的登录吗？\n\n退出后需要重新扫码登录才能继续发布到该平台。"));
        }
        for (const auto& file : login_files) QVERIFY2(fs::exists(file), file.string().c_str());

        ModalCatcher yes(QMessageBox::Yes);
        // No login child is running, so the logout is complete when the call returns and the
        // results are checked without waiting. With a running child it finishes later, as
        // logout_stops_the_running_login_child_first() shows.
        card->_do_logout();
        for (const auto& file : login_files) QVERIFY2(!fs::exists(file), file.string().c_str());
        for (const auto& file : other_files) QVERIFY2(fs::exists(file), file.string().c_str());
        QCOMPARE(card->status_label->text(), QStringLiteral("✗ 已退出登录"));
        QVERIFY(card->status_label->styleSheet().contains(QStringLiteral("#f9e2af")));
        QVERIFY(card->logout_btn->isHidden());
    }

    void named_account_has_its_own_card_and_login() {
        TestWorkspace workspace;
        // The account is registered before the page is built, so that the page creates a card for
        // it from the start.
        qc::add_account(workspace.root(), PublishPlatform::BILIBILI, "剪辑号");
        const fs::path named = workspace.root() / "platforms" / "bilibili" / "accounts" / qc::path_from_text("剪辑号");
        write_file(named / "pagedriver" / "Default" / "Cookies");
        // The name on the card comes from this file next to the profile folder; the Cookies file
        // above holds a single byte and has no name to offer.
        write_file(named / "pagedriver.account.json",
                   R"({"checked_at": "2026-03-14T01:15:02+00:00", "user_name": "小号"})");
        qputenv("PUBLISHER_BROWSER_HEADLESS", "1");
        auto page = settled_page();
        QCOMPARE(page->named_cards.size(), size_t(1));
        AccountCard* card = page->named_cards[0];
        QCOMPARE(card->account, std::string("剪辑号"));
        // Polled again because settled_page() waits for the default cards and not for named ones.
        QTRY_COMPARE_WITH_TIMEOUT(card->status_label->text(), QStringLiteral("✓ 小号（已登录（刚刚活跃））"), 10000);
        QCOMPARE(card->name_label->text(), QStringLiteral("小号"));
        // Another account's login is not the default account's.
        QCOMPARE(status_of(*page, PublishPlatform::BILIBILI), QStringLiteral("✗ 未登录（无Profile）"));
        QVERIFY(card->remove_btn != nullptr);
        QVERIFY(page->cards.at(PublishPlatform::BILIBILI)->remove_btn == nullptr);

        card->_do_login();
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(fake_mark(workspace, "bilibili", "started")), 10000);
        // The line break directly after the account name shows that it is the last argument and
        // was passed on whole, non-ASCII characters included.
        QVERIFY(read_text(fake_mark(workspace, "bilibili", "started"))
                    .find("--platform bilibili --account 剪辑号\n") != std::string::npos);
        // Destroys the cards as well, so card must not be used from here on. The child's end is
        // read from its mark on disk.
        page.reset();
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(fake_mark(workspace, "bilibili", "stopped")), 10000);
        qunsetenv("PUBLISHER_BROWSER_HEADLESS");
    }

    void accounts_are_added_and_removed_on_the_page() {
        TestWorkspace workspace;
        auto page = settled_page();
        {
            ModalCatcher catcher;
            // The space makes the name invalid: the call returns false, shows one box that quotes
            // the name, and adds no card.
            QVERIFY(!page->add_named_account(PublishPlatform::DOUYIN, "两 个"));
            QCOMPARE(catcher.boxes.size(), size_t(1));
            QCOMPARE(catcher.boxes[0].title, QStringLiteral("无法添加账号"));
            QVERIFY(catcher.boxes[0].text.contains(QStringLiteral("两 个")));
        }
        QVERIFY(page->named_cards.empty());
        QVERIFY(page->add_named_account(PublishPlatform::DOUYIN, "main"));
        QCOMPARE(page->named_cards.size(), size_t(1));
        // No user name is known yet, so the title joins the platform's name and the account's
        // name.
        QCOMPARE(page->named_cards[0]->name_label->text(), QStringLiteral("抖音 · main"));
        const fs::path folder = workspace.root() / "platforms" / "douyin" / "accounts" / "main";
        QVERIFY(fs::is_directory(folder));
        // The new card is checked without a call to refresh(). Its folder exists but is empty, so
        // the text is the one without "无Profile".
        QTRY_COMPARE(page->named_cards[0]->status_label->text(), QStringLiteral("✗ 未登录"));
        write_file(folder / "pagedriver" / "Default" / "Cookies");

        AccountCard* card = page->named_cards[0];
        {
            ModalCatcher no(QMessageBox::No);
            // Answering "No" keeps the folder and its login; the same card is used again for the
            // "Yes" below.
            card->_do_remove();
            QCOMPARE(no.boxes.size(), size_t(1));
            QCOMPARE(no.boxes[0].title, QStringLiteral("确认删除账号"));
        }
        QVERIFY(fs::exists(folder / "pagedriver" / "Default" / "Cookies"));
        ModalCatcher yes(QMessageBox::Yes);
        card->_do_remove();
        // Polled because the card may go away only after _do_remove() has returned to the event
        // loop. The card pointer is not used after this. The folder and the registry entry must be
        // gone as well, or the account would come back with the next page.
        QTRY_VERIFY(page->named_cards.empty());
        QVERIFY(!fs::exists(folder));
        QVERIFY(qc::registered_accounts(workspace.root(), PublishPlatform::DOUYIN).empty());
    }

    void logout_without_login_files_empties_the_profile_folder() {
        TestWorkspace workspace;
        // Preferences is not a login file, so logout finds nothing to pick out and clears the
        // whole profile instead. The profiles folder itself stays. When login files are found,
        // Preferences survives, as logout_deletes_only_login_files() checks.
        write_file(profiles(workspace, "xiaohongshu") / "pagedriver" / "Default" / "Preferences");
        auto page = settled_page();
        ModalCatcher yes(QMessageBox::Yes);

        page->cards.at(PublishPlatform::XIAOHONGSHU)->_do_logout();
        QVERIFY(fs::is_directory(profiles(workspace, "xiaohongshu")));
        QVERIFY(fs::is_empty(profiles(workspace, "xiaohongshu")));
        QCOMPARE(status_of(*page, PublishPlatform::XIAOHONGSHU), QStringLiteral("✗ 已退出登录"));

        // Kuaishou has no profile folder. Logout must not create one, and the card says "not
        // logged in" rather than "logged out".
        page->cards.at(PublishPlatform::KUAISHOU)->_do_logout();
        QVERIFY(!fs::exists(profiles(workspace, "kuaishou")));
        QCOMPARE(status_of(*page, PublishPlatform::KUAISHOU), QStringLiteral("✗ 未登录"));
    }

    void login_all_with_every_platform_logged_in_opens_nothing() {
        TestWorkspace workspace;
        for (const char* platform : {"bilibili", "douyin", "kuaishou", "xiaohongshu", "wechat_channels"})
            write_file(profiles(workspace, platform) / "pagedriver" / "Default" / "Cookies");
        auto page = settled_page();
        ModalCatcher catcher;
        page->_login_all();
        QCOMPARE(catcher.boxes.size(), size_t(1));
        QCOMPARE(catcher.boxes[0].title, QStringLiteral("全部已登录"));
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("所有平台均已登录，无需重新登录。"));
        // Gives a child that was started by mistake time to leave its mark; without the wait the
        // check below could pass too early.
        QTest::qWait(300);
        QVERIFY(!fs::exists(workspace.root() / "fake-logins"));
    }

    void login_all_starts_a_child_per_logged_out_platform_and_stops_them_with_the_page() {
        TestWorkspace workspace;
        write_file(profiles(workspace, "bilibili") / "pagedriver" / "Default" / "Cookies");
        // 300 hours are 12.5 days, past the 7 day limit, so Kuaishou counts as logged out although
        // it has a Cookies file.
        write_aged_file(profiles(workspace, "kuaishou") / "pagedriver" / "Default" / "Cookies", 300);
        write_file(profiles(workspace, "wechat_channels") / "pagedriver" / "Default" / "Cookies");
        qputenv("PUBLISHER_BROWSER_HEADLESS", "1");
        auto page = settled_page();
        // A check that has not finished yet: named in the box, not opened.
        page->cards.at(PublishPlatform::WECHAT_CHANNELS)->status_label->setText(QStringLiteral("检查中..."));

        ModalCatcher catcher;
        page->_login_all();
        QCOMPARE(catcher.boxes.size(), size_t(1));
        QCOMPARE(catcher.boxes[0].title, QStringLiteral("逐个登录"));
        // Four platforms are named but three are opened: 视频号 is listed because its label was set
        // back to "checking" above. Bilibili is logged in and not named.
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("将打开以下平台的登录页面：\n\n  抖音, 快手, 小红书, 视频号\n\n"
                                                       "请在浏览器中完成登录后，系统会自动检测登录状态。"));
        for (const char* platform : {"douyin", "kuaishou", "xiaohongshu"})
            QTRY_VERIFY_WITH_TIMEOUT(fs::exists(fake_mark(workspace, platform, "started")), 10000);
        QCOMPARE(status_of(*page, PublishPlatform::DOUYIN), QStringLiteral("登录浏览器已打开，完成后自动检测..."));
        // The mark holds the child's arguments and environment, compared as a whole. A default
        // account is started without --account. The workspace root stands for both places of %1,
        // so the child works on the same folders as the page.
        const std::string started = read_text(fake_mark(workspace, "kuaishou", "started"));
        QCOMPARE(QString::fromStdString(started),
                 QStringLiteral("args=ensure-logins --root %1 --platform kuaishou\nPUBLISHER_LOCAL_HOME=%1\n"
                                "PUBLISHER_BROWSER_HEADLESS=1\n")
                     .arg(QString::fromStdString(workspace.root().string())));
        // The three expected children have started by now; the extra time would let a wrong fourth
        // or fifth one show itself.
        QTest::qWait(300);
        QVERIFY(!fs::exists(fake_mark(workspace, "bilibili", "started")));
        QVERIFY(!fs::exists(fake_mark(workspace, "wechat_channels", "started")));
        QCOMPARE(page->cards.at(PublishPlatform::DOUYIN)->running_logins().size(), size_t(1));

        // Closing the page asks every running login child to stop; it does not wait.
        page.reset();
        for (const char* platform : {"douyin", "kuaishou", "xiaohongshu"})
            QTRY_VERIFY_WITH_TIMEOUT(fs::exists(fake_mark(workspace, platform, "stopped")), 10000);
        qunsetenv("PUBLISHER_BROWSER_HEADLESS");
    }

    void logout_stops_the_running_login_child_first() {
        TestWorkspace workspace;
        auto page = settled_page();
        AccountCard* card = page->cards.at(PublishPlatform::BILIBILI);
        card->_do_login();
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(fake_mark(workspace, "bilibili", "started")), 10000);
        // Written while the child runs, so that the logout has a login to delete. It must stop the
        // child first, because a running login could write its files again.
        write_file(profiles(workspace, "bilibili") / "pagedriver" / "Default" / "Cookies");
        // Taken before the logout, so that the child can still be asked whether it runs after the
        // card is done with it.
        const auto child = card->running_logins();
        QCOMPARE(child.size(), size_t(1));

        ModalCatcher yes(QMessageBox::Yes);
        card->_do_logout();
        QTRY_COMPARE_WITH_TIMEOUT(card->status_label->text(), QStringLiteral("✗ 已退出登录"), 10000);
        // Checked without polling: once the label says "logged out", the child must already have
        // stopped.
        QVERIFY(fs::exists(fake_mark(workspace, "bilibili", "stopped")));
        QVERIFY(!child[0].running());
        QVERIFY(!fs::exists(profiles(workspace, "bilibili") / "pagedriver" / "Default" / "Cookies"));
    }

    void login_ends_with_a_check_when_the_child_has_ended() {
        TestWorkspace workspace;
        auto page = settled_page();
        AccountCard* card = page->cards.at(PublishPlatform::DOUYIN);
        card->_do_login();
        QTRY_VERIFY_WITH_TIMEOUT(fs::exists(fake_mark(workspace, "douyin", "started")), 10000);
        write_file(profiles(workspace, "douyin") / "pagedriver" / "Default" / "Cookies");
        // Stops the child directly and not through the card, so the card has to notice the end by
        // itself. The 12 seconds below leave room for two ticks and the check.
        card->running_logins().at(0).request_stop();
        // The next tick (every 5 s) sees the child gone and checks once more.
        QTRY_COMPARE_WITH_TIMEOUT(card->status_label->text(), QStringLiteral("✓ 已登录（刚刚活跃）"), 12000);
        QVERIFY(card->running_logins().empty());
    }

    void child_that_cannot_start_shows_the_failure() {
        TestWorkspace workspace;
        // Replaces the program set by init() with a path in the new workspace, where no such file
        // exists.
        LoginProcess::set_program(QString::fromStdString((workspace.root() / "no-such-program").string()));
        auto page = settled_page();
        AccountCard* card = page->cards.at(PublishPlatform::KUAISHOU);
        card->_do_login();
        // Read right after the call, so the failure must be reported before _do_login() returns.
        // The size check below requires a reason after the prefix.
        QVERIFY2(card->status_label->text().startsWith(QStringLiteral("✗ 启动失败: ")),
                 qPrintable(card->status_label->text()));
        QVERIFY(card->status_label->text().size() > QStringLiteral("✗ 启动失败: ").size());
    }

    void no_check_thread_outlives_the_page() {
        TestWorkspace workspace;
        // Large folders keep the checks busy while the page goes away.
        for (const char* platform : {"bilibili", "douyin", "kuaishou", "xiaohongshu", "wechat_channels"})
            for (int i = 0; i < 400; ++i)
                write_file(profiles(workspace, platform) / "pagedriver" / std::to_string(i % 20) / std::to_string(i));
        auto page = std::make_unique<AccountsPage>();
        // Called directly to skip the one second delay. The second call comes while the first
        // check may still be busy with the 400 files per platform, so checks can overlap when the
        // page is destroyed.
        page->_check_all();
        page->_check_all();
        page.reset();
        // Compared once, without polling: destroying the page has to wait for its check threads,
        // unlike for login children, which are just asked to stop.
        QCOMPARE(LoginWorker::running_count(), 0);
    }

    // Badge, status line and buttons of every card stand one below the other
    // inside the card at both window sizes (the badge once covered the start
    // of "✗ 未登录（无Profile）"). Kept last: it themes the application.
    void card_rows_do_not_overlap_at_both_window_sizes() {
        TestWorkspace workspace;
        // Takes a message box that opens with the window, which would otherwise wait for a click.
        ModalCatcher welcome;
        apply_dark_theme(*qApp);
        for (const QSize size : {QSize(1100, 700), QSize(1280, 800)}) {
            MainWindow window;
            window.resize(size);
            window._switch_page(QStringLiteral("accounts"));
            window.show();
            // Positions are final only after the window has been laid out on screen. The wait for
            // the checks comes next because their texts replace "检查中...", and processEvents() then
            // handles pending layout requests.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto* page = qobject_cast<AccountsPage*>(window.page(QStringLiteral("accounts")));
            QTRY_VERIFY_WITH_TIMEOUT(!is_checking(*page), 10000);
            QCoreApplication::processEvents();
            for (const auto& [platform, card] : page->cards) {
                const QRect badge = card->icon_label()->geometry();
                const QRect status = card->status_label->geometry();
                const QRect button = card->login_btn->geometry();
                // Printed when a check fails, so that the card, the window size and the
                // overlapping rows can be told from the log.
                const QString where = QStringLiteral("%1 at %2x%3: badge %4-%5, status %6-%7, buttons %8-%9")
                                          .arg(card->name_label->text())
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(badge.top())
                                          .arg(badge.bottom())
                                          .arg(status.top())
                                          .arg(status.bottom())
                                          .arg(button.top())
                                          .arg(button.bottom());
                QCOMPARE(badge.size(), QSize(40, 40));
                // QRect::bottom() is the last row inside the rectangle, top + height - 1. A 40
                // pixel badge at top 10 ends at 49, so a status line that starts at 50 passes. For
                // the same reason a button must end below card->height() and not at it.
                QVERIFY2(badge.bottom() < status.top(), qPrintable(where));
                QVERIFY2(status.bottom() < button.top(), qPrintable(where));
                QVERIFY2(badge.top() >= 0 && button.bottom() < card->height(), qPrintable(where));
                // Rows could also avoid overlapping by being squeezed; this requires room for at
                // least one line of text.
                QVERIFY2(status.height() >= card->status_label->fontMetrics().height(), qPrintable(where));
            }
        }
    }
};

// Widgets need the QApplication that this main function creates. The .moc file is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_MAIN(AccountsPageTest)
#include "accounts_page_test.moc"
