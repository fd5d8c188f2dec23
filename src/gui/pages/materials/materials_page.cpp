/*
 * Builds the page's widgets and ties the table to rows_, where a record's index is its table row
 * number. refresh() has a worker read the folder, and fill_table() then replaces rows_ and the
 * cells together. Sending and deleting turn the selected cells into row numbers and look up the
 * records there, never in the cell text. Deleting, importing and dropping change files on disk
 * first and then call refresh(), so the table is rebuilt from the folder and not patched in place.
 */
#include "gui/pages/materials/materials_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <system_error>

#include "core/local_paths.h"
#include "gui/desktop_paths.h"
#include "gui/page_host.h"
#include "gui/pages/shared/background_work.h"
#include "gui/pages/materials/import_dialog.h"
#include "gui/pages/shared/page_widgets.h"
#include "gui/pages/publish/publish_page.h"

namespace qc::gui {

namespace {

const QColor PRESENT_COLOR(QStringLiteral("#a6e3a1"));
const QColor MISSING_VIDEO_COLOR(QStringLiteral("#f38ba8"));
const QColor MISSING_COVER_COLOR(QStringLiteral("#585b70"));
const QColor BROKEN_COLOR(QStringLiteral("#f38ba8"));
// Limit on the captions in the delete question. With 10 records chosen, 8 are listed and a last
// line gives the total of 10, not the 2 left over.
constexpr int DELETE_LISTED = 8;

// An invalid colour, the default, leaves the text in the table's own style. The item starts
// without an owner; setItem() hands it to the table, which deletes it.
QTableWidgetItem* cell(const QString& text, const QColor& color = QColor(), bool centred = false) {
    auto* item = new QTableWidgetItem(text);
    if (color.isValid()) item->setForeground(color);
    if (centred) item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// The caller picks the colour for an absent file, so a missing video stands out in red while a
// missing cover stays grey.
QTableWidgetItem* mark(bool present, const QColor& missing_color) {
    return cell(present ? QStringLiteral("有") : QStringLiteral("无"), present ? PRESENT_COLOR : missing_color, true);
}

// The local ".json" files (exact lower case) among dropped locations.
QStringList json_paths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".json"))) paths << url.toLocalFile();
    return paths;
}

// A broken record shows a placeholder in place of its title, but keeps its id so the user can
// still tell the files apart. Both values go into one arg() call, so a "%2" inside an id is not
// taken for a placeholder.
QString row_caption(const MaterialRow& row) {
    return QStringLiteral("  %1: %2").arg(row.video_id, row.broken() ? QStringLiteral("（文件无法读取）") : row.title);
}

}  // namespace

// Worked out anew on each call; the page keeps no copy of the folders.
MaterialFolders MaterialsPage::folders() { return MaterialFolders::under(desktop_data_root()); }

// refresh() comes last because its result is written to the count label, the table and the send
// button, which the build steps before it create.
MaterialsPage::MaterialsPage(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(16);
    layout->addWidget(build_heading_row());
    layout->addWidget(styled_label(QStringLiteral("管理视频文件和对应的内容素材，点击素材可发送到发布页"),
                                   QStringLiteral("font-size: 13px; color: #9399c2;"), this));
    layout->addWidget(build_button_row());
    build_table();
    layout->addWidget(table_, 1);
    refresh();
}

// Runs while the page's members still exist, because the callback given to run_in_background() in
// refresh() captures this page and writes to them.
MaterialsPage::~MaterialsPage() { finish_background_work(this); }

QWidget* MaterialsPage::build_heading_row() {
    auto* row_widget = new QWidget(this);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(page_heading(QStringLiteral("素材库"), row_widget));
    count_label_ = styled_label(QString(), QStringLiteral("font-size: 13px; color: #585b70; margin-left: 8px;"), row_widget);
    row->addWidget(count_label_);
    row->addStretch(1);
    return row_widget;
}

QWidget* MaterialsPage::build_button_row() {
    auto* row_widget = new QWidget(this);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    import_button_ = new QPushButton(QStringLiteral("导入素材"), row_widget);
    import_button_->setObjectName(QStringLiteral("primaryButton"));
    import_button_->setCursor(Qt::PointingHandCursor);
    import_button_->setMinimumHeight(36);
    import_button_->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600; border-radius: 8px;"));
    // This button and the "新建素材" one open the same dialog and differ only in the mode it starts
    // in.
    connect(import_button_, &QPushButton::clicked, this, [this] { _open_import(IMPORT_SEASON_TEXT); });
    new_button_ = row_button(QStringLiteral("新建素材"), row_widget);
    connect(new_button_, &QPushButton::clicked, this, [this] { _open_import(IMPORT_MANUAL); });
    send_button_ = row_button(QStringLiteral("发送到发布页"), row_widget);
    // Nothing is selected at first, so sending starts disabled; the selection handler in
    // build_table() and fill_table() switch it later. The delete button stays enabled, and
    // _delete_selected() returns early when no row is chosen.
    send_button_->setEnabled(false);
    connect(send_button_, &QPushButton::clicked, this, &MaterialsPage::_send_to_publish);
    delete_button_ = row_button(QStringLiteral("删除选中"), row_widget);
    // The selector matches by object name, so the red text applies only while this button is named
    // secondaryButton.
    delete_button_->setStyleSheet(QStringLiteral("#secondaryButton { font-size: 13px; border-radius: 8px; color: #f38ba8; }"));
    connect(delete_button_, &QPushButton::clicked, this, &MaterialsPage::_delete_selected);
    refresh_button_ = row_button(QStringLiteral("刷新"), row_widget);
    connect(refresh_button_, &QPushButton::clicked, this, &MaterialsPage::refresh);

    for (QPushButton* button : {import_button_, new_button_, send_button_, delete_button_}) row->addWidget(button);
    use_cover_box_ = new QCheckBox(QStringLiteral("使用素材封面"), row_widget);
    use_cover_box_->setToolTip(QStringLiteral("发送到发布页时，把 covers 文件夹中该集的封面图片填入封面栏"));
    row->addWidget(use_cover_box_);
    row->addStretch(1);
    row->addWidget(refresh_button_);
    return row_widget;
}

// The column order set here is the one fill_table() writes by number: 0 id, 1 title, 2 tags, 3
// description, 4 video, 5 cover. Change both together.
void MaterialsPage::build_table() {
    table_ = new QTableWidget(0, 6, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("集号"), QStringLiteral("标题"), QStringLiteral("标签"),
                                       QStringLiteral("描述预览"), QStringLiteral("视频"), QStringLiteral("封面")});
    QHeaderView* header = table_->horizontalHeader();
    // The call without a column sets the mode of every section, so it must come before the loop;
    // after it, the three narrow columns would stretch again.
    header->setSectionResizeMode(QHeaderView::Stretch);
    for (int column : {0, 4, 5}) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        table_->setColumnWidth(column, 60);
    }
    table_->verticalHeader()->hide();
    style_record_table(table_);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(table_, &QTableWidget::itemSelectionChanged, this,
            [this] { send_button_->setEnabled(!table_->selectedItems().isEmpty()); });
    // The clicked cell is ignored: _send_to_publish() works from the selection and takes the
    // topmost selected row.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { _send_to_publish(); });
}

// ---- reading --------------------------------------------------------------

void MaterialsPage::refresh() {
    // Each reading gets its own number, so only the newest may fill the table. If readings 4 and 5
    // overlap, the result of 4 finds load_serial_ at 5 and is dropped, and loading_ stays true
    // until 5 arrives.
    const int serial = ++load_serial_;
    loading_ = true;
    run_in_background(
        this, [folders = folders()] { return read_material_rows(folders); },
        [this, serial](MaterialsSnapshot snapshot) {
            if (serial != load_serial_) return;  // a later reading replaces this one
            loading_ = false;
            fill_table(std::move(snapshot));
        });
}

// Takes the snapshot by value so its rows can be moved into rows_. The old cells are removed
// first, which also clears their selection before the records behind them change.
void MaterialsPage::fill_table(MaterialsSnapshot snapshot) {
    table_->setRowCount(0);
    // Counted before the move on the next line, which takes the rows out of the snapshot.
    const int broken = snapshot.broken_count();
    rows_ = std::move(snapshot.rows);
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (int index = 0; index < static_cast<int>(rows_.size()); ++index) {
        const MaterialRow& row = rows_[static_cast<size_t>(index)];
        table_->setItem(index, 0, cell(row.video_id, QColor(), true));
        // A broken row still gets all six cells: the id, the error with the file's path as
        // tooltip, and dashes in columns 2 to 5. Only the dashes under the two mark columns are
        // centred.
        if (row.broken()) {
            table_->setItem(index, 1, cell(QStringLiteral("文件无法读取: ") + row.error, BROKEN_COLOR));
            table_->item(index, 1)->setToolTip(QString::fromStdString(path_text(row.json_path)));
            for (int column = 2; column < 6; ++column) table_->setItem(index, column, cell(QStringLiteral("-"), QColor(), column >= 4));
            continue;
        }
        table_->setItem(index, 1, cell(row.title));
        table_->setItem(index, 2, cell(row.tags_text));
        table_->setItem(index, 3, cell(description_preview(row.description)));
        table_->setItem(index, 4, mark(row.video_path.has_value(), MISSING_VIDEO_COLOR));
        table_->setItem(index, 5, mark(row.has_cover, MISSING_COVER_COLOR));
    }

    // Broken files are not counted as materials: 12 rows with 2 broken give "共 10 条素材（2 个文件无法读取）".
    QString count = QStringLiteral("共 %1 条素材").arg(static_cast<int>(rows_.size()) - broken);
    if (broken > 0) count += QStringLiteral("（%1 个文件无法读取）").arg(broken);
    // A folder error replaces the whole count text, since a count would say nothing about a folder
    // that could not be read.
    if (!snapshot.folder_error.isEmpty())
        count = QStringLiteral("素材目录无法访问：%1（%2）")
                    .arg(QString::fromStdString(path_text(folders().materials)), snapshot.folder_error);
    count_label_->setText(count);
    // Set directly from the rebuilt table, so the button's state does not depend on a selection
    // signal having fired during the rebuild.
    send_button_->setEnabled(!table_->selectedItems().isEmpty());
}

// One selected row yields an item for each of its selected cells. The set folds these to one
// number and sorts them: cells in rows 4 and 1 give {1, 4}. _send_to_publish() relies on the order
// when it takes front() as the topmost row.
std::vector<int> MaterialsPage::selected_rows() const {
    std::set<int> rows;
    for (const QTableWidgetItem* item : table_->selectedItems()) rows.insert(item->row());
    return {rows.begin(), rows.end()};
}

// ---- actions --------------------------------------------------------------

void MaterialsPage::_open_import(int mode) {
    ImportDialog dialog(folders().materials, this);
    dialog.mode_box()->setCurrentIndex(mode);
    if (dialog.exec() == QDialog::Accepted) refresh();
}

void MaterialsPage::_send_to_publish() {
    const std::vector<int> rows = selected_rows();
    // With several rows selected only the topmost is sent. The bounds test keeps the index within
    // rows_.
    if (rows.empty() || rows.front() >= static_cast<int>(rows_.size())) return;
    const MaterialRow& row = rows_[static_cast<size_t>(rows.front())];

    PageHost* host = find_page_host(this);
    if (!host) {
        QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("无法找到主窗口"));
        return;
    }
    // The cast gives null when the page registered as "publish" is absent or of another type;
    // nothing is sent then.
    auto* publish = qobject_cast<PublishPage*>(host->page(QStringLiteral("publish")));
    if (!publish) return;
    // Stops before the form is touched, so a record without readable content cannot leave it half
    // filled.
    if (row.broken()) {
        QMessageBox::warning(this, QStringLiteral("提示"),
                             QStringLiteral("素材文件无法读取，请修复或删除后再发送：\n%1\n\n%2")
                                 .arg(QString::fromStdString(path_text(row.json_path)), row.error));
        return;
    }

    // Only what the record has is written. An episode without a video or title leaves the form's
    // earlier video or title in place.
    if (row.video_path) {
        const QString video = QString::fromStdString(path_text(*row.video_path));
        publish->video_edit()->setText(video);
        publish->_update_video_info(video);
    }
    if (!row.title.isEmpty()) publish->title_edit()->setText(row.title);
    if (!row.description.isEmpty()) publish->description_edit()->setPlainText(row.description);
    // Uses the list, not tags_text: when the file's "tags" was not a list, the table shows its
    // text but the form's tags stay unchanged.
    if (!row.tags.isEmpty()) publish->tags_edit()->setText(row.tags.join(QStringLiteral(", ")));
    if (use_cover_box_->isChecked()) publish->use_episode_cover(row.video_id);
    // Switching comes last, so the publish page appears with its fields already filled.
    host->_switch_page(QStringLiteral("publish"));
}

// Removes only the JSON files of the selected records; their videos and covers stay on disk.
void MaterialsPage::_delete_selected() {
    std::vector<int> rows = selected_rows();
    // Records are handled from the bottom row up, so rows 2, 5 and 7 are listed in the question as
    // 7, 5, 2.
    std::reverse(rows.begin(), rows.end());
    std::vector<const MaterialRow*> records;
    for (int row : rows)
        if (row < static_cast<int>(rows_.size())) records.push_back(&rows_[static_cast<size_t>(row)]);
    if (records.empty()) return;

    const int count = static_cast<int>(records.size());
    QStringList lines;
    for (int i = 0; i < count && i < DELETE_LISTED; ++i) lines << row_caption(*records[static_cast<size_t>(i)]);
    if (count > DELETE_LISTED) lines << QStringLiteral("  ...等共 %1 条").arg(count);
    // The count is filled in before the captions. As the captions go in last, a percent sign with
    // a digit in a title is not replaced.
    const auto answer = QMessageBox::question(
        this, QStringLiteral("确认删除"),
        QStringLiteral("确定要删除以下 %1 条素材吗？\n\n%2\n\n此操作不可恢复。").arg(count).arg(lines.join(QLatin1Char('\n'))),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;

    for (const MaterialRow* record : records) {
        // With an error code, remove() reports failure without throwing, so one file that cannot
        // be removed does not stop the rest.
        std::error_code error;
        std::filesystem::remove(record->json_path, error);  // already gone: nothing to do
    }
    refresh();
}

// ---- drops ----------------------------------------------------------------

void MaterialsPage::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the drop only if the drag was accepted on entry. One ".json" file among the
    // dragged items is enough; dropEvent() filters out the others.
    if (event->mimeData()->hasUrls() && !json_paths(event->mimeData()->urls()).isEmpty()) event->acceptProposedAction();
}

void MaterialsPage::dropEvent(QDropEvent* event) {
    const QStringList paths = json_paths(event->mimeData()->urls());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    _import_dropped(paths);
}

QString MaterialsPage::_import_dropped(const QStringList& paths) {
    const std::filesystem::path materials = folders().materials;
    int copied = 0;
    int failed = 0;
    for (const QString& path : paths) {
        // Checked here too because this method is public and can be given paths that did not pass
        // through json_paths(). Skipped paths count neither as copied nor as failed.
        if (!path.endsWith(QLatin1String(".json"))) continue;
        // The result holds an error, so a value means failure. Its message is not shown, only
        // counted: three good files and one bad give "已导入 3 个素材文件" and a second line "1 个失败".
        if (import_episode_file(path_from_text(path.toStdString()), materials))
            ++failed;
        else
            ++copied;
    }
    QString text = QStringLiteral("已导入 %1 个素材文件").arg(copied);
    if (failed > 0) text += QStringLiteral("\n%1 个失败").arg(failed);
    QToolTip::showText(mapToGlobal(rect().center()), text, this);
    refresh();
    return text;
}

}  // namespace qc::gui
