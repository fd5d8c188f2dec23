// The start-up checks and the warning text: which lines appear, their order
// and framing, on Windows and elsewhere.

#include <QtTest>

#include "gui/environment_check.h"
#include "pagedriver/launch_options.h"

using namespace qc::gui;

namespace {
// The expected texts are spelled out here in full, so a change of wording in the program has to be
// repeated in these constants.
const QString EDGE_LINE = QStringLiteral("Microsoft Edge 浏览器未安装 - 发布功能需要 Edge 浏览器，请先安装。");
const QString HEAD = QStringLiteral("环境检查发现以下问题：\n\n");
const QString TAIL = QStringLiteral("\n\n你可以继续使用，但发布功能可能无法正常工作。");

// Builds the result of a check by hand, so the wording for Windows can be tested on any system
// without looking for real browsers.
EnvironmentCheck windows_check(bool edge_found, bool browser_found) {
    EnvironmentCheck check;
    check.windows = true;
    check.edge_found = edge_found;
    check.browser_found = browser_found;
    return check;
}

// Off Windows, nothing found.
const EnvironmentCheck NO_BROWSER_ELSEWHERE{};

// A file standing in for a browser's executable.
QString stand_in_browser(const QTemporaryDir& dir) {
    // The name matters to the PATH test, where the file has to be found by name in a folder that
    // holds nothing else.
    const QString path = dir.filePath(QStringLiteral("chromium"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.close();
    // A newly created file normally lacks the execute permission on Unix, and a search for
    // programs may pass over a file without it.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}
}  // namespace

class EnvironmentCheckTest : public QObject {
    Q_OBJECT
private slots:
    // Windows: the Edge line and the automation line.
    void no_text_when_both_pass() { QVERIFY(environment_warning_text(windows_check(true, true)).isEmpty()); }

    // Compares the whole text, so anything added between the heading, the Edge line and the
    // closing sentence fails here.
    void edge_line_alone() { QCOMPARE(environment_warning_text(windows_check(false, true)), HEAD + EDGE_LINE + TAIL); }

    void browser_line_alone_names_the_automation_component() {
        const QString text = environment_warning_text(windows_check(true, false));
        QVERIFY(text.startsWith(HEAD));
        QVERIFY(text.endsWith(TAIL));
        QVERIFY(!text.contains(EDGE_LINE));
        QVERIFY(text.contains(QStringLiteral("浏览器自动化组件未正确安装")));
        QVERIFY(text.contains(QStringLiteral("请检查")));
    }

    void both_lines_edge_first_separated_by_an_empty_line() {
        const QString text = environment_warning_text(windows_check(false, false));
        // Cuts off the heading and the closing sentence before splitting. HEAD ends and TAIL
        // begins with an empty line, so splitting the full text would give four parts instead of
        // the two lines looked for.
        const QString body = text.mid(HEAD.size(), text.size() - HEAD.size() - TAIL.size());
        const QStringList parts = body.split(QStringLiteral("\n\n"));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0], EDGE_LINE);
        QVERIFY(parts[1].contains(QStringLiteral("浏览器自动化组件")));
    }

    // Off Windows any of Chrome, Chromium and Edge will do: no Edge line ever,
    // and no box at all when one is found.
    void off_windows_a_found_browser_needs_no_box() {
        // The Edge flag is false as well, which on Windows would add the Edge line; here the found
        // browser alone decides that there is no text.
        const EnvironmentCheck chromium{.windows = false, .edge_found = false, .browser_found = true,
                                        .browser_name = QStringLiteral("Chromium"),
                                        .browser_path = QStringLiteral("/usr/bin/chromium")};
        QVERIFY(environment_warning_text(chromium).isEmpty());
        QCOMPARE(browser_description(chromium), QStringLiteral("Chromium（/usr/bin/chromium）"));
    }

    void off_windows_without_a_browser_one_line_names_the_packages() {
        const QString text = environment_warning_text(NO_BROWSER_ELSEWHERE);
        QVERIFY(text.startsWith(HEAD));
        QVERIFY(text.endsWith(TAIL));
        const QString body = text.mid(HEAD.size(), text.size() - HEAD.size() - TAIL.size());
        // Without a line break in the body there can be only one problem line, whatever its
        // wording.
        QVERIFY(!body.contains(QStringLiteral("\n")));
        QVERIFY(!body.contains(QStringLiteral("Edge 浏览器")));
        QVERIFY(body.startsWith(QStringLiteral("未找到可用的浏览器 - 发布功能需要 Chrome、Chromium 或 Edge 之一")));
        QVERIFY(body.contains(browser_install_text()));
        QVERIFY(body.contains(QStringLiteral("PUBLISHER_BROWSER_PATH")));
#if !defined(_WIN32) && !defined(__APPLE__)
        // Compiled only where neither Windows nor macOS is the target, since the apt-get command
        // is expected only there.
        QVERIFY(body.contains(QStringLiteral("sudo apt-get install chromium")));
#endif
        QCOMPARE(browser_description(NO_BROWSER_ELSEWHERE), QString());
    }

    void browser_found_through_the_configured_chromium() {
        QTemporaryDir dir;
        const QString fake = stand_in_browser(dir);
        // The variable is set just for the check and removed before the first QVERIFY, because a
        // failing QVERIFY returns from the function at once.
        qputenv("PUBLISHER_BROWSER_PATH", fake.toUtf8());
        const EnvironmentCheck check = check_environment();
        qunsetenv("PUBLISHER_BROWSER_PATH");
        // Holds whichever browser is found, so it is checked before the skip. The name and path
        // below are certain only when neither Chrome nor Edge is installed, as those come first.
        QVERIFY(check.browser_found);
        if (pagedriver::resolve_executable(pagedriver::Channel::Chrome) ||
            pagedriver::resolve_executable(pagedriver::Channel::Msedge))
            QSKIP("Chrome or Edge is installed here and comes first");
        QCOMPARE(check.browser_name, QStringLiteral("Chromium"));
        QCOMPARE(check.browser_path, fake);
    }

#ifndef _WIN32
    // The Chromium on PATH counts like a configured one, and is named.
    void chromium_on_the_path_is_found_and_named() {
        if (pagedriver::resolve_executable(pagedriver::Channel::Chrome) ||
            pagedriver::resolve_executable(pagedriver::Channel::Msedge))
            QSKIP("Chrome or Edge is installed here and comes first");
        QTemporaryDir bin;
        const QString fake = stand_in_browser(bin);
        const QByteArray saved_path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        // A configured browser path would also lead to a Chromium, and the test could not tell
        // which of the two ways had found it.
        qunsetenv("PUBLISHER_BROWSER_PATH");
        const EnvironmentCheck check = check_environment();
        qputenv("PATH", saved_path);
        QVERIFY(!check.windows);
        QVERIFY(check.browser_found);
        QCOMPARE(check.browser_name, QStringLiteral("Chromium"));
        QCOMPARE(check.browser_path, fake);
        QVERIFY(environment_warning_text(check).isEmpty());
    }
#endif

    void configured_chromium_that_does_not_exist_is_no_browser() {
        // With Chrome or Edge installed, browser_found would be true whatever the variable says,
        // so the test could show nothing.
        if (pagedriver::resolve_executable(pagedriver::Channel::Chrome) ||
            pagedriver::resolve_executable(pagedriver::Channel::Msedge))
            QSKIP("Chrome or Edge is installed here");
        QTemporaryDir dir;
        // filePath only joins the names and creates nothing, so the variable points to a file
        // missing from an existing folder.
        qputenv("PUBLISHER_BROWSER_PATH", dir.filePath(QStringLiteral("gone")).toUtf8());
        QVERIFY(!check_environment().browser_found);
        qunsetenv("PUBLISHER_BROWSER_PATH");
    }
};

QTEST_GUILESS_MAIN(EnvironmentCheckTest)
#include "environment_check_test.moc"
