/*
 * Reads a folder's episode files into entries and lets the user choose one in a modal dialog.
 * load_material_entries() does the disk work and the dialog only receives its result, so the table
 * never touches files. Entry index and table row are the same number throughout, which is how
 * selected_entry() gets back from a selection to the full record. The dialog changes no form
 * itself; the caller reads selected_entry() and use_cover() from it.
 */
#include "gui/pages/publish/material_picker.h"

#include <QCheckBox>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>

#include "core/json_files.h"
#include "core/local_paths.h"
#include "gui/pages/publish/publish_form_rules.h"
#include "materials/episode.h"

namespace qc::gui {

namespace {

// The page's material_rows.h declares the same name in qc::gui with the value 80. Including that
// header here would make the plain name ambiguous.
constexpr int DESCRIPTION_PREVIEW_LENGTH = 60;

QString text_of(const std::string& text) { return QString::fromStdString(text); }

// Uses the error-code forms, which do not throw for file system errors: a folder that cannot be
// opened gives an empty list, and an error while stepping ends the loop with the files found so
// far. A directory named "x.json" is left out, as is a file ending in ".JSON".
std::vector<std::filesystem::path> json_files_by_name(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".json" && it->is_regular_file(error)) files.push_back(it->path());
    }
    // Directory iteration has no set order, so the list is sorted. Names compare as text, which
    // puts "10.json" before "2.json".
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return path_text(a.filename()) < path_text(b.filename());
    });
    return files;
}

}  // namespace

std::vector<MaterialEntry> load_material_entries(const std::filesystem::path& folder) {
    std::vector<MaterialEntry> entries;
    for (const auto& file : json_files_by_name(folder)) {
        materials::EpisodeData episode;
        // The try block sits inside the loop so that one bad file costs only its own entry.
        try {
            episode = materials::EpisodeData::from_dict(read_json_file(file));
        } catch (const std::exception&) {
            continue;  // unreadable, not JSON or not an episode object: not listed
        }
        QStringList tags;
        for (const std::string& tag : episode.tags) tags << text_of(tag);
        // The values are matched to MaterialEntry's fields by position; id, title and description
        // are all strings, so a swap would still compile.
        entries.push_back({text_of(episode.video_id), text_of(episode.title), text_of(episode.description), tags});
    }
    return entries;
}

// The entries are moved into the dialog before the body runs, because fill_table() reads entries_
// and not the parameter.
MaterialPickerDialog::MaterialPickerDialog(std::vector<MaterialEntry> entries, QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)) {
    setWindowTitle(QStringLiteral("从素材库选择"));
    setModal(true);
    setMinimumSize(600, 400);
    setStyleSheet(QStringLiteral("QDialog { background-color: #1e1e2e; } QLabel { color: #cdd6f4; }"));

    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("选择一个素材，点击确定后自动填充到发布页"), this);
    hint->setStyleSheet(QStringLiteral("font-size: 12px; color: #9399c2;"));
    layout->addWidget(hint);

    table_ = new QTableWidget(this);
    table_->setColumnCount(4);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("集号"), QStringLiteral("标题"), QStringLiteral("标签"), QStringLiteral("描述预览")});
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Must follow the line above, which sets every column to stretch.
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table_->setColumnWidth(0, 60);
    // The result comes from entries_, so text edited in a cell would be shown but never returned.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    table_->setStyleSheet(QStringLiteral(
        "QTableWidget { background-color: #181825; alternate-background-color: #1e1e2e; font-size: 13px; }"
        "QTableWidget::item:selected { background-color: #313244; }"
        "QHeaderView::section { background-color: #1e1e2e; color: #9399c2; font-size: 12px; font-weight: 600; }"));
    layout->addWidget(table_, 1);
    // Needs the four columns set above, since a table ignores items placed outside its column
    // count.
    fill_table();
    connect(table_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    use_cover_box_ = new QCheckBox(QStringLiteral("使用素材封面"), this);
    use_cover_box_->setToolTip(QStringLiteral("把 covers 文件夹中该集的封面图片填入封面栏"));
    buttons->addWidget(use_cover_box_);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("secondaryButton"));
    cancel->setMinimumWidth(80);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("primaryButton"));
    ok->setMinimumWidth(80);
    // Accepts without checking the selection, so the caller can get an accepted dialog whose
    // selected_entry() is empty.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

// The cells hold display text only: tags are joined by blanks and the description is passed
// through preview_text(), while entries_ keeps the full values.
void MaterialPickerDialog::fill_table() {
    table_->setRowCount(static_cast<int>(entries_.size()));
    for (int row = 0; row < static_cast<int>(entries_.size()); ++row) {
        const MaterialEntry& entry = entries_[static_cast<size_t>(row)];
        const QStringList cells = {entry.video_id, entry.title, entry.tags.join(QLatin1Char(' ')),
                                   preview_text(entry.description, DESCRIPTION_PREVIEW_LENGTH)};
        for (int column = 0; column < cells.size(); ++column)
            table_->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
}

// Can be read after the dialog has closed, as long as the dialog object itself still exists.
bool MaterialPickerDialog::use_cover() const { return use_cover_box_->isChecked(); }

std::optional<MaterialEntry> MaterialPickerDialog::selected_entry() const {
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // selectedItems() promises no row order, so the smallest row is searched for: items in rows 5
    // and 2 return entry 2.
    int first_row = selected.first()->row();
    for (const QTableWidgetItem* item : selected) first_row = std::min(first_row, item->row());
    return entries_[static_cast<size_t>(first_row)];
}

}  // namespace qc::gui
