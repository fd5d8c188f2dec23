/*
 * Collects one of three kinds of import input and hands it to the matching import function on a
 * background thread. The constructor builds all three panels once, and show_mode switches which
 * one is visible, so input typed in one mode survives a look at another. _do_import checks the
 * input, copies it out of the widgets and starts the job; finish_import then shows the outcome.
 * Between the two, importing_ and the disabled button block a second start. The combo box index,
 * the ImportMode values and the slots of panels_ are the same numbers and must stay in step.
 */
#include "gui/pages/materials/import_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "core/local_paths.h"
#include "gui/pages/shared/background_work.h"
#include "gui/pages/shared/page_widgets.h"

namespace qc::gui {

namespace {

// Shown above the paste field. The text is a narrow literal, so build_text_panel converts it with
// fromUtf8.
const char* const TEXT_HINT =
    "支持格式示例：\n第 1 集\n标题：xxx\n简介：xxx\n话题：#tag1 #tag2 #tag3 #tag4 #tag5\n\n"
    "支持一次粘贴多集内容，自动按「第X集」分割";

// The range is set before the value because a spin box clamps a value to its current range: 150
// for a 1 to 999 box would become 99 under the default limits.
QSpinBox* number_box(int minimum, int maximum, int value, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

}  // namespace

ImportDialog::ImportDialog(std::filesystem::path materials_dir, QWidget* parent)
    : QDialog(parent), materials_dir_(std::move(materials_dir)) {
    setWindowTitle(QStringLiteral("导入素材"));
    setMinimumSize(560, 480);
    setStyleSheet(QStringLiteral("QDialog { background-color: #1e1e2e; } QLabel { color: #cdd6f4; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);

    layout->addWidget(styled_label(QStringLiteral("导入模式："), QStringLiteral("font-size: 14px; font-weight: 600;"), this));
    mode_box_ = new QComboBox(this);
    // The order of these entries is the order of ImportMode: _do_import compares currentIndex with
    // those constants and show_mode uses the index to pick a panel.
    mode_box_->addItems({QStringLiteral("格式化文本粘贴（推荐）"), QStringLiteral("单条手动输入"),
                         QStringLiteral("导入JSON文件")});
    mode_box_->setStyleSheet(QStringLiteral(
        "QComboBox { font-size: 13px; background-color: #2d2d41; color: #cdd6f4; border-radius: 6px; }"
        "QComboBox QAbstractItemView { selection-background-color: #45475a; }"));
    layout->addWidget(mode_box_);

    panels_[IMPORT_SEASON_TEXT] = build_text_panel();
    panels_[IMPORT_MANUAL] = build_manual_panel();
    panels_[IMPORT_JSON_FILES] = build_json_panel();
    // All three panels sit in the layout with the same stretch; a hidden widget takes no room, so
    // the visible one gets the whole area.
    for (QWidget* panel : panels_) layout->addWidget(panel, 1);
    // Connected after panels_ is filled, because show_mode dereferences every slot. Filling the
    // combo box already selected entry 0 before this connection existed, hence the explicit
    // show_mode call below for the first state.
    connect(mode_box_, &QComboBox::currentIndexChanged, this, &ImportDialog::show_mode);
    show_mode(IMPORT_SEASON_TEXT);

    // Stays hidden until finish_import has a summary to show, which can run over several lines.
    result_label_ = styled_label(QString(), QStringLiteral("font-size: 12px; color: #a6e3a1;"), this);
    result_label_->setWordWrap(true);
    result_label_->hide();
    layout->addWidget(result_label_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* cancel = secondary_button(QStringLiteral("取消"), this);
    cancel->setMinimumWidth(80);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    import_button_ = new QPushButton(QStringLiteral("导入"), this);
    import_button_->setObjectName(QStringLiteral("primaryButton"));
    import_button_->setCursor(Qt::PointingHandCursor);
    import_button_->setMinimumWidth(100);
    import_button_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600; border-radius: 8px;"));
    connect(import_button_, &QPushButton::clicked, this, &ImportDialog::_do_import);
    buttons->addWidget(import_button_);
    layout->addLayout(buttons);
}

// The job's completion callback captures this dialog, so background work is wound up here, in the
// destructor body, while the members still exist.
ImportDialog::~ImportDialog() { finish_background_work(this); }

// The returned panel is already owned by the dialog through its parent. The two inputs are kept as
// members for _do_import to read.
QWidget* ImportDialog::build_text_panel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(styled_label(QString::fromUtf8(TEXT_HINT), QStringLiteral("font-size: 11px; color: #585b70;"), panel));
    season_text_ = new QPlainTextEdit(panel);
    season_text_->setPlaceholderText(QStringLiteral("在此粘贴格式化内容..."));
    season_text_->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background-color: #181825; border: 1px solid #2d2d41; border-radius: 6px; font-size: 13px; }"));
    layout->addWidget(season_text_, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(styled_label(QStringLiteral("季数（留空自动识别）："), QStringLiteral("font-size: 12px; color: #9399c2;"), panel));
    // A spin box shows its special text in place of its minimum, so 0 appears as "自动识别".
    // import_season_text treats that same 0 as no chosen season; raising the minimum would break
    // automatic detection.
    season_box_ = number_box(0, 99, 0, panel);
    season_box_->setSpecialValueText(QStringLiteral("自动识别"));
    row->addWidget(season_box_);
    row->addStretch(1);
    layout->addLayout(row);
    return panel;
}

// Lays the fields out in four columns: season and episode share the first row, and the title,
// description and tags each span the three columns after their label.
QWidget* ImportDialog::build_manual_panel() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("季号:"), panel), 0, 0);
    // The boxes keep season within 1 to 99 and episode within 1 to 999, which is why _do_import
    // checks the title but not these numbers.
    manual_season_ = number_box(1, 99, 3, panel);
    grid->addWidget(manual_season_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("集号:"), panel), 0, 2);
    manual_episode_ = number_box(1, 999, 1, panel);
    grid->addWidget(manual_episode_, 0, 3);

    grid->addWidget(new QLabel(QStringLiteral("标题:"), panel), 1, 0);
    manual_title_ = new QLineEdit(panel);
    manual_title_->setMaximumHeight(36);
    manual_title_->setPlaceholderText(QStringLiteral("输入标题..."));
    grid->addWidget(manual_title_, 1, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("简介:"), panel), 2, 0, Qt::AlignTop);
    manual_description_ = new QTextEdit(panel);
    // Pasted formatting is dropped on entry, so what the user sees matches the plain text that
    // _do_import reads.
    manual_description_->setAcceptRichText(false);
    manual_description_->setPlaceholderText(QStringLiteral("输入描述..."));
    grid->addWidget(manual_description_, 2, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("话题:"), panel), 3, 0);
    manual_tags_ = new QLineEdit(panel);
    manual_tags_->setMaximumHeight(36);
    manual_tags_->setPlaceholderText(QStringLiteral("#tag1 #tag2 #tag3 #tag4 #tag5"));
    grid->addWidget(manual_tags_, 3, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Extra height goes to the description row; the single-line fields keep theirs.
    grid->setRowStretch(2, 1);
    return panel;
}

QWidget* ImportDialog::build_json_panel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(styled_label(QStringLiteral("选择 .json 素材文件（每集一个文件）"),
                                   QStringLiteral("font-size: 12px; color: #9399c2;"), panel));
    // Kept as a member because set_chosen_files replaces both its text and its grey colour once
    // files are chosen.
    files_label_ = styled_label(QStringLiteral("未选择文件"), QStringLiteral("font-size: 12px; color: #585b70;"), panel);
    layout->addWidget(files_label_);
    auto* row = new QHBoxLayout;
    QPushButton* choose = secondary_button(QStringLiteral("选择文件"), panel);
    connect(choose, &QPushButton::clicked, this, &ImportDialog::choose_files);
    row->addWidget(choose);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    return panel;
}

// Exactly one panel is visible for modes 0 to 2. An index of -1, which a combo box reports when
// nothing is selected, would hide all three.
void ImportDialog::show_mode(int mode) {
    for (int index = 0; index < 3; ++index) panels_[index]->setVisible(index == mode);
}

void ImportDialog::choose_files() {
    // The file dialog opens in the materials folder and returns an empty list when cancelled, a
    // case set_chosen_files handles.
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QStringLiteral("选择素材JSON文件"), QString::fromStdString(path_text(materials_dir_)),
        QStringLiteral("JSON文件 (*.json);;所有文件 (*)"));
    set_chosen_files(files);
}

void ImportDialog::set_chosen_files(const QStringList& files) {
    if (files.isEmpty()) return;  // a cancelled choice keeps the earlier one
    // A new choice replaces the list instead of adding to it: choosing three files and then two
    // leaves two.
    chosen_files_ = files;
    files_label_->setText(QStringLiteral("已选择 %1 个文件").arg(files.size()));
    files_label_->setStyleSheet(QStringLiteral("font-size: 12px; color: #a6e3a1;"));
}

// Each branch either warns and returns with the dialog unchanged, or leaves a ready job in work.
// The busy state is set after the checks, so a rejected input needs no cleanup.
void ImportDialog::_do_import() {
    // The disabled button stops clicks, but this method is public and can be called directly, so
    // the flag guards it as well.
    if (importing_) return;
    const int mode = mode_box_->currentIndex();
    std::function<ImportOutcome()> work;
    if (mode == IMPORT_SEASON_TEXT) {
        // Blank input is judged on a trimmed copy, while the import receives the text exactly as
        // pasted.
        const QString text = season_text_->toPlainText();
        if (text.trimmed().isEmpty()) {
            QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("请粘贴内容"));
            return;
        }
        // Everything the job needs is captured by value here on the GUI thread. Widgets must not
        // be read from a worker thread, and the user can go on editing while the job runs.
        work = [dir = materials_dir_, text, season = season_box_->value()] {
            return import_season_text(dir, text, season);
        };
    } else if (mode == IMPORT_MANUAL) {
        const QString title = manual_title_->text().trimmed();
        if (title.isEmpty()) {
            QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("标题不能为空"));
            return;
        }
        work = [dir = materials_dir_, season = manual_season_->value(), episode = manual_episode_->value(), title,
                description = manual_description_->toPlainText(), tags = manual_tags_->text()] {
            return import_manual_episode(dir, season, episode, title, description, tags);
        };
    } else {
        work = [dir = materials_dir_, files = chosen_files_] { return import_json_files(dir, files); };
    }

    // The busy state is in place before the job starts; finish_import is its counterpart and
    // undoes all three changes.
    importing_ = true;
    import_button_->setEnabled(false);
    import_button_->setText(QStringLiteral("导入中..."));
    run_in_background(this, std::move(work), [this](ImportOutcome outcome) { finish_import(outcome); });
}

// The button is restored first, so an error or an import that created nothing leaves the dialog
// ready for another try. A successful import then disables it again until the dialog closes.
void ImportDialog::finish_import(const ImportOutcome& outcome) {
    importing_ = false;
    import_button_->setText(QStringLiteral("导入"));
    import_button_->setEnabled(true);
    if (outcome.error) {
        QMessageBox::warning(this, QStringLiteral("导入失败"), QStringLiteral("解析内容时出错：\n\n") + *outcome.error);
        return;
    }
    result_label_->setText(import_summary(outcome.entries));
    result_label_->show();
    // With, say, two skipped entries and none created, the summary stays on screen and the dialog
    // stays open.
    if (outcome.created_count() == 0) return;
    import_button_->setText(QStringLiteral("导入完成"));
    import_button_->setEnabled(false);
    // The delay leaves 1.5 seconds to read the summary. Passing this as the timer's context
    // cancels the call if the dialog is destroyed sooner.
    QTimer::singleShot(CLOSE_DELAY_MS, this, &QDialog::accept);
}

}  // namespace qc::gui
