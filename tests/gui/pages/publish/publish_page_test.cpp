// The publish page: initial state, counters and preview, the form check and
// its box, pre-flight warnings, a whole run with cards, progress, log and
// summary, a stop during a run, and a task store that cannot be opened.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <atomic>

#include "core/errors.h"
#include "gui/pages/publish/parallel_setting.h"
#include "gui/pages/publish/platform_card.h"
#include "gui/pages/publish/publish_page.h"
#include "modal_catcher.h"
#include "publishing/publisher_runner.h"
#include "test_workspace.h"

using namespace qc::gui;
using qc::PublishPlatform;
using qc::PublishResult;
using qc::PublisherRunner;
using qc::TaskStatus;

namespace {

// Drives PublishPage through its widgets and slots in a temporary workspace, with set_task_run
// putting a scripted answer in place of real publishing. A run goes from the form through the
// required check and the pre-flight box to a worker; its reports come back to the cards, progress
// bar and log through the event loop, so the tests wait with QTRY macros or wait_idle. Form,
// logins and task run must be set before _start_publish, and the TestWorkspace must exist before
// the page.
QStringList log_lines(const PublishPage& page) {
    return page.log_view()->toPlainText().split(QLatin1Char('\n'));
}

// Log lines without their "[HH:MM:SS] " stamp; a stamp alone becomes "".
QStringList log_messages(const PublishPage& page) {
    // The space after the bracket is optional in the pattern, so a line holding only a stamp is
    // reduced to an empty text with or without it.
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] ?"));
    QStringList messages;
    for (QString line : log_lines(page)) messages << line.remove(stamp);
    return messages;
}

// Title and description carry outer spaces on purpose: the whole-run test checks that the tasks
// receive them trimmed.
void fill_valid_form(PublishPage& page, const TestWorkspace& workspace) {
    page.video_edit()->setText(QString::fromStdString(workspace.make_file("videos/1.1.mp4").string()));
    page.title_edit()->setText(QStringLiteral("  番茄种植实验  "));
    page.description_edit()->setPlainText(QStringLiteral("  描述  "));
}

// With all five logged in, pre-flight has no login warning to show, so no box interrupts the start
// of a run.
void log_in_all(const TestWorkspace& workspace) {
    for (const char* value : {"bilibili", "douyin", "kuaishou", "xiaohongshu", "wechat_channels"})
        workspace.log_in(value);
}

// A task run that answers each platform with a fixed status and stores it.
PublishWorker::TaskRun answering(std::map<PublishPlatform, TaskStatus> statuses) {
    // The map is captured by copy because the returned function is used after this call has ended.
    return [statuses](PublisherRunner& runner, const std::string& id, const std::string&, qc::CancellationToken*,
                      qc::RunObserver&) {
        const qc::PublishTask task = runner.get_task(id);
        // at() throws for a platform missing from the map, so a test has to list every platform
        // that its run reaches.
        PublishResult result(id, task.platform, statuses.at(task.platform), "answered");
        // Only results that do not count as success get an error; the summary in the log repeats
        // this text after the platform's name.
        if (!qc::is_success(result.status)) result.error = "NotFoundError: " + qc::to_text(task.platform) + " gone";
        return runner._save_result(result);
    };
}

// Keeps the event loop turning while it waits, which the page needs in order to receive the
// worker's reports.
void wait_idle(PublishPage& page) { QTRY_VERIFY_WITH_TIMEOUT(!page.is_running(), 30000); }

}  // namespace

class PublishPageTest : public QObject {
    Q_OBJECT
private slots:
    void fresh_page() {
        TestWorkspace workspace;
        PublishPage page;
        QCOMPARE(page.cards().size(), size_t(5));
        for (PlatformCard* card : page.cards()) {
            QVERIFY(card->checkbox()->isChecked());
            QCOMPARE(card->status_text(), QStringLiteral("就绪"));
        }
        QCOMPARE(page.publish_button()->text(), QStringLiteral("一键发布"));
        QVERIFY(page.publish_button()->isEnabled());
        // isHidden() reads the widget's own flag. isVisible() would be false for every child here,
        // since the page itself is never shown.
        QVERIFY(page.stop_button()->isHidden());
        QVERIFY(page.progress_bar()->isHidden());
        QCOMPARE(page.title_counter()->text(), QStringLiteral("0/80"));
        QCOMPARE(page.tag_counter()->text(), QStringLiteral("0 个"));
        QVERIFY(page.short_title_label()->isHidden());
        QCOMPARE(page.title_edit()->maxLength(), 80);
        QVERIFY(page.video_edit()->isReadOnly());
        QVERIFY(page.cover_edit()->isReadOnly());
    }

    void select_and_deselect_all() {
        TestWorkspace workspace;
        PublishPage page;
        page._deselect_all();
        for (PlatformCard* card : page.cards()) QVERIFY(!card->checkbox()->isChecked());
        // One ticked card among unticked ones makes a mixed state, so selecting all has to set
        // each card and not just flip it.
        page.cards()[2]->checkbox()->setChecked(true);
        page._select_all();
        for (PlatformCard* card : page.cards()) QVERIFY(card->checkbox()->isChecked());
    }

    void title_counter_and_preview_follow_typing() {
        TestWorkspace workspace;
        PublishPage page;
        page.show();
        QTest::keyClicks(page.title_edit(), QStringLiteral("hello world"));
        // The counter takes the title as typed, space included, giving 11; the preview below drops
        // the space.
        QCOMPARE(page.title_counter()->text(), QStringLiteral("11/80"));
        // Asks whether the label would be visible whenever the page is, leaving out the state of
        // any window around it.
        QVERIFY(page.short_title_label()->isVisibleTo(&page));
        QCOMPARE(page.short_title_label()->text(), QStringLiteral("视频号: helloworld"));
        // Ten ideographs give an empty preview, and an empty preview hides the label.
        page.title_edit()->setText(QStringLiteral("一二三四五六七八九十"));
        QVERIFY(!page.short_title_label()->isVisibleTo(&page));
        page.title_edit()->setText(QStringLiteral("一二三四五六七八九十百千"));
        QCOMPARE(page.short_title_label()->text(), QStringLiteral("视频号: 一二三四五六七八九十"));
        // setText obeys the maximum length too, so 90 characters are cut to 80 and the counter
        // never passes its limit.
        page.title_edit()->setText(QString(90, QLatin1Char('a')));
        QCOMPARE(page.title_counter()->text(), QStringLiteral("80/80"));
    }

    void tag_counter_follows_typing() {
        TestWorkspace workspace;
        PublishPage page;
        // The counter splits at the space as well and shows 4, although a task would get three
        // tags from this text.
        page.tags_edit()->setText(QStringLiteral("a b,c，d"));
        QCOMPARE(page.tag_counter()->text(), QStringLiteral("4 个"));
        page.tags_edit()->setText(QStringLiteral("1 2 3 4 5"));
        QCOMPARE(page.tag_counter()->text(), QStringLiteral("5 个 (快手限4)"));
        QVERIFY(page.tag_counter()->styleSheet().contains(QStringLiteral("#f9e2af")));
        QCOMPARE(page.tag_counter()->minimumWidth(), 60);
        page.tags_edit()->setText(QStringLiteral("1 2 3 4 5 6"));
        QCOMPARE(page.tag_counter()->text(), QStringLiteral("6 个 (超限!)"));
        QVERIFY(page.tag_counter()->styleSheet().contains(QStringLiteral("#f38ba8")));
        page.tags_edit()->clear();
        QCOMPARE(page.tag_counter()->text(), QStringLiteral("0 个"));
        // The minimum width must shrink back after a long warning text and not stay at 60.
        QCOMPARE(page.tag_counter()->minimumWidth(), 36);
    }

    void intro_toggle_hides_text_only() {
        TestWorkspace workspace;
        PublishPage page;
        page.show();
        QLabel* text = page.intro_panel()->findChild<QLabel*>();
        QVERIFY(text->isVisible());
        page.intro_toggle()->click();
        QVERIFY(!text->isVisible());
        // The panel holds the text and must stay, so only the label inside it may be hidden.
        QVERIFY(page.intro_panel()->isVisible());
        QCOMPARE(page.intro_toggle()->text(), QStringLiteral("展开说明"));
        page.intro_toggle()->click();
        QVERIFY(text->isVisible());
        QCOMPARE(page.intro_toggle()->text(), QStringLiteral("收起说明"));
    }

    void empty_form_lists_every_error_and_focuses_the_video() {
        TestWorkspace workspace;
        PublishPage page;
        page.show();
        // Keyboard focus belongs to the active window, so the test waits for that before it moves
        // the focus.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.publish_button()->setFocus();  // focus starts elsewhere
        // Together with the empty video and title fields this leaves all three required parts
        // missing, so the box must list three items.
        page._deselect_all();
        // Kept for the last check, which requires the style sheet to return to exactly this text
        // once the error is gone.
        const QString video_style = page.video_edit()->styleSheet();
        ModalCatcher catcher;
        page.publish_button()->click();
        QCOMPARE(catcher.boxes.size(), size_t(1));
        QCOMPARE(catcher.boxes[0].title, QStringLiteral("无法发布"));
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher.boxes[0].text,
                 QStringLiteral("以下信息未填写，无法发布：\n\n  1. 未选择视频文件\n  2. 未输入视频标题\n"
                                "  3. 未选择发布平台\n\n请补充后再试。"));
        // Both fields get the red border, but the focus goes to the first one in the list.
        QCOMPARE(page.focusWidget(), page.video_edit());
        QVERIFY(page.video_edit()->styleSheet().contains(QStringLiteral("border: 2px solid #f38ba8;")));
        QVERIFY(page.title_edit()->styleSheet().contains(QStringLiteral("border: 2px solid #f38ba8;")));
        QCOMPARE(log_messages(page).last(), QStringLiteral("发布被阻止：必填信息未填写"));
        QVERIFY(!page.is_running());

        // Fixing the fields clears exactly the added border.
        fill_valid_form(page, workspace);
        page._select_all();
        log_in_all(workspace);
        // A value comes back only when nothing required is missing. The call also removes the
        // borders left by the failed check.
        QVERIFY(page._validate_required().has_value());
        QCOMPARE(page.video_edit()->styleSheet(), video_style);
    }

    void missing_file_and_missing_title_focus() {
        TestWorkspace workspace;
        PublishPage page;
        page.show();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        page.publish_button()->setFocus();  // focus starts elsewhere
        ModalCatcher catcher;
        // A path that is set but leads nowhere gets its own message with the path in it, unlike an
        // empty field.
        const QString missing = QString::fromStdString((workspace.root() / "nope.mp4").string());
        page.video_edit()->setText(missing);
        page.title_edit()->setText(QStringLiteral("标题"));
        QVERIFY(!page._validate_required());
        QVERIFY(catcher.boxes.back().text.contains(QStringLiteral("  1. 视频文件不存在: ") + missing + QStringLiteral("\n")));
        QCOMPARE(page.focusWidget(), page.video_edit());

        fill_valid_form(page, workspace);
        // A title of spaces counts as empty. The video is valid by now, so the title moves up to
        // item 1 and takes the focus.
        page.title_edit()->setText(QStringLiteral("   "));
        QVERIFY(!page._validate_required());
        QVERIFY(catcher.boxes.back().text.contains(QStringLiteral("  1. 未输入视频标题\n")));
        QCOMPARE(page.focusWidget(), page.title_edit());
    }

    void preflight_lists_oversized_video_and_missing_logins() {
        TestWorkspace workspace;
        workspace.log_in("bilibili");
        workspace.log_in("kuaishou");
        // An empty profiles directory does not count as a login, so 抖音 must still be listed among
        // the platforms not logged in.
        std::filesystem::create_directories(workspace.root() / "platforms" / "douyin" / "profiles");  // empty
        PublishPage page;
        fill_valid_form(page, workspace);
        const auto big = workspace.make_file("videos/big.mp4", 1);
        // 4097 * 1048576 does not fit in 32 bits, hence the ull suffixes. The size is set without
        // writing any data, so the test stays quick.
        std::filesystem::resize_file(big, 4097ull * 1048576ull);  // sparse
        // Has to follow fill_valid_form, which puts a small video into this field.
        page.video_edit()->setText(QString::fromStdString(big.string()));
        // Answers No to the question whether to go on, so the run must end before a worker is
        // started.
        ModalCatcher catcher(QMessageBox::No);
        page._start_publish();
        QCOMPARE(catcher.boxes.size(), size_t(1));
        QCOMPARE(catcher.boxes[0].title, QStringLiteral("预检提示"));
        QCOMPARE(catcher.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(catcher.boxes[0].text,
                 QStringLiteral("发布前检查发现以下情况：\n\n  1. 视频文件过大 (4097MB)，部分平台可能不支持\n"
                                "  2. 以下平台未登录: 抖音, 小红书, 视频号（发布时将自动打开登录页）\n\n是否继续发布？"));
        QCOMPARE(log_messages(page).last(), QStringLiteral("发布已取消"));
        QVERIFY(!page.is_running());
        QVERIFY(page.stop_button()->isHidden());
    }

    void whole_run_updates_cards_progress_log_and_summary() {
        TestWorkspace workspace;
        log_in_all(workspace);
        PublishPage page;
        fill_valid_form(page, workspace);
        page.tags_edit()->setText(QStringLiteral("a b,c，#d"));
        // Both PUBLISHED platforms and the DRAFTED one count as success, while FAILED and
        // WAITING_USER do not; this gives the 3/5 in the summary.
        page.set_task_run(answering({{PublishPlatform::BILIBILI, TaskStatus::PUBLISHED},
                                     {PublishPlatform::DOUYIN, TaskStatus::DRAFTED},
                                     {PublishPlatform::KUAISHOU, TaskStatus::FAILED},
                                     {PublishPlatform::XIAOHONGSHU, TaskStatus::WAITING_USER},
                                     {PublishPlatform::WECHAT_CHANNELS, TaskStatus::PUBLISHED}}));
        ModalCatcher catcher;
        page.card(PublishPlatform::DOUYIN)->set_status(QStringLiteral("failed"), 1.0);  // from an earlier run
        page._start_publish();
        QVERIFY(catcher.boxes.empty());  // everything logged in: no pre-flight box
        // The event loop has not run since the start, so these checks see the page before any
        // report from the worker has been handled.
        QVERIFY(page.is_running());
        QVERIFY(!page.publish_button()->isEnabled());
        QCOMPARE(page.publish_button()->text(), QStringLiteral("发布中..."));
        QVERIFY(!page.stop_button()->isHidden());
        QVERIFY(!page.progress_bar()->isHidden());
        QCOMPARE(page.progress_bar()->value(), 0);
        for (PlatformCard* card : page.cards()) QCOMPARE(card->status_text(), QStringLiteral("就绪"));

        QList<int> progress_values;
        // Connected after the start, so the reset to 0 is not recorded;
        // progress_counts_cards_ticked_now connects earlier and does see it.
        connect(page.progress_bar(), &QProgressBar::valueChanged, this, [&](int value) { progress_values << value; });
        wait_idle(page);

        // Each of the five platforms adds 20 percent when it finishes, whether it succeeded or
        // not.
        QCOMPARE(progress_values, (QList<int>{20, 40, 60, 80, 100}));
        QVERIFY(!page.progress_bar()->isHidden());
        QVERIFY(page.publish_button()->isEnabled());
        QCOMPARE(page.publish_button()->text(), QStringLiteral("一键发布"));
        QVERIFY(page.stop_button()->isHidden());
        QVERIFY(page.card(PublishPlatform::BILIBILI)->status_text().startsWith(QStringLiteral("✓ 成功 ")));
        QVERIFY(page.card(PublishPlatform::DOUYIN)->status_text().startsWith(QStringLiteral("✓ 成功 ")));
        QVERIFY(page.card(PublishPlatform::KUAISHOU)->status_text().startsWith(QStringLiteral("✗ 失败 ")));
        QVERIFY(page.card(PublishPlatform::XIAOHONGSHU)->status_text().startsWith(QStringLiteral("✗ 失败 ")));

        const QStringList messages = log_messages(page);
        QCOMPARE(messages[0], QStringLiteral("开始发布到 5 个平台..."));
        QCOMPARE(messages[1], QStringLiteral("正在发布到 B站..."));
        QVERIFY(QRegularExpression(QStringLiteral("^\\[OK\\] B站 发布成功 \\(\\d+\\.\\ds\\)$")).match(messages[2]).hasMatch());
        // One platform runs at a time by default and writes a start line and a result line. After
        // the opening line, B站 therefore takes 1 and 2, 抖音 3 and 4, and 快手 5 and 6.
        QVERIFY(messages[6].startsWith(QStringLiteral("[FAIL] 快手 发布失败 (")));
        const qsizetype summary = messages.indexOf(QStringLiteral("发布完成: 3/5 成功"));
        // indexOf gives -1 when the line is missing, so this also guards the use of summary - 1
        // below.
        QVERIFY(summary > 0);
        QCOMPARE(messages[summary - 1], QString());  // the time stamp stands alone
        QVERIFY(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] $")).match(log_lines(page)[summary - 1]).hasMatch());
        // Takes everything after the summary to the end of the log: just the two failures, in
        // platform order.
        QCOMPARE(messages.mid(summary + 1),
                 (QStringList{QStringLiteral("  快手 错误: NotFoundError: kuaishou gone"),
                              QStringLiteral("  小红书 错误: NotFoundError: xiaohongshu gone")}));

        // The tasks got the form's values.
        const auto tasks = PublisherRunner().list_tasks();
        QCOMPARE(tasks.size(), size_t(5));
        for (const auto& task : tasks) {
            QCOMPARE(task.title, std::string("番茄种植实验"));
            QCOMPARE(task.description, std::string("描述"));
            // The tags field is split at commas only and keeps its hash, so "a b" stays one tag
            // and "#d" is stored as typed.
            QCOMPARE(task.tags, (std::vector<std::string>{"a b", "c", "#d"}));
            // An empty cover field must become no value, not an empty path.
            QVERIFY(!task.cover_path.has_value());
        }
    }

    void progress_counts_cards_ticked_now() {
        TestWorkspace workspace;
        log_in_all(workspace);
        PublishPage page;
        fill_valid_form(page, workspace);
        // Cards follow the platform order, so 1 is douyin and 3 is xiaohongshu, the two left out
        // of the map below.
        page.cards()[1]->checkbox()->setChecked(false);
        page.cards()[3]->checkbox()->setChecked(false);
        page.set_task_run(answering({{PublishPlatform::BILIBILI, TaskStatus::PUBLISHED},
                                     {PublishPlatform::KUAISHOU, TaskStatus::FAILED},
                                     {PublishPlatform::WECHAT_CHANNELS, TaskStatus::DRAFTED}}));
        QList<int> values;
        connect(page.progress_bar(), &QProgressBar::valueChanged, this, [&](int value) { values << value; });
        page._start_publish();
        wait_idle(page);
        // Percentages are cut, not rounded: two of three is 66, not 67. The total is the three
        // ticked cards, so the last value still reaches 100.
        QCOMPARE(values, (QList<int>{0, 33, 66, 100}));  // 0 when the run starts
        QVERIFY(log_messages(page).contains(QStringLiteral("发布完成: 2/3 成功")));
        QCOMPARE(page.card(PublishPlatform::DOUYIN)->status_text(), QStringLiteral("就绪"));
    }

    void upload_progress_shows_on_the_card_and_in_the_log() {
        TestWorkspace workspace;
        log_in_all(workspace);
        PublishPage page;
        fill_valid_form(page, workspace);
        // Leaves just one platform ticked, so the callback runs once and its two flags are enough
        // to steer it.
        for (PlatformCard* card : page.cards()) card->checkbox()->setChecked(card->platform() == PublishPlatform::DOUYIN);
        // The callback runs on a worker thread while this test polls from the main thread, so both
        // flags are atomic.
        std::atomic<bool> reported{false};
        std::atomic<bool> go_on{false};
        page.set_task_run([&](PublisherRunner& runner, const std::string& id, const std::string&,
                              qc::CancellationToken* token, qc::RunObserver& observer) {
            observer.upload_progress(40);
            reported = true;
            // The run goes on only once the page has shown the report.
            while (!go_on && !token->is_cancelled()) token->wait_for_ms(20);
            // Builds the usual answer once the wait is over and calls it at once, so the run ends
            // as a normal success.
            return answering({{PublishPlatform::DOUYIN, TaskStatus::PUBLISHED}})(runner, id, "", token, observer);
        });
        page._start_publish();
        QTRY_VERIFY(reported.load());
        // Holding the run back is what makes this check possible: otherwise the final status could
        // replace the 40% before it is seen.
        QTRY_COMPARE(page.card(PublishPlatform::DOUYIN)->status_text(), QStringLiteral("上传中 40%"));
        QVERIFY(log_messages(page).contains(QStringLiteral("[抖音] 上传中 40%")));
        go_on = true;
        wait_idle(page);
        QVERIFY(page.card(PublishPlatform::DOUYIN)->status_text().startsWith(QStringLiteral("✓ 成功")));
    }

    void stop_during_a_run() {
        TestWorkspace workspace;
        log_in_all(workspace);
        PublishPage page;
        fill_valid_form(page, workspace);
        std::atomic<int> turns{0};
        std::atomic<bool> blocked{false};
        page.set_task_run([&](PublisherRunner& runner, const std::string& id, const std::string&,
                              qc::CancellationToken* token, qc::RunObserver& observer) {
            // With one platform at a time, the first turn is BILIBILI and succeeds. The second is
            // DOUYIN and is the one that blocks.
            if (++turns == 1)
                return answering({{PublishPlatform::BILIBILI, TaskStatus::PUBLISHED}})(runner, id, "", token, observer);
            // Stands in for a browser run: blocks until cancelled.
            blocked = true;
            // Cancelling the token ends this wait early; the 60 seconds are only an upper limit.
            token->wait_for_ms(60000);
            return runner.mark_manual_result(id, TaskStatus::CANCELLED, "stopped");
        });
        page._start_publish();
        // Waits for both facts before stopping: the second run is under way and the first result
        // is on its card. The stop then always meets the same state.
        QTRY_VERIFY(blocked.load());
        QTRY_VERIFY(page.card(PublishPlatform::BILIBILI)->status_text().startsWith(QStringLiteral("✓ 成功")));
        // A QPointer turns null when its object is deleted, so the check after the stop never
        // touches a deleted worker.
        QPointer<PublishWorker> worker = page.worker();

        page.stop_button()->click();
        // A plain check without waiting: by the time click() returns, the stop must be complete.
        QVERIFY(!page.is_running());
        QVERIFY(worker.isNull() || worker->isFinished());
        QVERIFY(page.publish_button()->isEnabled());
        QCOMPARE(page.publish_button()->text(), QStringLiteral("一键发布"));
        QVERIFY(page.stop_button()->isHidden());
        QVERIFY(page.progress_bar()->isHidden());
        QCOMPARE(log_messages(page).last(), QStringLiteral("发布已手动停止"));
        // Gives late reports from the stopped worker time to arrive. The checks after it show that
        // no third turn began, no summary was written and the stop message is still last.
        QTest::qWait(100);
        QCOMPARE(turns.load(), 2);
        QVERIFY(!page.log_view()->toPlainText().contains(QStringLiteral("发布完成")));
        QCOMPARE(log_messages(page).last(), QStringLiteral("发布已手动停止"));
        QVERIFY(page.card(PublishPlatform::BILIBILI)->status_text().startsWith(QStringLiteral("✓ 成功")));

        // Every record on disk is whole, and a new run starts and finishes.
        // Every task is stored before the first run; those never begun stay pending.
        PublisherRunner runner;
        const auto tasks = runner.list_tasks();
        QCOMPARE(tasks.size(), size_t(5));
        // BILIBILI had finished and DOUYIN was interrupted, so the pending state is required only
        // of the other three.
        for (const auto& task : tasks)
            if (task.platform != PublishPlatform::BILIBILI && task.platform != PublishPlatform::DOUYIN)
                QCOMPARE(task.status, TaskStatus::PENDING);
        page.set_task_run(answering({{PublishPlatform::BILIBILI, TaskStatus::PUBLISHED},
                                     {PublishPlatform::DOUYIN, TaskStatus::PUBLISHED},
                                     {PublishPlatform::KUAISHOU, TaskStatus::PUBLISHED},
                                     {PublishPlatform::XIAOHONGSHU, TaskStatus::PUBLISHED},
                                     {PublishPlatform::WECHAT_CHANNELS, TaskStatus::PUBLISHED}}));
        QTest::qWait(1100);  // a new second, so the new run's task ids differ
        page._start_publish();
        wait_idle(page);
        QVERIFY(log_messages(page).contains(QStringLiteral("发布完成: 5/5 成功")));
    }

    void parallel_choice_is_kept_across_a_restart() {
        TestWorkspace workspace;
        {
            // The inner block destroys the first page before the second is built, so the choice
            // can only pass between them through the settings file.
            PublishPage page;
            QCOMPARE(page.parallel_count(), 1);  // the default, nothing stored
            QCOMPARE(page.parallel_choice()->count(), 5);
            // Showing the default must not create the file; it appears only once the user chooses.
            QVERIFY(!std::filesystem::exists(desktop_settings_path(workspace.root())));
            // The item is looked up by its stored number, so the test does not depend on its
            // position in the list.
            page.parallel_choice()->setCurrentIndex(page.parallel_choice()->findData(3));
        }
        PublishPage page;
        QCOMPARE(page.parallel_count(), 3);
        QCOMPARE(page.parallel_choice()->currentText(), QStringLiteral("3"));
        // A setting that reads well is taken without comment. Stamps are stripped before joining,
        // so any message text would make this fail.
        QVERIFY(log_messages(page).join(QString()).isEmpty());
    }

    void stored_parallel_value_that_cannot_be_used_gives_one_and_says_why_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("above five") << QByteArray(R"({"publish_parallel": 9})");
        // The number 2 would be valid, but as a JSON string it is rejected and not converted.
        QTest::newRow("not a number") << QByteArray(R"({"publish_parallel": "2"})");
        QTest::newRow("not JSON") << QByteArray("{publish_parallel");
    }
    void stored_parallel_value_that_cannot_be_used_gives_one_and_says_why() {
        QFETCH(QByteArray, file);
        TestWorkspace workspace;
        const std::filesystem::path path = desktop_settings_path(workspace.root());
        std::filesystem::create_directories(path.parent_path());
        QFile out(QString::fromStdString(path.string()));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        // The content must be on disk before the page is built, because the page reads the setting
        // while it is constructed.
        out.close();
        PublishPage page;
        QCOMPARE(page.parallel_count(), 1);
        // Falling back to 1 is not silent: the log names the file that could not be used.
        QVERIFY(log_messages(page).last().contains(QString::fromStdString(path.string())));
        // Choosing again writes a whole, readable file.
        page.parallel_choice()->setCurrentIndex(page.parallel_choice()->findData(2));
        // Reads the file back through the loader, which shows that the new choice replaced the
        // unusable content.
        QCOMPARE(load_parallel_setting(workspace.root()).value, 2);
    }

    // With 2 the two ticked platforms run at once, with 1 one after the other;
    // each card shows its own platform's result and the bar counts finished ones.
    void publishes_the_chosen_count_at_once_data() {
        QTest::addColumn<int>("parallel");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
    }
    void publishes_the_chosen_count_at_once() {
        QFETCH(int, parallel);
        TestWorkspace workspace;
        log_in_all(workspace);
        PublishPage page;
        fill_valid_form(page, workspace);
        for (PlatformCard* card : page.cards())
            card->checkbox()->setChecked(card->platform() == PublishPlatform::DOUYIN ||
                                         card->platform() == PublishPlatform::XIAOHONGSHU);
        page.parallel_choice()->setCurrentIndex(page.parallel_choice()->findData(parallel));
        // The runs may be on several threads, so the current and the highest count are atomic.
        std::atomic<int> running{0};
        std::atomic<int> most{0};
        // Both runs may call this at once. That works because the map inside it is only read.
        const auto answer = answering({{PublishPlatform::DOUYIN, TaskStatus::PUBLISHED},
                                       {PublishPlatform::XIAOHONGSHU, TaskStatus::FAILED}});
        page.set_task_run([&](PublisherRunner& runner, const std::string& id, const std::string& adapter,
                              qc::CancellationToken* token, qc::RunObserver& observer) {
            const int now = ++running;
            // Raises the maximum to now unless it is already as high. A failed exchange reloads
            // seen, so the loop compares again: with now 2 and seen 1 it stores 2, and once seen
            // is 2 it stops.
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            // Gives a second run up to 50 * 10 ms to join. With two at once they meet here and the
            // maximum becomes 2; with one, the wait runs out and it stays 1.
            for (int i = 0; i < 50 && running.load() < 2; ++i) token->wait_for_ms(10);
            --running;
            return answer(runner, id, adapter, token, observer);
        });
        QList<int> values;
        connect(page.progress_bar(), &QProgressBar::valueChanged, this, [&](int value) { values << value; });
        page._start_publish();
        wait_idle(page);
        // Equality tests both directions: two runs must really overlap when 2 is chosen, and must
        // not when 1 is.
        QCOMPARE(most.load(), parallel);
        // Each finished platform adds half, and the failed one counts as finished too.
        QCOMPARE(values, (QList<int>{0, 50, 100}));
        QVERIFY(page.card(PublishPlatform::DOUYIN)->status_text().startsWith(QStringLiteral("✓ 成功 ")));
        QVERIFY(page.card(PublishPlatform::XIAOHONGSHU)->status_text().startsWith(QStringLiteral("✗ 失败 ")));
        QVERIFY(log_messages(page).contains(QStringLiteral("发布完成: 1/2 成功")));
    }

    void store_that_cannot_open_returns_to_idle() {
        TestWorkspace workspace;
        PublishPage page;
        fill_valid_form(page, workspace);
        // A plain file cannot hold a directory, so no store can be created at the path below it.
        const auto blocker = workspace.make_file("plain-file");
        // Set after the form is filled, so the video in the workspace stays valid and only opening
        // the store fails.
        qputenv("PUBLISHER_LOCAL_HOME", QByteArray::fromStdString((blocker / "root").string()));
        ModalCatcher catcher(QMessageBox::Yes);  // go on past the pre-flight box
        page._start_publish();
        QTRY_VERIFY(!page.is_running());
        // The first box is the pre-flight warning, as no platform is logged in. The second is the
        // failure to open the store.
        QTRY_COMPARE(catcher.boxes.size(), size_t(2));
        QCOMPARE(catcher.boxes[1].title, QStringLiteral("无法发布"));
        QCOMPARE(catcher.boxes[1].icon, QMessageBox::Critical);
        QVERIFY(catcher.boxes[1].text.contains(QStringLiteral("无法打开任务存储")));
        // The failure must leave the page ready for another attempt, with the run's controls
        // hidden again.
        QVERIFY(page.publish_button()->isEnabled());
        QVERIFY(page.stop_button()->isHidden());
        QVERIFY(page.progress_bar()->isHidden());
        QVERIFY(log_messages(page).last().startsWith(QStringLiteral("无法打开任务存储")));
    }
};

QTEST_MAIN(PublishPageTest)
#include "publish_page_test.moc"
