// The material picker: which files are listed and in what order, the table,
// and how a chosen entry fills the publish form.

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest>
#include <fstream>

#include "gui/main_window.h"
#include "gui/pages/publish/material_picker.h"
#include "gui/pages/publish/publish_page.h"
#include "modal_catcher.h"
#include "test_workspace.h"

using namespace qc::gui;

namespace {

// Fills a temporary workspace with material files and checks what load_material_entries keeps of
// them, how MaterialPickerDialog shows the entries, and what PublishPage copies from the chosen
// row. The row numbers in the tests rest on the order write_library leads to: row 0 is 3.10, row 1
// is 3.2 and row 2 is 4.1. The page tests go through a real MainWindow, and a ModalCatcher
// handler, set before _load_from_materials is called, picks the row and closes the dialog. Form
// fields are filled beforehand where a test must show that they survive.
void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Three of these files are usable. The others each fail in their own way: broken.json does not
// parse, list.json holds an array instead of an object, bad-utf8.json has an invalid byte, and
// notes.txt is good JSON under the wrong extension.
void write_library(const TestWorkspace& workspace) {
    const auto materials = workspace.root() / "materials";
    write_text(materials / "3.2.json",
               R"({"video_id": "3.2", "title": "第二集", "description": "短描述", "tags": ["番茄", "种植"]})");
    // 61 characters is one more than the description preview shows, so this entry gets cut.
    write_text(materials / "3.10.json",
               R"({"video_id": "3.10", "title": "第十集", "description": ")" + std::string(61, 'd') +
                   R"(", "tags": ["a", "b", "c", "d", "e"]})");
    // Here the tags are one text instead of an array, with a space after the first hash and two
    // spaces between the tags.
    write_text(materials / "4.1.json", R"({"video_id": "4.1", "title": "话题文本", "tags": "# 番茄  #种植"})");
    write_text(materials / "broken.json", "{not json");
    write_text(materials / "list.json", "[1, 2]");
    // An ordinary literal is needed here, because a raw one would keep \xff as four plain
    // characters. The byte 0xFF never occurs in valid UTF-8.
    write_text(materials / "bad-utf8.json", "{\"title\": \"\xff\"}");
    write_text(materials / "notes.txt", R"({"title": "not listed"})");
}

// Leaves an empty marker file, and has to run before the MainWindow is built.
void mark_welcomed() {
    std::filesystem::create_directories(MainWindow::welcome_marker_path().parent_path());
    std::ofstream(MainWindow::welcome_marker_path());
}

}  // namespace

class MaterialPickerTest : public QObject {
    Q_OBJECT
private slots:
    void lists_readable_json_files_in_file_name_order() {
        TestWorkspace workspace;
        write_library(workspace);
        const auto entries = load_material_entries(workspace.root() / "materials");
        QCOMPARE(entries.size(), size_t(3));
        // Names are compared as text: "3.10" and "3.2" first differ at '1' against '2', so 3.10
        // comes first although episode 2 precedes episode 10.
        QCOMPARE(entries[0].video_id, QStringLiteral("3.10"));
        QCOMPARE(entries[1].video_id, QStringLiteral("3.2"));
        QCOMPARE(entries[1].tags, (QStringList{QStringLiteral("番茄"), QStringLiteral("种植")}));
        // A tags text is split the materials library's way.
        QCOMPARE(entries[2].tags, (QStringList{QStringLiteral("番茄"), QStringLiteral("种植")}));
        // A missing directory gives an empty list instead of an exception.
        QVERIFY(load_material_entries(workspace.root() / "missing").empty());
    }

    void table_shows_id_title_tags_and_description_preview() {
        TestWorkspace workspace;
        write_library(workspace);
        MaterialPickerDialog dialog(load_material_entries(workspace.root() / "materials"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("从素材库选择"));
        QTableWidget* table = dialog.table();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("集号"));
        QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("描述预览"));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("3.10"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("a b c d e"));
        // The 61 characters become the first 60 plus three dots, while the short description in
        // the next row stays as it is.
        QCOMPARE(table->item(0, 3)->text(), QString(60, QLatin1Char('d')) + QStringLiteral("..."));
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("短描述"));
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        QCOMPARE(table->columnWidth(0), 60);
        // Nothing is preselected, so the entry stays empty until a row is chosen.
        QVERIFY(!dialog.selected_entry().has_value());
        table->selectRow(1);
        QCOMPARE(dialog.selected_entry()->title, QStringLiteral("第二集"));
    }

    void double_click_accepts() {
        TestWorkspace workspace;
        write_library(workspace);
        MaterialPickerDialog dialog(load_material_entries(workspace.root() / "materials"));
        dialog.show();
        dialog.table()->selectRow(0);
        // Raising the table's signal directly avoids working out mouse coordinates. The dialog was
        // opened with show(), so no nested event loop has to be ended.
        emit dialog.table()->cellDoubleClicked(0, 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void chosen_entry_fills_the_form_and_existing_video() {
        TestWorkspace workspace;
        write_library(workspace);
        // The file name matches the video_id of row 1, which is how the page finds the video. Its
        // 2 * 1048576 bytes give the "2.0 MB" checked below.
        const auto video = workspace.make_file("videos/3.2.mp4", 2 * 1048576);
        mark_welcomed();
        MainWindow window;
        auto* page = qobject_cast<PublishPage*>(window.page(QStringLiteral("publish")));
        // Material 3.2 names no cover, so this path must still be there after the form is filled.
        page->cover_edit()->setText(QStringLiteral("/covers/keep.png"));

        ModalCatcher catcher;
        catcher.on_dialog = [](QDialog* dialog) {
            auto* picker = qobject_cast<MaterialPickerDialog*>(dialog);
            picker->table()->selectRow(1);
            picker->accept();
        };
        page->_load_from_materials();
        QCOMPARE(page->title_edit()->text(), QStringLiteral("第二集"));
        QCOMPARE(page->description_edit()->toPlainText(), QStringLiteral("短描述"));
        // Tags are joined with commas, the separator at which task_tags later splits the field
        // again.
        QCOMPARE(page->tags_edit()->text(), QStringLiteral("番茄, 种植"));
        QCOMPARE(page->video_edit()->text(), QString::fromStdString(video.string()));
        QCOMPARE(page->video_size_label()->text(), QStringLiteral("2.0 MB"));
        QCOMPARE(page->cover_edit()->text(), QStringLiteral("/covers/keep.png"));
    }

    void missing_video_leaves_the_video_field() {
        TestWorkspace workspace;
        write_library(workspace);
        mark_welcomed();
        MainWindow window;
        auto* page = qobject_cast<PublishPage*>(window.page(QStringLiteral("publish")));
        page->video_edit()->setText(QStringLiteral("/before.mp4"));
        ModalCatcher catcher;
        catcher.on_dialog = [](QDialog* dialog) {
            auto* picker = qobject_cast<MaterialPickerDialog*>(dialog);
            // Row 0 is 3.10, for which the workspace has no video file; the text fields are still
            // filled.
            picker->table()->selectRow(0);
            picker->accept();
        };
        page->_load_from_materials();
        QCOMPARE(page->title_edit()->text(), QStringLiteral("第十集"));
        QCOMPARE(page->tags_edit()->text(), QStringLiteral("a, b, c, d, e"));
        QCOMPARE(page->video_edit()->text(), QStringLiteral("/before.mp4"));
    }

    void empty_values_and_cancel_change_nothing() {
        TestWorkspace workspace;
        // The keys are present but their values are empty, and an empty value must not wipe what
        // the user has typed.
        write_text(workspace.root() / "materials" / "1.1.json", R"({"video_id": "", "title": "", "tags": []})");
        mark_welcomed();
        MainWindow window;
        auto* page = qobject_cast<PublishPage*>(window.page(QStringLiteral("publish")));
        page->title_edit()->setText(QStringLiteral("原标题"));
        page->tags_edit()->setText(QStringLiteral("原标签"));

        ModalCatcher catcher;
        catcher.on_dialog = [](QDialog* dialog) {
            qobject_cast<MaterialPickerDialog*>(dialog)->table()->selectRow(0);
            dialog->accept();
        };
        page->_load_from_materials();
        QCOMPARE(page->title_edit()->text(), QStringLiteral("原标题"));
        QCOMPARE(page->tags_edit()->text(), QStringLiteral("原标签"));

        // Overwriting the file gives the next dialog a title that differs from the form's, so a
        // cancel that copied anything would show.
        write_text(workspace.root() / "materials" / "1.1.json", R"({"title": "新标题"})");
        catcher.on_dialog = [](QDialog* dialog) {
            qobject_cast<MaterialPickerDialog*>(dialog)->table()->selectRow(0);
            dialog->reject();
        };
        page->_load_from_materials();
        QCOMPARE(page->title_edit()->text(), QStringLiteral("原标题"));
        catcher.on_dialog = [](QDialog* dialog) { dialog->accept(); };  // nothing selected
        page->_load_from_materials();
        QCOMPARE(page->title_edit()->text(), QStringLiteral("原标题"));
    }

    void page_without_window_says_so() {
        TestWorkspace workspace;
        // With no main window around it, the page must report this in a box and not open the
        // picker.
        PublishPage page;
        ModalCatcher catcher;
        page._load_from_materials();
        QCOMPARE(catcher.boxes.size(), size_t(1));
        QCOMPARE(catcher.boxes[0].title, QStringLiteral("提示"));
        QCOMPARE(catcher.boxes[0].text, QStringLiteral("无法找到主窗口"));
    }
};

QTEST_MAIN(MaterialPickerTest)
#include "material_picker_test.moc"
