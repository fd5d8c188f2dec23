// The start-up warning text: which lines appear, their order and framing.

#include <QtTest>

#include "gui/environment_check.h"
#include "pagedriver/launch_options.h"

using namespace qc::gui;

namespace {
const QString EDGE_LINE = QStringLiteral("Microsoft Edge 浏览器未安装 - 发布功能需要 Edge 浏览器，请先安装。");
const QString HEAD = QStringLiteral("环境检查发现以下问题：\n\n");
const QString TAIL = QStringLiteral("\n\n你可以继续使用，但发布功能可能无法正常工作。");
}  // namespace

class EnvironmentCheckTest : public QObject {
    Q_OBJECT
private slots:
    void no_text_when_both_pass() { QVERIFY(environment_warning_text({true, true}).isEmpty()); }

    void edge_line_alone() { QCOMPARE(environment_warning_text({false, true}), HEAD + EDGE_LINE + TAIL); }

    void browser_line_alone_names_the_automation_component() {
        const QString text = environment_warning_text({true, false});
        QVERIFY(text.startsWith(HEAD));
        QVERIFY(text.endsWith(TAIL));
        QVERIFY(!text.contains(EDGE_LINE));
        QVERIFY(text.contains(QStringLiteral("浏览器自动化组件未正确安装")));
        QVERIFY(text.contains(QStringLiteral("请检查")));
    }

    void both_lines_edge_first_separated_by_an_empty_line() {
        const QString text = environment_warning_text({false, false});
        const QString body = text.mid(HEAD.size(), text.size() - HEAD.size() - TAIL.size());
        const QStringList parts = body.split(QStringLiteral("\n\n"));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0], EDGE_LINE);
        QVERIFY(parts[1].contains(QStringLiteral("浏览器自动化组件")));
    }

    void browser_found_through_the_configured_chromium() {
        QTemporaryDir dir;
        const QString fake = dir.filePath(QStringLiteral("chromium"));
        QFile file(fake);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("PUBLISHER_BROWSER_PATH", fake.toUtf8());
        QVERIFY(check_environment().browser_found);
        qunsetenv("PUBLISHER_BROWSER_PATH");
    }

    void configured_chromium_that_does_not_exist_is_no_browser() {
        if (pagedriver::resolve_executable(pagedriver::Channel::Chrome) ||
            pagedriver::resolve_executable(pagedriver::Channel::Msedge))
            QSKIP("Chrome or Edge is installed here");
        QTemporaryDir dir;
        qputenv("PUBLISHER_BROWSER_PATH", dir.filePath(QStringLiteral("gone")).toUtf8());
        QVERIFY(!check_environment().browser_found);
        qunsetenv("PUBLISHER_BROWSER_PATH");
    }
};

QTEST_GUILESS_MAIN(EnvironmentCheckTest)
#include "environment_check_test.moc"
