// The materials page: rows read from the materials folder (broken files as
// error rows), video and cover marks, sending one episode to the publish
// page, deleting, dropped JSON files, and the import dialog's three modes.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>
#include <fstream>

#include "core/json_files.h"
#include "gui/main_window.h"
#include "gui/pages/materials/import_dialog.h"
#include "gui/pages/materials/material_import.h"
#include "gui/pages/materials/materials_page.h"
#include "gui/pages/publish/publish_page.h"
#include "gui/theme.h"
#include "modal_catcher.h"
#include "test_workspace.h"

using namespace qc::gui;
using qc::OrderedJson;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, since ofstream does not, and writes the bytes unchanged so
// that copies can be compared byte for byte.
void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The id only sets the file name. A video_id must be given in the fields, which lets a test write
// an episode without one.
void write_episode(const TestWorkspace& workspace, const std::string& id, const OrderedJson& fields) {
    write_text(workspace.root() / "materials" / (id + ".json"), fields.dump(2));
}

// A complete episode with five tags, the number that the text and manual imports insist on.
OrderedJson episode(const std::string& id, const std::string& title) {
    return {{"video_id", id}, {"title", title}, {"description", "描述" + id}, {"tags", {"a", "b", "c", "d", "e"}}};
}

// Rows are read in the background, so this has to follow the page's construction and each later
// reload before the table is looked at. Polling keeps the event loop running.
void wait_loaded(const MaterialsPage& page) { QTRY_VERIFY_WITH_TIMEOUT(!page.is_loading(), 10000); }

QStringList column(const QTableWidget* table, int index) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) texts << table->item(row, index)->text();
    return texts;
}

// Clears first and then adds whole rows in the given order, so a test can select a higher row
// before a lower one without simulating clicks.
void select_rows(QTableWidget* table, std::initializer_list<int> rows) {
    table->clearSelection();
    for (int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Leaves an empty file at the path MainWindow names. Its folder is created first because ofstream
// won't do that, and it must be called before the window is built.
void mark_welcomed() {
    fs::create_directories(MainWindow::welcome_marker_path().parent_path());
    std::ofstream(MainWindow::welcome_marker_path()).flush();
}

// One episode in the pasted text format, ending in a blank line so that blocks can simply be
// joined. The default tags pass the five-tag rule; a test gives fewer to make that one episode
// fail.
std::string season_block(int episode, const std::string& title, const std::string& tags = "#a #b #c #d #e") {
    return "第 " + std::to_string(episode) + " 集\n标题：" + title + "\n简介：简介" + title + "\n话题：" + tags + "\n\n";
}

}  // namespace

// MaterialsPage finds its folder without an argument, so the workspace has to be created first;
// ImportDialog is handed the folder and needs no page. Warnings and questions are modal, so tests
// that expect one put a ModalCatcher in place before the call.
class MaterialsPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apply_dark_theme(*qApp); }

    void missing_folder_is_created_and_shows_no_rows() {
        TestWorkspace workspace;
        MaterialsPage page;
        wait_loaded(page);
        QVERIFY(fs::is_directory(workspace.root() / "materials"));
        QCOMPARE(page.table()->rowCount(), 0);
        QCOMPARE(page.count_label()->text(), QStringLiteral("共 0 条素材"));
        QVERIFY(!page.send_button()->isEnabled());
        // Qt delivers drag and drop events only to widgets that accept drops.
        QVERIFY(page.acceptDrops());
    }

    void rows_in_file_name_order_with_marks_and_error_rows() {
        TestWorkspace workspace;
        OrderedJson long_description = episode("3.10", "第十集");
        // Five characters over the limit: the table shows the first 80 and then "...".
        long_description["description"] = std::string(85, 'x');
        write_episode(workspace, "3.10", long_description);
        // Has no video_id, so the file name supplies "3.2". Its tags are one text and not a list:
        // the table shows that text unchanged, while the row's tag list stays empty.
        write_episode(workspace, "3.2", {{"title", "无编号"}, {"tags", "#话题 文本"}});
        write_episode(workspace, "3.1", episode("3.1", "第一集"));
        write_text(workspace.root() / "materials" / "broken.json", "{\"title\": ");
        // Valid JSON of the wrong kind, so it fails the object check where broken.json already
        // fails to parse.
        write_text(workspace.root() / "materials" / "list.json", "[1]");
        write_text(workspace.root() / "materials" / "notes.txt", "{}");
        workspace.make_file("videos/3.1.mp4");
        workspace.make_file("materials/3.1.png");   // a cover beside the materials
        workspace.make_file("covers/3.10.jpg");     // a cover in the covers folder
        workspace.make_file("covers/3.2.gif");      // not a cover type

        MaterialsPage page;
        wait_loaded(page);
        const QTableWidget* table = page.table();
        // File names sort as text, so 3.10 comes before 3.2. The row numbers used below follow
        // from this: 0 is 3.1, 1 is 3.10, 2 is 3.2, and 3 and 4 are the unreadable files.
        QCOMPARE(column(table, 0), (QStringList{"3.1", "3.10", "3.2", "broken", "list"}));
        QCOMPARE(column(table, 1).mid(0, 3), (QStringList{"第一集", "第十集", "无编号"}));
        QCOMPARE(column(table, 2).mid(0, 3), (QStringList{"a b c d e", "a b c d e", "#话题 文本"}));
        QCOMPARE(table->item(1, 3)->text(), QString(80, QLatin1Char('x')) + QStringLiteral("..."));
        QCOMPARE(column(table, 4).mid(0, 3), (QStringList{"有", "无", "无"}));
        QCOMPARE(column(table, 5).mid(0, 3), (QStringList{"有", "有", "无"}));
        QCOMPARE(table->item(0, 4)->foreground().color(), QColor("#a6e3a1"));
        // A missing video is marked red, a missing cover only grey.
        QCOMPARE(table->item(1, 4)->foreground().color(), QColor("#f38ba8"));
        QCOMPARE(table->item(2, 5)->foreground().color(), QColor("#585b70"));
        QCOMPARE(table->item(0, 0)->textAlignment(), int(Qt::AlignCenter));

        // Broken files are error rows that say what is wrong, not missing rows.
        QVERIFY(table->item(3, 1)->text().startsWith(QStringLiteral("文件无法读取: ValidationError: ")));
        QVERIFY(table->item(4, 1)->text().contains(QStringLiteral("expected object")));
        QCOMPARE(table->item(3, 1)->foreground().color(), QColor("#f38ba8"));
        // The table has five rows, but only the three readable ones count as materials; the other
        // two are named separately.
        QCOMPARE(page.count_label()->text(), QStringLiteral("共 3 条素材（2 个文件无法读取）"));

        QVERIFY(page.rows()[0].video_path.has_value());
        QVERIFY(page.rows()[2].tags.isEmpty());
        QCOMPARE(page.rows()[2].video_id, QStringLiteral("3.2"));
    }

    void sends_the_lowest_selected_row_to_the_publish_page() {
        TestWorkspace workspace;
        mark_welcomed();
        for (int i = 1; i <= 6; ++i) write_episode(workspace, "1." + std::to_string(i), episode("1." + std::to_string(i), "标题" + std::to_string(i)));
        // Only 1.3 gets a video. 2 * 1048576 bytes is exactly two megabytes, which gives the "2.0
        // MB" checked on the publish page.
        const fs::path video = workspace.make_file("videos/1.3.mp4", 2 * 1048576);
        MainWindow window;
        // Both pages must come from the same window, since sending looks up the main window and
        // fills its publish page.
        auto* page = qobject_cast<MaterialsPage*>(window.page(QStringLiteral("materials")));
        auto* publish = qobject_cast<PublishPage*>(window.page(QStringLiteral("publish")));
        wait_loaded(*page);
        window._switch_page(QStringLiteral("materials"));

        // Rows 5 and 2 are 1.6 and 1.3. The higher one is selected first, so filling in 1.3 shows
        // that position decides and not the order of selection.
        select_rows(page->table(), {5, 2});
        QVERIFY(page->send_button()->isEnabled());
        QTest::mouseClick(page->send_button(), Qt::LeftButton);
        QCOMPARE(window.current_page(), publish);
        QCOMPARE(publish->video_edit()->text(), QString::fromStdString(video.string()));
        QCOMPARE(publish->video_size_label()->text(), QStringLiteral("2.0 MB"));
        QCOMPARE(publish->title_edit()->text(), QStringLiteral("标题3"));
        QCOMPARE(publish->description_edit()->toPlainText(), QStringLiteral("描述1.3"));
        // The tag list arrives as one text joined with a comma and a blank.
        QCOMPARE(publish->tags_edit()->text(), QStringLiteral("a, b, c, d, e"));

        // An episode without a video keeps the video field as it was.
        select_rows(page->table(), {0});
        page->_send_to_publish();
        QCOMPARE(publish->video_edit()->text(), QString::fromStdString(video.string()));
        QCOMPARE(publish->title_edit()->text(), QStringLiteral("标题1"));

        page->table()->clearSelection();
        QVERIFY(!page->send_button()->isEnabled());
    }

    void sending_without_a_window_warns() {
        TestWorkspace workspace;
        write_episode(workspace, "1.1", episode("1.1", "一"));
        MaterialsPage page;
        wait_loaded(page);
        select_rows(page.table(), {0});
        ModalCatcher catcher;
        // The page stands alone here, so there is no main window to hand the episode to, and the
        // user must be told.
        page._send_to_publish();
        QCOMPARE(catcher.boxes.size(), size_t(1));
        QCOMPARE(catcher.boxes[0].title, QStringLiteral("提示"));
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("无法找到主窗口"));
    }

    void deleting_asks_with_the_rows_in_descending_order() {
        TestWorkspace workspace;
        for (int i = 1; i <= 10; ++i) write_episode(workspace, "2." + std::to_string(i), episode("2." + std::to_string(i), "集" + std::to_string(i)));
        workspace.make_file("videos/2.5.mp4");
        MaterialsPage page;
        wait_loaded(page);
        // More than eight rows: eight listed, then the count.
        page.table()->selectAll();
        {
            // The inner block ends this catcher before the next one is made, so each starts with
            // an empty list of boxes. Answering No also keeps all files for the next step.
            ModalCatcher catcher(QMessageBox::No);
            page._delete_selected();
            const QString text = catcher.boxes.at(0).text;
            // Listing goes from the last row up: 2.9 to 2.2 fill the eight places. Rows 2.10 and
            // 2.1 are covered only by the total of ten.
            QVERIFY(text.startsWith(QStringLiteral("确定要删除以下 10 条素材吗？\n\n  2.9: 集9\n  2.8: 集8\n")));
            QVERIFY(text.endsWith(QStringLiteral("\n  2.2: 集2\n  ...等共 10 条\n\n此操作不可恢复。")));
            QCOMPARE(text.count(QStringLiteral("\n  2.")), 8);
        }
        // File-name order: 2.1, 2.10, 2.2, ... 2.9.
        select_rows(page.table(), {2, 5});
        {
            ModalCatcher catcher(QMessageBox::No);
            page._delete_selected();
            QCOMPARE(catcher.boxes.size(), size_t(1));
            QCOMPARE(catcher.boxes[0].title, QStringLiteral("确认删除"));
            QCOMPARE(catcher.boxes[0].text,
                     QStringLiteral("确定要删除以下 2 条素材吗？\n\n  2.5: 集5\n  2.2: 集2\n\n此操作不可恢复。"));
        }
        QVERIFY(fs::exists(workspace.root() / "materials" / "2.5.json"));
        ModalCatcher catcher(QMessageBox::Yes);
        // The refused question left the selection as it was, so the same two episodes are deleted
        // now.
        page._delete_selected();
        wait_loaded(page);
        QVERIFY(!fs::exists(workspace.root() / "materials" / "2.5.json"));
        QVERIFY(!fs::exists(workspace.root() / "materials" / "2.2.json"));
        // Deleting removes the material file only; the episode's video stays.
        QVERIFY(fs::exists(workspace.root() / "videos" / "2.5.mp4"));
        QCOMPARE(page.table()->rowCount(), 8);
    }

    void dropped_json_files_are_copied_under_their_ids() {
        TestWorkspace workspace;
        const fs::path incoming = workspace.root() / "incoming";
        // Without a video_id the file keeps its own name as the id, while named.json is stored as
        // 4.2.json because its id wins over its name.
        write_text(incoming / "4.1.json", "{\"title\": \"无编号\"}");
        write_text(incoming / "named.json", "{\"video_id\": \"4.2\", \"title\": \"二\"}");
        // Joined to the materials folder, this id would lead to escape.json one level up, so the
        // file must be refused.
        write_text(incoming / "evil.json", "{\"video_id\": \"../escape\"}");
        write_text(incoming / "bad.json", "not json");
        write_text(incoming / "notes.txt", "{}");
        // Two days back, so a copy that took the current time instead of the source's could not
        // pass.
        const auto old_time = fs::last_write_time(incoming / "4.1.json") - std::chrono::hours(48);
        fs::last_write_time(incoming / "4.1.json", old_time);

        MaterialsPage page;
        wait_loaded(page);
        // The caller owns the returned data. The events keep only a pointer to it, so it has to
        // live until they have been sent.
        auto urls = [&](std::initializer_list<const char*> names) {
            QList<QUrl> list;
            for (const char* name : names) list << QUrl::fromLocalFile(QString::fromStdString((incoming / name).string()));
            auto* data = new QMimeData;
            data->setUrls(list);
            return data;
        };
        std::unique_ptr<QMimeData> text_only(urls({"notes.txt"}));
        QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, text_only.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&page, &refused);
        QVERIFY(!refused.isAccepted());

        // One JSON file is enough for the drag to be accepted; the other kinds are sorted out on
        // the drop.
        std::unique_ptr<QMimeData> mixed(urls({"4.1.json", "notes.txt", "named.json", "evil.json", "bad.json"}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mixed.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&page, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mixed.get(), Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns after the page has handled the drop, and the wait that follows covers
        // the reading of the new rows.
        QCoreApplication::sendEvent(&page, &drop);
        wait_loaded(page);

        const fs::path materials = workspace.root() / "materials";
        // The file is copied as it is: no reformatting, and no id written into it.
        QCOMPARE(qc::read_file_bytes(materials / "4.1.json"), std::string("{\"title\": \"无编号\"}"));
        QCOMPARE(fs::last_write_time(materials / "4.1.json"), old_time);
        QVERIFY(fs::exists(materials / "4.2.json"));
        QVERIFY(!fs::exists(workspace.root() / "escape.json"));
        QVERIFY(!fs::exists(materials / "notes.txt.json"));
        QCOMPARE(column(page.table(), 0), (QStringList{"4.1", "4.2"}));

        const QStringList again = {QString::fromStdString((incoming / "evil.json").string()),
                                   QString::fromStdString((incoming / "4.1.json").string())};
        // A file whose name is already in the folder is imported again and counts as a success;
        // the refused one is counted and does not stop the rest.
        QCOMPARE(page._import_dropped(again), QStringLiteral("已导入 1 个素材文件\n1 个失败"));
        wait_loaded(page);
    }

    void import_dialog_modes_show_one_panel() {
        TestWorkspace workspace;
        ImportDialog dialog(workspace.root() / "materials");
        // Needed for the isVisible() checks, which are false for every child of a window that
        // isn't shown.
        dialog.show();
        QCOMPARE(dialog.mode_box()->count(), 3);
        for (int mode : {0, 2, 1}) {
            dialog.mode_box()->setCurrentIndex(mode);
            for (int other = 0; other < 3; ++other) QCOMPARE(dialog.panel(other)->isVisible(), other == mode);
        }
        // Zero stands for reading the season from the text, and the box shows words in place of
        // the number.
        QCOMPARE(dialog.season_box()->value(), 0);
        QCOMPARE(dialog.season_box()->text(), QStringLiteral("自动识别"));
        QCOMPARE(dialog.manual_season()->value(), 3);
        QCOMPARE(dialog.manual_episode()->value(), 1);
        QVERIFY(dialog.result_label()->isHidden());

        dialog.set_chosen_files({"/a/1.json", "/a/2.json"});
        dialog.set_chosen_files({});  // a cancelled choice keeps the earlier one
        QCOMPARE(dialog.files_label()->text(), QStringLiteral("已选择 2 个文件"));
        QCOMPARE(dialog.chosen_files().size(), 2);
    }

    void manual_tags_drop_marks_and_blanks() {
        const std::pair<QString, QStringList> cases[] = {
            {QStringLiteral("#番茄 # 种植 #实验 ##基地 #阳台"), {"番茄", "种植", "实验", "基地", "阳台"}},
            {QStringLiteral("a\u3000b  #  c #"), {"a", "b", "c"}},
            {QString(), {}},
        };
        for (const auto& [text, tags] : cases) QCOMPARE(manual_tags(text), tags);
    }

    void manual_entry_needs_title_and_five_tags() {
        TestWorkspace workspace;
        const fs::path materials = workspace.root() / "materials";
        ImportDialog dialog(materials);
        dialog.mode_box()->setCurrentIndex(IMPORT_MANUAL);
        {
            ModalCatcher catcher;
            dialog._do_import();
            // The empty title is reported before _do_import returns. The tag error below is
            // reported later, which is why that check has to poll.
            QCOMPARE(catcher.boxes.size(), size_t(1));
            QCOMPARE(catcher.boxes[0].text, QStringLiteral("标题不能为空"));
        }
        dialog.manual_title()->setText(QStringLiteral("  番茄  "));
        dialog.manual_description()->setPlainText(QStringLiteral("描述"));
        dialog.manual_tags()->setText(QStringLiteral("#a #b #c #d"));
        {
            ModalCatcher catcher;
            dialog._do_import();
            QTRY_COMPARE(catcher.boxes.size(), size_t(1));
            QCOMPARE(catcher.boxes[0].title, QStringLiteral("导入失败"));
            // 3.1 comes from the untouched season and episode boxes, whose defaults are 3 and 1.
            QCOMPARE(catcher.boxes[0].text, QStringLiteral("解析内容时出错：\n\nValidationError: 话题 must contain "
                                                           "exactly 5 tags: 3.1 (got 4)"));
        }
        QVERIFY(!fs::exists(materials / "3.1.json"));
        QVERIFY(dialog.result_label()->isHidden());
        // After a failure the button stays usable, so the input can be corrected in the same
        // dialog.
        QVERIFY(dialog.import_button()->isEnabled());

        dialog.manual_season()->setValue(4);
        dialog.manual_episode()->setValue(12);
        // The blank after one mark and the doubled mark are dropped, leaving exactly a, b, c, d
        // and e.
        dialog.manual_tags()->setText(QStringLiteral("#a # b #c #d ##e"));
        QElapsedTimer timer;
        // Started before the import, so the measured time covers the whole closing delay and can't
        // fall short of it.
        timer.start();
        dialog._do_import();
        QTRY_VERIFY(!dialog.is_importing());
        // Season 4 and episode 12 form the id 4.12, and the blanks around the title are gone.
        QCOMPARE(dialog.result_label()->text(), QStringLiteral("成功导入 1 条素材\n  4.12: 番茄"));
        QCOMPARE(dialog.import_button()->text(), QStringLiteral("导入完成"));
        QVERIFY(!dialog.import_button()->isEnabled());
        const qc::Json written = qc::read_json_file(materials / "4.12.json");
        QCOMPARE(written["tags"].dump(), qc::Json({"a", "b", "c", "d", "e"}).dump());
        QCOMPARE(written["title"].dump(), qc::Json("番茄").dump());
        // No event loop runs between the polling above and this line, so the delayed close can't
        // fire before the spy listens.
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QVERIFY(accepted.wait(5000));
        QVERIFY(timer.elapsed() >= ImportDialog::CLOSE_DELAY_MS);
    }

    void season_text_import() {
        TestWorkspace workspace;
        const fs::path materials = workspace.root() / "materials";
        ImportDialog dialog(materials);
        {
            ModalCatcher catcher;
            // Text made only of blanks and line breaks counts as empty.
            dialog.season_text()->setPlainText(QStringLiteral("  \n "));
            dialog._do_import();
            QCOMPARE(catcher.boxes.size(), size_t(1));
            QCOMPARE(catcher.boxes[0].text, QStringLiteral("请粘贴内容"));
        }
        {
            ModalCatcher catcher;
            // A valid episode but no season line, and the season box still at 0, so no id can be
            // formed.
            dialog.season_text()->setPlainText(QString::fromStdString(season_block(1, "一")));
            dialog._do_import();
            QTRY_COMPARE(catcher.boxes.size(), size_t(1));
            QCOMPARE(catcher.boxes[0].title, QStringLiteral("导入失败"));
            // Names the dialog's season field, not the command line's switch.
            QCOMPARE(catcher.boxes[0].text,
                     QStringLiteral("解析内容时出错：\n\nValidationError: 无法自动识别季数，请在「季数」框中填写季号后再导入"));
        }
        // An older 2.1 is already there, to show that an import replaces it and doesn't skip it.
        write_episode(workspace, "2.1", episode("2.1", "旧"));
        std::string text = "第2季\n";
        for (int i = 1; i <= 10; ++i) text += season_block(i, "集" + std::to_string(i));
        dialog.season_text()->setPlainText(QString::fromStdString(text));
        dialog._do_import();
        QTRY_VERIFY(!dialog.is_importing());
        const QStringList lines = dialog.result_label()->text().split(QLatin1Char('\n'));
        // One headline, eight episodes and the line with the total make ten.
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines[0], QStringLiteral("成功导入 10 条素材"));
        QCOMPARE(lines[1], QStringLiteral("  2.1: 集1"));
        QCOMPARE(lines[9], QStringLiteral("  ...等共 10 条"));
        QCOMPARE(qc::read_json_file(materials / "2.1.json")["title"].dump(), qc::Json("集1").dump());  // replaced
        QCOMPARE(qc::read_json_file(materials / "2.10.json")["title"].dump(), qc::Json("集10").dump());
    }

    void season_number_box_overrides_the_text() {
        TestWorkspace workspace;
        const fs::path materials = workspace.root() / "materials";
        ImportDialog dialog(materials);
        dialog.season_box()->setValue(7);
        // The box says 7 and the text says 2. The second block has only two tags, so the error
        // must name 7.4.
        dialog.season_text()->setPlainText(QString::fromStdString("第2季\n" + season_block(3, "三") + season_block(4, "四", "#a #b")));
        ModalCatcher catcher;
        dialog._do_import();
        QTRY_COMPARE(catcher.boxes.size(), size_t(1));
        QVERIFY(catcher.boxes[0].text.contains(QStringLiteral("exactly 5 tags: 7.4")));
        // The episode before the invalid one stays written.
        QVERIFY(fs::exists(materials / "7.3.json"));
        // Nothing may be written under the season from the text once the box gives one.
        QVERIFY(!fs::exists(materials / "2.3.json"));
    }

    // The dialog splits as the command line does: only a marker that starts a
    // line opens an episode, so a description that mentions another episode
    // imports whole.
    void season_text_splits_only_at_markers_that_start_a_line() {
        TestWorkspace workspace;
        const fs::path materials = workspace.root() / "materials";
        ImportDialog dialog(materials);
        // The season is written as a Chinese numeral, and the marker of episode 3 follows heading
        // marks; both must still be recognised.
        dialog.season_text()->setPlainText(QString::fromStdString(
            "第一季\n" + season_block(2, "二") +
            "## 第3集\n标题：三\n简介：接上回第5集的内容，继续浇水\n话题：#a #b #c #d #e\n"));
        dialog._do_import();
        QTRY_VERIFY(!dialog.is_importing());
        QCOMPARE(dialog.result_label()->text(), QStringLiteral("成功导入 2 条素材\n  1.2: 二\n  1.3: 三"));
        QCOMPARE(qc::read_json_file(materials / "1.3.json")["description"].dump(), qc::Json("接上回第5集的内容，继续浇水").dump());
        QVERIFY(!fs::exists(materials / "1.5.json"));
    }

    void json_files_import_counts_skipped_files() {
        TestWorkspace workspace;
        const fs::path incoming = workspace.root() / "incoming";
        write_text(incoming / "x.json", "{\"video_id\": \"5.1\", \"title\": \"五\"}");
        // A slash in the id would make it a path, so this file is skipped and only counted.
        write_text(incoming / "y.json", "{\"video_id\": \"a/b\"}");
        ImportDialog dialog(workspace.root() / "materials");
        dialog.mode_box()->setCurrentIndex(IMPORT_JSON_FILES);
        dialog.set_chosen_files({QString::fromStdString((incoming / "x.json").string()),
                                 QString::fromStdString((incoming / "y.json").string())});
        dialog._do_import();
        QTRY_VERIFY(!dialog.is_importing());
        // The new file is named after its id, 5.1, not after x.json, and the skipped count follows
        // the list.
        QCOMPARE(dialog.result_label()->text(), QStringLiteral("成功导入 1 条素材\n  5.1: 五\n跳过 1 条"));
        QVERIFY(fs::exists(workspace.root() / "materials" / "5.1.json"));

        // Nothing created: the dialog stays open and "导入" can be pressed again.
        ImportDialog second(workspace.root() / "materials");
        second.mode_box()->setCurrentIndex(IMPORT_JSON_FILES);
        second.set_chosen_files({QString::fromStdString((incoming / "y.json").string())});
        second._do_import();
        QTRY_VERIFY(!second.is_importing());
        QCOMPARE(second.result_label()->text(), QStringLiteral("跳过 1 条"));
        QVERIFY(second.import_button()->isEnabled());
        QSignalSpy accepted(&second, &QDialog::accepted);
        // Waits 300 ms longer than the closing delay, so a close that was wrongly started would be
        // noticed.
        QVERIFY(!accepted.wait(ImportDialog::CLOSE_DELAY_MS + 300));
    }
};

QTEST_MAIN(MaterialsPageTest)
#include "materials_page_test.moc"
