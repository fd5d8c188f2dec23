// The history page: which result and batch files are read and in which
// order, the row texts and colours, both filters, broken files, and the
// detail dialog with its screenshots, raw JSON and evidence folder.

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <fstream>

#include "core/json_files.h"
#include "gui/pages/history/history_page.h"
#include "gui/pages/history/history_records.h"
#include "gui/pages/history/result_detail_dialog.h"
#include "gui/theme.h"
#include "modal_catcher.h"
#include "test_workspace.h"

using namespace qc::gui;
using qc::OrderedJson;

namespace {

// Binary mode keeps the bytes exactly as given, which the test with invalid UTF-8 needs. The
// stream is a temporary, so the file is closed and complete when the statement ends, before a page
// can read it.
void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The task id gives both the file name and the first key, and the given fields follow it. Since
// the page orders results by file name, choosing an id also chooses the row's position.
void write_result(const TestWorkspace& workspace, const std::string& task_id, const OrderedJson& fields) {
    OrderedJson record = {{"task_id", task_id}};
    record.update(fields);
    write_text(workspace.root() / "results" / (task_id + ".result.json"), record.dump(2));
}

// Every row must have an item in the asked column, because the item pointer is used unchecked.
QStringList column(const QTableWidget* table, int index) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) texts << table->item(row, index)->text();
    return texts;
}

// The page loads in the background. The macro keeps the event loop running while it polls, so the
// load can finish, and gives up after ten seconds. Call it after each step that starts a load and
// before reading the table.
void wait_loaded(const HistoryPage& page) { QTRY_VERIFY_WITH_TIMEOUT(!page.is_loading(), 10000); }

// QImage::save picks the format from the file suffix, so the same helper also writes a real bitmap
// when the path ends in .bmp. The returned text goes straight into a record's evidence_paths.
std::string png_file(const std::filesystem::path& path, int width, int height) {
    std::filesystem::create_directories(path.parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(QString::fromStdString(path.string()));
    return path.string();
}

}  // namespace

// HistoryPage takes no folder argument, yet its rows come from files under workspace.root(), so
// each test creates the TestWorkspace before the page. The status and row tests call the
// conversion functions directly and need no files.
class HistoryPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apply_dark_theme(*qApp); }

    void status_classes() {
        // Matching is exact and case-sensitive: "published" is a success, but "Published" falls to
        // Other, as does an empty status. A draft counts as a success and a cancelled run as a
        // failure.
        const std::pair<QString, Outcome> cases[] = {
            {QStringLiteral("published"), Outcome::Success}, {QStringLiteral("drafted"), Outcome::Success},
            {QStringLiteral("发布成功"), Outcome::Success},  {QStringLiteral("failed"), Outcome::Failure},
            {QStringLiteral("cancelled"), Outcome::Failure}, {QStringLiteral("发布失败"), Outcome::Failure},
            {QStringLiteral("waiting_user"), Outcome::Other}, {QString(), Outcome::Other},
            {QStringLiteral("Published"), Outcome::Other},
        };
        for (const auto& [status, outcome] : cases) QVERIFY2(classify_status(status) == outcome, qPrintable(status));
    }

    void rows_show_time_platform_video_status_elapsed_and_screenshots() {
        // Each record exercises other fallbacks. The first has no video path and shows its task
        // id; the second has timestamp instead of created_at and a Windows path that must be cut
        // to its file name on any system; the third and fourth hold values of the wrong type, a
        // null time and an empty evidence list.
        const OrderedJson records[] = {
            {{"platform", "douyin"}, {"status", "published"}, {"created_at", "2025-01-02T03:04:05+00:00"},
             {"task_id", "gui-douyin-1"}, {"evidence_paths", {"a.png", "b.png", "step.jsonl"}}},
            {{"platform", "weibo"}, {"status", "waiting_user"}, {"timestamp", "2025-02-03T04:05:06"},
             {"video_path", "D:\\videos\\3.1.mp4"}, {"elapsed_seconds", 12.34}},
            {{"task_id", "x123456789012345678901234567890-tail"}, {"status", 5}, {"elapsed_seconds", 0}},
            {{"created_at", nullptr}, {"video_path", "/home/u/clips/1.2.mp4"}, {"status", "发布失败"},
             {"elapsed_seconds", "9"}, {"evidence_paths", OrderedJson::array()}},
        };
        // "3张" counts all three evidence entries, the step.jsonl log included. The long task id is
        // cut to 30 characters, "x" and 29 digits. An elapsed time of 0 or the text "9" shows "-",
        // while 12.34 is rounded to "12.3s".
        const char* expected[][6] = {
            {"2025-01-02 03:04:05", "抖音", "gui-douyin-1", "published", "-", "3张"},
            {"2025-02-03 04:05:06", "weibo", "3.1.mp4", "waiting_user", "12.3s", "-"},
            {"", "", "x12345678901234567890123456789", "-", "-", "-"},
            {"", "", "1.2.mp4", "发布失败", "-", "-"},
        };
        // Green for success, red for failure and yellow for the rest. The numeric status 5 is
        // shown as "-" and gets the yellow of Other.
        const QColor colors[] = {QColor("#a6e3a1"), QColor("#f9e2af"), QColor("#f9e2af"), QColor("#f38ba8")};
        for (size_t i = 0; i < std::size(records); ++i) {
            const HistoryRow row = history_row(records[i]);
            const QStringList cells = {row.time, row.platform, row.video, row.status, row.elapsed, row.screenshots};
            for (int c = 0; c < 6; ++c) QCOMPARE(cells[c], QString::fromUtf8(expected[i][c]));
            QCOMPARE(row.status_color, colors[i]);
        }
    }

    void reads_the_newest_hundred_results_then_batch_records() {
        TestWorkspace workspace;
        // The suffixes run from 1000 to 1149, all four digits long, so sorting by name equals
        // sorting by number. The newest hundred are then 1149 down to 1050, and 1049 is the first
        // one left out.
        for (int i = 0; i < 150; ++i)
            write_result(workspace, "gui-bilibili-" + std::to_string(1000 + i), {{"platform", "bilibili"}, {"status", "published"}});
        // The kuaishou entry has no path or time of its own and takes both from the top of the
        // file, while douyin brings its own path. OrderedJson matters here: with sorted keys the
        // bilibili text would come first and reading would stop before any record.
        write_text(workspace.root() / "test_result_20250101.json",
                   OrderedJson{{"timestamp", "2025-01-01T10:00:00"},
                               {"video_path", "D:\\v\\1.1.mp4"},
                               {"results",
                                {{"kuaishou", {{"status", "发布成功"}, {"elapsed_seconds", 3.5}}},
                                 {"douyin", {{"status", "发布失败"}, {"video_path", "D:\\v\\other.mp4"}}},
                                 {"bilibili", "not an object"},
                                 {"xiaohongshu", {{"status", "published"}}}}}}
                       .dump());
        HistoryPage page;
        wait_loaded(page);
        // A hundred results plus the two batch entries ahead of the one that is not an object; the
        // xiaohongshu entry after it adds no row.
        QCOMPARE(page.table()->rowCount(), 102);
        const QStringList videos = column(page.table(), 2);
        QCOMPARE(videos.first(), QStringLiteral("gui-bilibili-1149"));
        QCOMPARE(videos[99], QStringLiteral("gui-bilibili-1050"));
        QVERIFY(!videos.contains(QStringLiteral("gui-bilibili-1049")));
        // Batch records follow the result records, in stored order, and stop
        // at the entry that is not an object.
        QCOMPARE(videos[100], QStringLiteral("1.1.mp4"));
        QCOMPARE(videos[101], QStringLiteral("other.mp4"));
        QCOMPARE(column(page.table(), 1).mid(100), (QStringList{QStringLiteral("快手"), QStringLiteral("抖音")}));
        QCOMPARE(page.table()->item(100, 0)->text(), QStringLiteral("2025-01-01 10:00:00"));
        QCOMPARE(page.table()->item(100, 4)->text(), QStringLiteral("3.5s"));
        QCOMPARE(page.records().size(), size_t(102));
        // In the file the platform is only the key under "results", so the page has to put it into
        // the record. It stays the internal name there, while the table shows the display name.
        QCOMPARE(page.records()[100]["platform"].dump(), OrderedJson("kuaishou").dump());
    }

    void desktop_task_ids_group_by_platform_newest_first() {
        TestWorkspace workspace;
        // Written in mixed order, with neither platform nor time in the records, so the expected
        // order can't come from the order of writing or from a field.
        for (const char* id : {"gui-bilibili-200", "gui-xiaohongshu-100", "gui-douyin-300", "gui-bilibili-300",
                               "gui-wechat_channels-100", "gui-kuaishou-100"})
            write_result(workspace, id, {{"status", "published"}});
        HistoryPage page;
        wait_loaded(page);
        // Names are compared as text from the end of the alphabet, so the platform part decides
        // before the number: gui-kuaishou-100 stands above gui-douyin-300. Only within one
        // platform does the higher number come first.
        QCOMPARE(column(page.table(), 2),
                 (QStringList{"gui-xiaohongshu-100", "gui-wechat_channels-100", "gui-kuaishou-100", "gui-douyin-300",
                              "gui-bilibili-300", "gui-bilibili-200"}));
    }

    void broken_files_are_skipped() {
        TestWorkspace workspace;
        // The one readable result sorts last in newest-first order, so its row also proves that
        // reading continues past the broken files before it.
        write_result(workspace, "a", {{"platform", "douyin"}, {"status", "failed"}});
        write_text(workspace.root() / "results" / "b.result.json", "{ not json");
        write_text(workspace.root() / "results" / "c.result.json", "[1, 2]");
        // The braces and quotes are correct here; only the two bytes inside the string are invalid
        // UTF-8.
        write_text(workspace.root() / "results" / "d.result.json", "{\"status\": \"\xff\xfe\"}");
        write_text(workspace.root() / "results" / "e.txt", "{}");
        write_text(workspace.root() / "test_result_bad.json", "nope");
        // Valid JSON, but "results" is a list where the batch reader needs an object keyed by
        // platform.
        write_text(workspace.root() / "test_result_list.json", "{\"results\": [1]}");
        HistoryPage page;
        wait_loaded(page);
        QCOMPARE(column(page.table(), 2), QStringList{QStringLiteral("a")});
    }

    void filters_by_display_name_and_outcome() {
        TestWorkspace workspace;
        write_result(workspace, "t1", {{"platform", "bilibili"}, {"status", "published"}});
        write_result(workspace, "t2", {{"platform", "bilibili"}, {"status", "failed"}});
        write_result(workspace, "t3", {{"platform", "douyin"}, {"status", "waiting_user"}});
        write_result(workspace, "t4", {{"platform", "weibo"}, {"status", "drafted"}});
        HistoryPage page;
        wait_loaded(page);
        QCOMPARE(page.platform_filter()->count(), 6);
        // 全部, 成功 and 失败. There is no entry for other outcomes, so the waiting_user record t3 can
        // only be seen with the status filter on 全部.
        QCOMPARE(page.status_filter()->count(), 3);
        struct Case {
            QString platform, status;
            QStringList ids;
        };
        const Case cases[] = {
            {QStringLiteral("全部"), QStringLiteral("全部"), {"t4", "t3", "t2", "t1"}},
            {QStringLiteral("B站"), QStringLiteral("全部"), {"t2", "t1"}},
            {QStringLiteral("B站"), QStringLiteral("失败"), {"t2"}},
            {QStringLiteral("全部"), QStringLiteral("成功"), {"t4", "t1"}},
            {QStringLiteral("抖音"), QStringLiteral("成功"), {}},
            {QStringLiteral("抖音"), QStringLiteral("全部"), {"t3"}},
        };
        // The cases share one page, so each starts from the filters of the one before. Both boxes
        // are set before waiting, and only the final combination is checked.
        for (const Case& c : cases) {
            page.platform_filter()->setCurrentText(c.platform);
            page.status_filter()->setCurrentText(c.status);
            wait_loaded(page);
            QCOMPARE(column(page.table(), 2), c.ids);
            // records() must shrink together with the table, because a row number is used to find
            // the record for the detail dialog.
            QCOMPARE(page.records().size(), size_t(c.ids.size()));
        }
    }

    void refresh_picks_up_new_files() {
        TestWorkspace workspace;
        HistoryPage page;
        wait_loaded(page);
        QCOMPARE(page.table()->rowCount(), 0);
        // Written after the first load has ended, so the row can only come from the refresh.
        write_result(workspace, "later", {{"status", "published"}});
        QTest::mouseClick(page.refresh_button(), Qt::LeftButton);
        wait_loaded(page);
        QCOMPARE(column(page.table(), 2), QStringList{QStringLiteral("later")});
    }

    void detail_dialog_shows_fields_screenshots_and_raw_json() {
        TestWorkspace workspace;
        const auto shots = workspace.root() / "platforms" / "douyin" / "screenshots";
        // There is no video_path, which the missing video line below relies on, and the key order
        // is compared again in the raw JSON.
        const OrderedJson record = {
            {"task_id", "gui-douyin-1"},
            {"platform", "douyin"},
            {"status", "waiting_user"},
            {"created_at", "2025-01-02T03:04:05+00:00"},
            {"error", "TimeoutError: 等待超时"},
            {"result_url", "https://example.com/v/1"},
            {"evidence_dir", shots.string()},
            {"evidence_paths",
             {png_file(shots / "a.png", 1920, 1080), (shots / "missing.png").string(), png_file(shots / "b.png", 100, 400),
              (workspace.root() / "logs" / "step.jsonl").string(), png_file(shots / "c.PNG", 10, 10),
              png_file(shots / "d.bmp", 10, 10), png_file(shots / "g.png", 10, 10)}},
        };
        ResultDetailDialog dialog(record);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("发布详情"));
        // Images are loaded after the constructor returns, so the labels may only be counted once
        // loading has ended.
        QTRY_VERIFY(!dialog.screenshots_loading());
        // Six places: a.png, the missing file, b.png, the log, c.PNG, the
        // bitmap; g.png is the seventh and is not looked at.
        QCOMPARE(dialog.screenshot_labels().size(), size_t(3));
        // Images are fitted into 480 by 270 with their proportions kept. 1920x1080 shrinks by 0.25
        // to exactly that size; 100x400 is limited by its height, 270/400 = 0.675, and its width
        // of 67.5 becomes 67.
        QCOMPARE(dialog.screenshot_labels()[0]->pixmap().size(), QSize(480, 270));
        QCOMPARE(dialog.screenshot_labels()[1]->pixmap().size(), QSize(67, 270));

        QStringList texts;
        for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
        QCOMPARE(texts.value(0), QStringLiteral("状态: waiting_user"));
        // The dialog shows waiting_user in the failure red, although history_row gives the same
        // status yellow in the table.
        QVERIFY(dialog.findChildren<QLabel*>()[0]->styleSheet().contains(QStringLiteral("#f38ba8")));
        for (const char* line : {"平台: 抖音", "时间: 2025-01-02 03:04:05", "任务ID: gui-douyin-1",
                                 "错误: TimeoutError: 等待超时", "链接: https://example.com/v/1", "截图证据:"})
            QVERIFY2(texts.contains(QString::fromUtf8(line)), line);
        // A field the record lacks must drop its whole line, not leave a label with an empty
        // value.
        QVERIFY(!texts.contains(QStringLiteral("视频: ")));
        const QString raw = dialog.findChild<QPlainTextEdit*>(QStringLiteral("rawJson"))->toPlainText();
        QCOMPARE(raw, QString::fromStdString(record.dump(2)));
        QVERIFY(raw.startsWith(QStringLiteral("{\n  \"task_id\": \"gui-douyin-1\",\n  \"platform\"")));
        QVERIFY(raw.contains(QStringLiteral("等待超时")));

        QVERIFY(dialog.evidence_button());
        QCOMPARE(ResultDetailDialog::evidence_folder(record), QString::fromStdString(shots.string()));
    }

    void evidence_folder_falls_back_and_reports_a_missing_one() {
        // Without evidence_dir the folder is taken from the evidence path: "/nowhere/shots/a.png"
        // gives "/nowhere/shots". With neither there is no folder, and the dialog offers no
        // button.
        const OrderedJson from_paths = {{"evidence_paths", {"/nowhere/shots/a.png"}}};
        QCOMPARE(ResultDetailDialog::evidence_folder(from_paths), QStringLiteral("/nowhere/shots"));
        QCOMPARE(ResultDetailDialog::evidence_folder(OrderedJson::object()), QString());
        ResultDetailDialog without(OrderedJson{{"status", "published"}});
        QVERIFY(!without.evidence_button());

        ResultDetailDialog dialog(from_paths);
        // Must exist before the call below, because a modal box would otherwise wait for a user
        // and block the test.
        ModalCatcher catcher;
        dialog._open_evidence_folder();
        QCOMPARE(catcher.boxes.size(), size_t(1));
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("证据目录不存在：\n/nowhere/shots"));
    }

    void double_click_opens_the_record_of_that_row() {
        TestWorkspace workspace;
        write_result(workspace, "t1", {{"status", "published"}, {"elapsed_seconds", 2.24}});
        write_result(workspace, "t2", {{"status", "failed"}});
        HistoryPage page;
        wait_loaded(page);
        ModalCatcher catcher;
        QStringList seen;
        // Runs while the dialog is open. It notes the status label and, where present, the elapsed
        // time, then accepts the dialog so that _show_detail can return.
        catcher.on_dialog = [&seen](QDialog* dialog) {
            seen << dialog->findChildren<QLabel*>().first()->text();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->text().startsWith(QStringLiteral("耗时"))) seen << label->text();
            dialog->accept();
        };
        // Newest first puts t2 in row 0 and t1 in row 1, so row 1 must open the published record.
        // Its 2.24 seconds are shown as 2.2, and t2 has no elapsed time and adds no such line.
        page._show_detail(1);
        page._show_detail(0);
        page._show_detail(2);  // no such row: nothing opens
        QCOMPARE(seen, (QStringList{QStringLiteral("状态: published"), QStringLiteral("耗时: 2.2 秒"),
                                    QStringLiteral("状态: failed")}));
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp and not in a
// header.
QTEST_MAIN(HistoryPageTest)
#include "history_page_test.moc"
