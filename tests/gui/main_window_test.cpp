// The main window: pages and their order, navigation and checked states,
// sizes, and the first-run welcome with its marker file.

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/desktop_paths.h"
#include "gui/environment_check.h"
#include "gui/main_window.h"
#include "gui/pages/publish/platform_card.h"
#include "gui/pages/publish/platform_card_grid.h"
#include "gui/pages/publish/publish_page.h"
#include "gui/theme.h"
#include "modal_catcher.h"
#include "test_workspace.h"

using namespace qc::gui;

namespace {

// The order counts as well as the ids: tests compare this list with the window's pages and buttons
// entry by entry, so adding or moving a page means changing it here.
const QStringList PAGE_IDS = {QStringLiteral("publish"), QStringLiteral("accounts"), QStringLiteral("materials"),
                              QStringLiteral("history"), QStringLiteral("help"),     QStringLiteral("settings")};

// Returns a list rather than one id, so that a test can tell no checked button, one, and several
// apart. The ids come in navigation order.
QStringList checked_ids(const MainWindow& window) {
    QStringList ids;
    for (const auto& [id, button] : window.nav_buttons())
        if (button->isChecked()) ids << id;
    return ids;
}

// Leaves an empty marker file, which makes the startup messages skip the welcome box that would
// otherwise block a test. Callers build their TestWorkspace first. A failing QVERIFY in here
// records the failure but returns only from this helper.
void mark_welcomed() {
    std::filesystem::create_directories(MainWindow::welcome_marker_path().parent_path());
    QFile file(QString::fromStdString(MainWindow::welcome_marker_path().string()));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

}  // namespace

// QtTest runs each private slot as a test of its own. Those that open the main window build a
// fresh TestWorkspace before it, so the marker file of one test does not decide what the next one
// sees.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test; the theme is set on the application and so holds for all
    // tests after it.
    void initTestCase() { apply_dark_theme(*qApp); }

    // Ids are gathered into lists and compared whole, so a missing, extra or swapped entry fails
    // just as a wrong one does.
    void pages_and_buttons_in_navigation_order() {
        TestWorkspace workspace;
        mark_welcomed();
        MainWindow window;
        QStringList page_ids;
        for (const auto& [id, page] : window.pages()) page_ids << id;
        QCOMPARE(page_ids, PAGE_IDS);
        QStringList button_ids;
        for (const auto& [id, button] : window.nav_buttons()) {
            button_ids << id;
            QCOMPARE(button->objectName(), QStringLiteral("navButton"));
            QVERIFY(button->isCheckable());
            QCOMPARE(button->property("page_id").toString(), id);
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
        QCOMPARE(button_ids, PAGE_IDS);
        QCOMPARE(window.nav_buttons()[0].second->text(), QStringLiteral("  \U0001F680  一键发布"));
        QCOMPARE(window.nav_buttons()[4].second->text(), QStringLiteral("  ?  帮助说明"));
        QCOMPARE(window.nav_buttons()[5].second->text(), QStringLiteral("  \u2699  设置"));
        QVERIFY(qobject_cast<PublishPage*>(window.page(QStringLiteral("publish"))));
    }

    // Comparing with a list of one id proves both that the publish button is checked and that no
    // other is.
    void starts_on_publish_with_its_button_checked_alone() {
        TestWorkspace workspace;
        mark_welcomed();
        MainWindow window;
        QCOMPARE(window.current_page(), window.page(QStringLiteral("publish")));
        QCOMPARE(checked_ids(window), QStringList{QStringLiteral("publish")});
        QCOMPARE(window.windowTitle(), QStringLiteral("Quillcast - 多平台视频一键发布"));
    }

    // Goes through real mouse clicks instead of _switch_page, so the wiring of the buttons is
    // covered too. A checkable button standing alone would switch itself off on the second click,
    // which is the case the repeated click guards against.
    void clicking_buttons_switches_pages() {
        TestWorkspace workspace;
        mark_welcomed();
        MainWindow window;
        window.show();
        for (const auto& [id, button] : window.nav_buttons()) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(window.current_page(), window.page(id));
            QCOMPARE(checked_ids(window), QStringList{id});
            // A second click on the checked button keeps it checked.
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(window.current_page(), window.page(id));
            QCOMPARE(checked_ids(window), QStringList{id});
        }
    }

    // Moves to history first: publish is where the window starts, so staying there would not tell
    // a kept page from a reset one.
    void unknown_page_id_keeps_page_and_unchecks_all() {
        TestWorkspace workspace;
        mark_welcomed();
        MainWindow window;
        window._switch_page(QStringLiteral("history"));
        window._switch_page(QStringLiteral("nowhere"));
        QCOMPARE(window.current_page(), window.page(QStringLiteral("history")));
        QVERIFY(checked_ids(window).isEmpty());
    }

    // The page pointer is taken before the switches and used after them, so the test relies on the
    // same page object living on, not on a rebuilt page with its text restored.
    void pages_keep_their_state_across_switches() {
        TestWorkspace workspace;
        mark_welcomed();
        MainWindow window;
        auto* publish = qobject_cast<PublishPage*>(window.page(QStringLiteral("publish")));
        publish->title_edit()->setText(QStringLiteral("保留"));
        window._switch_page(QStringLiteral("settings"));
        window._switch_page(QStringLiteral("publish"));
        QCOMPARE(publish->title_edit()->text(), QStringLiteral("保留"));
    }

    void sizes_and_sidebar() {
        TestWorkspace workspace;
        mark_welcomed();
        MainWindow window;
        QCOMPARE(window.minimumSize(), QSize(1100, 700));
        QCOMPARE(window.size(), QSize(1280, 800));
        window.show();
        for (const QSize size : {QSize(1100, 700), QSize(1280, 800), QSize(1920, 1080)}) {
            window.resize(size);
            // Lets the layout react to the new size before the width is read; the side bar must
            // stay 220 wide while the rest grows.
            QCoreApplication::processEvents();
            QCOMPARE(window.sidebar()->width(), 220);
        }
        // Below the minimum in both directions, so Qt holds the window at 1100x700.
        window.resize(800, 500);
        QCOMPARE(window.size(), QSize(1100, 700));
        QCOMPARE(window.sidebar()->objectName(), QStringLiteral("sidebar"));
        // QLabel is itself a QFrame, so the search returns the labels too; only the frame shape
        // singles out the lines.
        int separators = 0;
        for (QFrame* frame : window.sidebar()->findChildren<QFrame*>())
            if (frame->frameShape() == QFrame::HLine) ++separators;
        QCOMPARE(separators, 4);
        QStringList labels;
        for (QLabel* label : window.sidebar()->findChildren<QLabel*>()) labels << label->text();
        QCOMPARE(labels, (QStringList{QStringLiteral("Quillcast"), QStringLiteral("多平台视频一键发布"),
                                      QStringLiteral("v1.0.0")}));
    }

    // At the smallest and the initial window size the publish page needs no
    // sideways scrolling, and no card or button is squeezed or overlaps another.
    void publish_page_fits_at_both_sizes() {
        TestWorkspace workspace;
        mark_welcomed();
        // A new window for each size, so the second layout does not build on what the first one
        // left behind.
        for (const QSize size : {QSize(1100, 700), QSize(1280, 800)}) {
            MainWindow window;
            window.resize(size);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            auto* page = qobject_cast<PublishPage*>(window.page(QStringLiteral("publish")));
            // Gives every card a long status text, so the fit is tested with wide content and not
            // with empty cards.
            for (PlatformCard* card : page->cards()) card->set_status(QStringLiteral("published"), 123.4);
            // Lists buttons and cards narrower than their minimum size hint, as "objectName:text",
            // so that a failure names the culprit. isVisibleTo(page) leaves out widgets that are
            // hidden on purpose but keeps those merely scrolled out of view.
            const auto squeezed = [page] {
                QStringList names;
                for (QWidget* widget : page->findChildren<QWidget*>()) {
                    if (!widget->isVisibleTo(page)) continue;
                    if (!qobject_cast<QPushButton*>(widget) && !qobject_cast<PlatformCard*>(widget)) continue;
                    if (widget->width() < widget->minimumSizeHint().width())
                        names << widget->objectName() + QLatin1Char(':') + widget->property("text").toString();
                }
                return names;
            };
            // The longer status texts make the grid re-arrange once more.
            QTRY_COMPARE(squeezed(), QStringList());
            auto* scroll = page->findChild<QScrollArea*>();
            QVERIFY(!scroll->horizontalScrollBar()->isVisible());
            // A card's geometry is in its parent's coordinates, which is why it can be held
            // against the grid's own rect.
            const auto& cards = page->cards();
            for (size_t i = 0; i < cards.size(); ++i) {
                QVERIFY(page->card_grid()->rect().contains(cards[i]->geometry()));
                // Starting at i + 1 tests each pair once and never a card against itself: cards 0,
                // 1 and 2 give 0-1, 0-2 and 1-2. Cards that merely touch do not count as
                // intersecting.
                for (size_t j = i + 1; j < cards.size(); ++j)
                    QVERIFY(!cards[i]->geometry().intersects(cards[j]->geometry()));
            }
        }
    }

    // Each page, once switched to, fills the whole area beside the side bar,
    // also after the window changed size while another page was on screen.
    void every_page_fills_the_area_beside_the_sidebar() {
        TestWorkspace workspace;
        mark_welcomed();
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both sizes use the same window on purpose. The second resize happens while settings, the
        // last page of the first round, is on screen, so the other pages change size while hidden.
        for (const QSize size : {QSize(1100, 700), QSize(1280, 800)}) {
            window.resize(size);
            for (const QString& id : PAGE_IDS) {
                window._switch_page(id);
                QWidget* page = window.page(id);
                QVERIFY(page->isVisible());
                // From just right of the side bar and its line to the window's edges.
                QTRY_COMPARE(page->mapTo(&window, QPoint(page->width(), page->height())),
                             QPoint(size.width(), size.height()));
                QCOMPARE(page->mapTo(&window, QPoint(0, 0)).y(), 0);
                // QRect::right() is the last column inside the rectangle, not the one after it.
                // With the side bar at x 0 and 220 wide it is 219, so the page may start anywhere
                // from 220 to 223, which leaves room for the dividing line.
                QVERIFY(page->mapTo(&window, QPoint(0, 0)).x() > window.sidebar()->geometry().right());
                QVERIFY(page->mapTo(&window, QPoint(0, 0)).x() <= window.sidebar()->geometry().right() + 4);
            }
        }
    }

    // Pages off screen are styled when first shown, not while the window
    // opens; once shown they carry their own style rules in full.
    void hidden_pages_are_styled_when_first_shown() {
        TestWorkspace workspace;
        mark_welcomed();
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Gives pending work its chance to run, so that the heading found unstyled below is not
        // just a matter of asking too early.
        QCoreApplication::processEvents();
        // Stays null when no label has this text, and the check after the loop then ends the test
        // before the pointer is used.
        QLabel* heading = nullptr;
        for (QLabel* label : window.page(QStringLiteral("materials"))->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("素材库")) heading = label;
        QVERIFY(heading);
        // Qt sets this attribute once a widget has been polished, the step in which style rules
        // are applied to it. The visible publish page must have it already, the hidden heading not
        // yet.
        QVERIFY(!heading->testAttribute(Qt::WA_WState_Polished));
        QVERIFY(window.page(QStringLiteral("publish"))->testAttribute(Qt::WA_WState_Polished));

        window._switch_page(QStringLiteral("materials"));
        QVERIFY(heading->isVisible());
        QVERIFY(heading->testAttribute(Qt::WA_WState_Polished));
        // The attribute alone shows only that polishing took place; size, weight and colour show
        // that the right rules arrived, and the height that the label has room for the larger
        // font.
        QCOMPARE(heading->font().pixelSize(), 24);
        QCOMPARE(heading->font().weight(), QFont::Bold);
        QCOMPARE(heading->palette().color(QPalette::WindowText), QColor(0xcd, 0xd6, 0xf4));
        QVERIFY(heading->height() >= QFontMetrics(heading->font()).height());
    }

    void page_host_found_from_a_page() {
        TestWorkspace workspace;
        mark_welcomed();
        MainWindow window;
        // The window is cast to PageHost so that both sides have the same pointer type; a base
        // class pointer may differ in address from the object's own.
        QCOMPARE(find_page_host(window.page(QStringLiteral("publish"))), static_cast<PageHost*>(&window));
        // Built without a parent, so there is no window above it to find and the answer must be
        // null.
        PublishPage orphan;
        QCOMPARE(find_page_host(&orphan), nullptr);
    }

    void welcome_text_with_and_without_edge() {
        const QString with_edge = MainWindow::welcome_text(true);
        QCOMPARE(with_edge,
                 QStringLiteral("欢迎使用 Quillcast！\n\n这是一款本地化的多平台视频一键发布工具，\n"
                                "支持 B站 / 抖音 / 快手 / 小红书 / 视频号 五大平台。\n\n快速上手（2步开始发布）：\n"
                                "  1. 点击左侧「账号管理」→ 登录你要发布的平台\n"
                                "  2. 回到「一键发布」→ 选视频+填标题+勾选平台\n\n有问题请查看「帮助说明」"));
        const QString without = MainWindow::welcome_text(false);
        // The expected text stops right after the scheme, so the download address can change
        // without breaking the test.
        QVERIFY(without.contains(QStringLiteral("五大平台。\n\n!! 缺少 Microsoft Edge 浏览器 !!\n发布功能依赖 Edge，请先安装：\nhttps://")));
        QVERIFY(without.contains(QStringLiteral("\n\n快速上手")));
    }

    // Off Windows any of Chrome, Chromium and Edge will do: the welcome names
    // the one found and never asks for Edge; without one it names the packages.
    void welcome_text_off_windows_names_the_browser_or_the_packages() {
        const QString found = MainWindow::welcome_text_any_browser(QStringLiteral("Chromium（/usr/bin/chromium）"));
        QVERIFY(found.contains(QStringLiteral("五大平台。\n\n发布将使用浏览器：Chromium（/usr/bin/chromium）\n\n快速上手")));
        QVERIFY(!found.contains(QStringLiteral("Edge")));
        QVERIFY(!found.contains(QStringLiteral("!!")));
        const QString missing = MainWindow::welcome_text_any_browser(QString());
        // The package lines are taken from browser_install_lines() instead of being written out,
        // so the test holds whatever that list contains on this system.
        QVERIFY(missing.contains(QStringLiteral("五大平台。\n\n!! 缺少浏览器 !!\n发布功能需要 Chrome、Chromium 或 Edge 之一，请先安装：\n  ") +
                                 browser_install_lines().join(QStringLiteral("\n  ")) + QStringLiteral("\n\n快速上手")));
        // The bare word Edge is allowed here, since the text offers it as one of three choices;
        // only the phrase that demands it is ruled out.
        QVERIFY(!missing.contains(QStringLiteral("Microsoft Edge 浏览器")));
    }

#ifndef _WIN32
    // A Linux start with only Chromium (here a stand-in named by
    // PUBLISHER_BROWSER_PATH, no other browser on PATH) is welcomed without a
    // word about Edge; with no browser at all the box says what to install.
    void first_start_off_windows_follows_the_browser_found() {
        // Replacing PATH cannot hide a browser installed at these fixed places, so the case
        // without any browser could not be set up.
        if (QFile::exists(QStringLiteral("/opt/google/chrome/chrome")) ||
            QFile::exists(QStringLiteral("/opt/microsoft/msedge/msedge")))
            QSKIP("Chrome or Edge is installed here");
        {
            QTemporaryDir bin;
            const QByteArray saved_path = qgetenv("PATH");
            // From here on PATH holds only the temporary folder, which keeps browsers of the
            // machine out of the search. The old value is put back at the end, as the environment
            // is shared by all tests in the process.
            qputenv("PATH", bin.path().toUtf8());
            const QString chromium = bin.filePath(QStringLiteral("chromium"));
            // An empty file created without execute permission. The second case expects it not to
            // count as a browser, although its folder is on PATH.
            QFile stand_in(chromium);
            QVERIFY(stand_in.open(QIODevice::WriteOnly));
            stand_in.close();
            const std::pair<QString, QMessageBox::Icon> cases[] = {{chromium, QMessageBox::Information},
                                                                   {QString(), QMessageBox::Critical}};
            for (const auto& [configured, icon] : cases) {
                // Each case needs its own workspace: showing the welcome leaves the marker behind,
                // and a shared one would keep the second box from appearing.
                TestWorkspace workspace;
                if (configured.isEmpty()) qunsetenv("PUBLISHER_BROWSER_PATH");
                else qputenv("PUBLISHER_BROWSER_PATH", configured.toUtf8());
                // Must exist before the messages are shown, because the box blocks the call until
                // the catcher answers it.
                ModalCatcher catcher;
                MainWindow window;
                window._show_startup_messages();
                QCOMPARE(catcher.boxes.size(), size_t(1));
                QCOMPARE(catcher.boxes[0].icon, icon);
                QVERIFY(!catcher.boxes[0].text.contains(QStringLiteral("Edge 浏览器")));
                // Holds both ways: the path in its full-width brackets must appear in the first
                // case and be absent in the second, and the install command below the other way
                // round.
                QCOMPARE(catcher.boxes[0].text.contains(QStringLiteral("Chromium（") + chromium + QStringLiteral("）")),
                         !configured.isEmpty());
                QCOMPARE(catcher.boxes[0].text.contains(QStringLiteral("sudo apt-get install chromium")),
                         configured.isEmpty());
            }
            qunsetenv("PUBLISHER_BROWSER_PATH");
            qputenv("PATH", saved_path);
        }
    }
#endif

    void first_start_welcomes_once_after_the_window() {
        TestWorkspace workspace;
        QVERIFY(!std::filesystem::exists(MainWindow::welcome_marker_path()));
        ModalCatcher catcher;
        {
            MainWindow window;
            window.show();
            QVERIFY(catcher.boxes.empty());  // not before the window's event loop runs
            // Waiting here runs the event loop, which lets the window open its box and the catcher
            // answer it.
            QTRY_COMPARE_WITH_TIMEOUT(catcher.boxes.size(), size_t(1), 5000);
        }
        const SeenBox& box = catcher.boxes[0];
        QCOMPARE(box.title, QStringLiteral("欢迎使用 Quillcast"));
#ifdef _WIN32
        // Either text is accepted, as the machine may or may not have Edge, but the icon must
        // agree with the text that was shown.
        const QString notice = data_root_fallback_notice();
        const bool edge = box.text == MainWindow::welcome_text(true, notice);
        QCOMPARE(box.icon, edge ? QMessageBox::Information : QMessageBox::Critical);
        QVERIFY(edge || box.text == MainWindow::welcome_text(false, notice));
#else
        // Asks the same environment check for the browser, so the test passes on machines with and
        // without one.
        const QString browser = browser_description(check_environment());
        QCOMPARE(box.text, MainWindow::welcome_text_any_browser(browser));
        QCOMPARE(box.icon, browser.isEmpty() ? QMessageBox::Critical : QMessageBox::Information);
#endif
        // The icon stands in a narrow column beside the text.
        QVERIFY2(box.icon_width > 0 && box.icon_width <= 64, qPrintable(QString::number(box.icon_width)));
        QVERIFY2(box.size.width() < 720, qPrintable(QString::number(box.size.width())));
        QVERIFY(std::filesystem::exists(MainWindow::welcome_marker_path()));
        // The marker has no content; its existence alone says that the welcome was shown.
        QCOMPARE(std::filesystem::file_size(MainWindow::welcome_marker_path()), std::uintmax_t(0));

        // Stands for the second start in the same workspace: the marker is there now, so the count
        // has to stay at 1.
        MainWindow second;
        second._show_startup_messages();
        QCoreApplication::processEvents();
        QCOMPARE(catcher.boxes.size(), size_t(1));
    }

    void deleting_the_marker_brings_the_welcome_back() {
        TestWorkspace workspace;
        mark_welcomed();
        ModalCatcher catcher;
        MainWindow window;
        window._show_startup_messages();
        QCOMPARE(catcher.boxes.size(), size_t(0));
        // The window is the same before and after, so the marker must be looked up at each call
        // and not remembered from construction.
        std::filesystem::remove(MainWindow::welcome_marker_path());
        window._show_startup_messages();
        QCOMPARE(catcher.boxes.size(), size_t(1));
    }
};

// Supplies main() with a QApplication and runs the slots. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
