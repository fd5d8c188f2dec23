/*
 * Builds the publish form, checks it, and runs one job at a time on a worker thread whose reports
 * update the log, the cards and the progress bar. A start goes through the required fields, then
 * the login check and a confirmation if there are warnings, and copies the form into a PublishJob.
 * Each signal connection carries the number of its run, and run_serial_ moves on when a run is
 * released, so late reports are dropped. worker_ is the current run and is cleared when that run
 * completes, fails to open its store or is released.
 */
#include "gui/pages/publish/publish_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTime>
#include <QVBoxLayout>
#include <cmath>
#include <system_error>

#include "adapters/account_profile.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "gui/desktop_paths.h"
#include "gui/page_host.h"
#include "gui/pages/publish/material_picker.h"
#include "gui/pages/publish/parallel_setting.h"
#include "gui/pages/publish/platform_card.h"
#include "gui/pages/publish/platform_card_grid.h"
#include "gui/pages/publish/publish_form_rules.h"
#include "publishing/account_registry.h"
#include "gui/pages/publish/schedule_field.h"

namespace qc::gui {

namespace {

// Longest time _stop_publish() blocks the GUI thread while the worker's thread ends.
constexpr int STOP_WAIT_MS = 3000;
// _highlight_field() finds this mark in a style sheet by its exact text, so a field must not carry
// the same text as part of its normal style.
const QString ERROR_BORDER = QStringLiteral("border: 2px solid #f38ba8;");

const char* const INTRO_TEXT =
    "Quillcast 是一款本地化的多平台视频一键发布工具，支持 B站/抖音/快手/小红书/视频号 五大平台同时发布。\n"
    "\n"
    "使用步骤：\n"
    "  1. 在「账号管理」中登录各平台账号（首次使用需扫码登录，之后自动保持）\n"
    "  2. 在「素材库」中导入视频和文案素材（可选，也可直接在发布页填写）\n"
    "  3. 在本页面选择视频文件、填写标题/描述/标签\n"
    "  4. 勾选要发布的平台，点击「一键发布」\n"
    "\n"
    "提示：视频号短标题自动截断为10字纯中文；各平台标签格式自动适配。";

QPushButton* secondary_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("secondaryButton"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel* dim_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #585b70; font-size: 11px;"));
    return label;
}

// A platform text that platform_from_text() does not know is shown unchanged, so a log line still
// names something.
QString display_name_of(const QString& platform_value) {
    const auto platform = platform_from_text(platform_value.toStdString());
    return platform ? QString::fromStdString(display_name(*platform)) : platform_value;
}

// not_logged_in_names() takes an entry in the account's folder as the sign of a login. A folder
// that is missing or cannot be read counts as empty: on an error the iterator equals the end
// iterator.
bool folder_has_entries(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) return false;
    return std::filesystem::directory_iterator(folder, error) != std::filesystem::directory_iterator();
}

}  // namespace

PublishPage::PublishPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(16);

    auto* heading = new QLabel(QStringLiteral("一键发布"), this);
    heading->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700; color: #cdd6f4;"));
    layout->addWidget(heading);
    layout->addWidget(build_intro_panel());

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, and the card grid needs that width to decide
    // how many cards go in a row.
    scroll->setWidgetResizable(true);
    // The content goes into the scroll area before it is filled: moving a
    // filled widget tree to a new parent styles every widget in it again.
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(0, 0, 0, 0);
    content_layout->setSpacing(16);
    content_layout->addWidget(build_video_group(content));
    content_layout->addWidget(build_content_group(content));
    content_layout->addWidget(build_platform_group(content));
    content_layout->addWidget(build_action_row(content));
    content_layout->addWidget(build_log_group(content));
    content_layout->addStretch(1);
    layout->addWidget(scroll, 1);
    // Comes after the groups are built: it fills parallel_choice_ from the platform group and may
    // write a problem to log_ from the log group.
    load_parallel_choice();
}

PublishPage::~PublishPage() { release_worker(); }

QWidget* PublishPage::build_intro_panel() {
    intro_panel_ = new QGroupBox(QStringLiteral("使用说明"), this);
    intro_panel_->setStyleSheet(QStringLiteral(
        "QGroupBox { color: #9399c2; border: 1px solid #2d2d41; border-radius: 8px; font-size: 13px; "
        "font-weight: 600; }"));
    auto* layout = new QVBoxLayout(intro_panel_);
    // Its lines are broken by hand and fit the narrowest window, so the label
    // does not wrap: a wrapping label lays its whole text out at several
    // widths to find its height before the first frame.
    auto* text = new QLabel(QString::fromUtf8(INTRO_TEXT), intro_panel_);
    text->setStyleSheet(QStringLiteral("color: #a6adc8; font-size: 12px; font-weight: 400; line-height: 1.5;"));
    layout->addWidget(text);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    intro_toggle_ = secondary_button(QStringLiteral("收起说明"), intro_panel_);
    intro_toggle_->setStyleSheet(QStringLiteral("font-size: 11px; padding: 2px 12px; border-radius: 4px;"));
    connect(intro_toggle_, &QPushButton::clicked, this, &PublishPage::_toggle_intro);
    row->addWidget(intro_toggle_);
    layout->addLayout(row);
    return intro_panel_;
}

QWidget* PublishPage::build_video_group(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("视频文件"), parent);
    auto* row = new QHBoxLayout(group);
    video_edit_ = new QLineEdit(group);
    // The path comes from _browse_video() or apply_material(), and both refresh the size label
    // with it. Typing into the field would leave the label showing the size of another file.
    video_edit_->setReadOnly(true);
    video_edit_->setPlaceholderText(QStringLiteral("选择要发布的视频文件 (mp4)..."));
    row->addWidget(video_edit_, 1);

    auto* browse = secondary_button(QStringLiteral("浏览"), group);
    connect(browse, &QPushButton::clicked, this, &PublishPage::_browse_video);
    row->addWidget(browse);
    auto* from_materials = secondary_button(QStringLiteral("从素材库"), group);
    from_materials->setToolTip(QStringLiteral("从素材库中选择素材，自动填充标题/描述/标签"));
    connect(from_materials, &QPushButton::clicked, this, &PublishPage::_load_from_materials);
    row->addWidget(from_materials);

    // Stays empty until _update_video_info() finds a file it can measure.
    video_size_label_ = new QLabel(group);
    video_size_label_->setStyleSheet(QStringLiteral("color: #9399c2; font-size: 12px; margin-left: 8px;"));
    row->addWidget(video_size_label_);
    return group;
}

QWidget* PublishPage::build_content_group(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("内容信息"), parent);
    auto* grid = new QGridLayout(group);
    grid->setSpacing(12);
    grid->setColumnMinimumWidth(0, 50);
    grid->setColumnStretch(1, 1);

    grid->addWidget(new QLabel(QStringLiteral("标题:"), group), 0, 0);
    title_edit_ = new QLineEdit(group);
    title_edit_->setPlaceholderText(QStringLiteral("输入视频标题..."));
    title_edit_->setMaxLength(TITLE_MAX_LENGTH);
    grid->addWidget(title_edit_, 0, 1);
    auto* title_info = new QVBoxLayout;
    title_info->setSpacing(0);
    title_counter_ = dim_label(QStringLiteral("0/%1").arg(TITLE_MAX_LENGTH), group);
    short_title_label_ = dim_label(QString(), group);
    short_title_label_->hide();
    title_info->addWidget(title_counter_);
    title_info->addWidget(short_title_label_);
    grid->addLayout(title_info, 0, 2);
    // textChanged also fires for setText(), so the counter and the short title follow a title
    // filled in by apply_material() as well as one typed by hand.
    connect(title_edit_, &QLineEdit::textChanged, this, &PublishPage::_update_title_count);
    connect(title_edit_, &QLineEdit::textChanged, this, &PublishPage::_update_short_title);

    grid->addWidget(new QLabel(QStringLiteral("描述:"), group), 1, 0, Qt::AlignTop);
    description_edit_ = new QPlainTextEdit(group);
    description_edit_->setPlaceholderText(QStringLiteral("输入视频描述（可选）..."));
    description_edit_->setMaximumHeight(100);
    grid->addWidget(description_edit_, 1, 1, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("标签:"), group), 2, 0);
    tags_edit_ = new QLineEdit(group);
    tags_edit_->setPlaceholderText(QStringLiteral("用逗号或空格分隔标签，如：青芜集,番茄种植,实验"));
    grid->addWidget(tags_edit_, 2, 1);
    // Text, colour and width match tag_counter_look(0), because no textChanged has come yet to set
    // them.
    tag_counter_ = dim_label(QStringLiteral("0 个"), group);
    tag_counter_->setMinimumWidth(36);
    grid->addWidget(tag_counter_, 2, 2);
    connect(tags_edit_, &QLineEdit::textChanged, this, &PublishPage::_update_tag_count);

    grid->addWidget(new QLabel(QStringLiteral("封面:"), group), 3, 0);
    cover_edit_ = new QLineEdit(group);
    // Filled by _browse_cover() or use_episode_cover(). An empty text means that the job gets no
    // cover.
    cover_edit_->setReadOnly(true);
    cover_edit_->setPlaceholderText(QStringLiteral("选择封面图片（可选，PNG 或 JPEG；留空由平台选择）..."));
    grid->addWidget(cover_edit_, 3, 1);
    auto* browse_cover = secondary_button(QStringLiteral("浏览"), group);
    connect(browse_cover, &QPushButton::clicked, this, &PublishPage::_browse_cover);
    grid->addWidget(browse_cover, 3, 2);

    grid->addWidget(new QLabel(QStringLiteral("时间:"), group), 4, 0);
    schedule_field_ = new ScheduleField(group);
    grid->addWidget(schedule_field_, 4, 1, 1, 2);
    return group;
}

QWidget* PublishPage::build_platform_group(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("发布平台"), parent);
    auto* layout = new QVBoxLayout(group);

    auto* buttons = new QHBoxLayout;
    auto* select_all = secondary_button(QStringLiteral("全选"), group);
    select_all->setMinimumWidth(50);
    connect(select_all, &QPushButton::clicked, this, &PublishPage::_select_all);
    auto* deselect_all = secondary_button(QStringLiteral("取消全选"), group);
    deselect_all->setMinimumWidth(80);
    connect(deselect_all, &QPushButton::clicked, this, &PublishPage::_deselect_all);
    buttons->addWidget(select_all);
    buttons->addWidget(deselect_all);
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(QStringLiteral("同时发布的平台数:"), group));
    parallel_choice_ = new QComboBox(group);
    // The number is stored as item data besides being the label: load_parallel_choice() finds the
    // entry by it and parallel_count() reads it back.
    for (int count = PARALLEL_MIN; count <= PARALLEL_MAX; ++count)
        parallel_choice_->addItem(QString::number(count), count);
    parallel_choice_->setToolTip(QStringLiteral("同时发布的平台数，1 为逐个发布；每个平台使用自己的浏览器"));
    buttons->addWidget(parallel_choice_);
    layout->addLayout(buttons);

    card_grid_ = new PlatformCardGrid(group);
    for (PublishPlatform platform : ALL_PLATFORMS) {
        auto* card = new PlatformCard(platform, card_grid_);
        // The grid owns the card and cards_ only points to it. cards_ keeps the order of
        // ALL_PLATFORMS, which becomes the order of the ticked platforms in a job.
        cards_.push_back(card);
        card_grid_->add_card(card);
    }
    layout->addWidget(card_grid_);
    // Needs the cards, so it comes after the loop; showEvent() repeats it later.
    reload_accounts();
    return group;
}

void PublishPage::load_parallel_choice() {
    const std::filesystem::path root = desktop_workspace_root();
    const ParallelSetting setting = load_parallel_setting(root);
    // The stored value has to lie between PARALLEL_MIN and PARALLEL_MAX. For any other, findData()
    // gives -1, the box shows nothing and parallel_count() reads 0.
    parallel_choice_->setCurrentIndex(parallel_choice_->findData(setting.value));
    if (!setting.problem.empty()) _log(QString::fromStdString(setting.problem));
    // Connected after the stored value is shown, so reading it writes nothing.
    connect(parallel_choice_, &QComboBox::currentIndexChanged, this, &PublishPage::save_parallel_choice);
}

void PublishPage::save_parallel_choice() {
    try {
        // A failed save is logged and the box keeps the new choice. The next job uses it all the
        // same, since parallel_count() reads the box and not the stored setting.
        save_parallel_setting(desktop_workspace_root(), parallel_count());
    } catch (const std::exception& error) {
        _log(QStringLiteral("无法保存同时发布的平台数: ") + QString::fromStdString(describe_error(error)) +
             QStringLiteral("；请确认工作目录可以写入，本次运行仍按所选数目发布"));
    }
}

int PublishPage::parallel_count() const { return parallel_choice_->currentData().toInt(); }

void PublishPage::reload_accounts() {
    const std::filesystem::path root = desktop_workspace_root();
    for (PlatformCard* card : cards_) {
        std::vector<std::string> names;
        try {
            // Read per card inside the loop, so one list that cannot be read does not keep the
            // other cards from getting their accounts.
            names = registered_accounts(root, card->platform());
        } catch (const std::exception&) {
            names.clear();  // a damaged account list leaves the default account; the accounts page says why
        }
        card->set_accounts(names);
    }
}

void PublishPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Accounts may have changed while the page was hidden, so the lists are read again each time
    // it is shown. During a run this is left out, so a reload cannot switch the account shown on a
    // card whose job is under way.
    if (!is_running()) reload_accounts();
}

QWidget* PublishPage::build_action_row(QWidget* parent) {
    auto* row_widget = new QWidget(parent);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);

    progress_ = new QProgressBar(row_widget);
    // The value is a percentage: _on_platform_done() sets it to the share of ticked platforms that
    // are done.
    progress_->setRange(0, 100);
    progress_->hide();
    row->addWidget(progress_, 1);
    row->addStretch(0);

    publish_button_ = new QPushButton(QStringLiteral("一键发布"), row_widget);
    publish_button_->setObjectName(QStringLiteral("primaryButton"));
    publish_button_->setMinimumSize(160, 44);
    publish_button_->setCursor(Qt::PointingHandCursor);
    publish_button_->setStyleSheet(QStringLiteral("font-size: 16px; border-radius: 10px;"));
    connect(publish_button_, &QPushButton::clicked, this, &PublishPage::_start_publish);
    row->addWidget(publish_button_);

    stop_button_ = secondary_button(QStringLiteral("停止"), row_widget);
    stop_button_->setMinimumSize(80, 44);
    stop_button_->setStyleSheet(QStringLiteral("font-size: 14px; border-radius: 10px; color: #f38ba8;"));
    // Shown by enter_running_state() and hidden again by return_to_idle(), so it is on screen only
    // during a run.
    stop_button_->hide();
    connect(stop_button_, &QPushButton::clicked, this, &PublishPage::_stop_publish);
    row->addWidget(stop_button_);
    return row_widget;
}

QWidget* PublishPage::build_log_group(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("发布日志"), parent);
    auto* layout = new QVBoxLayout(group);
    log_ = new QPlainTextEdit(group);
    log_->setReadOnly(true);
    log_->setMaximumHeight(150);
    log_->setPlaceholderText(QStringLiteral("发布日志将在这里显示..."));
    log_->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background-color: #181825; border: 1px solid #2d2d41; border-radius: 6px; "
        "color: #a6adc8; font-family: Consolas, 'Courier New', monospace; font-size: 12px; }"));
    layout->addWidget(log_);
    return group;
}

PlatformCard* PublishPage::card(PublishPlatform platform) const {
    for (PlatformCard* card : cards_)
        if (card->platform() == platform) return card;
    // Callers have to expect null, for a platform that has no card.
    return nullptr;
}

// ---- form helpers ---------------------------------------------------------

void PublishPage::_browse_video() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("选择视频文件"), QString(),
        QStringLiteral("视频文件 (*.mp4 *.avi *.mov *.mkv);;所有文件 (*)"));
    // An empty path means the dialog was cancelled; the earlier choice and its size stay.
    if (path.isEmpty()) return;
    video_edit_->setText(path);
    _update_video_info(path);
}

void PublishPage::_browse_cover() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择封面图片"), QString(),
                                                      QStringLiteral("图片文件 (*.png *.jpg *.jpeg);;所有文件 (*)"));
    if (!path.isEmpty()) cover_edit_->setText(path);
}

// For a path that is no file the size text is empty, which also clears the size of the file chosen
// before.
void PublishPage::_update_video_info(const QString& path) { video_size_label_->setText(video_size_text(form_path(path))); }

void PublishPage::_update_title_count() {
    title_counter_->setText(QStringLiteral("%1/%2").arg(character_count(title_edit_->text())).arg(TITLE_MAX_LENGTH));
}

void PublishPage::_update_short_title() {
    const QString preview = short_title_preview(title_edit_->text());
    short_title_label_->setText(preview.isEmpty() ? QString() : QStringLiteral("视频号: ") + preview);
    short_title_label_->setVisible(!preview.isEmpty());
}

void PublishPage::_update_tag_count() {
    const TagCounterLook look = tag_counter_look(count_tags(tags_edit_->text()));
    tag_counter_->setText(look.text);
    // setStyleSheet() replaces the whole sheet that dim_label() gave the label, so the font size
    // has to be repeated beside the new colour.
    tag_counter_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(look.color.name()));
    tag_counter_->setMinimumWidth(look.min_width);
}

void PublishPage::_select_all() {
    for (PlatformCard* card : cards_) card->checkbox()->setChecked(true);
}

void PublishPage::_deselect_all() {
    for (PlatformCard* card : cards_) card->checkbox()->setChecked(false);
}

void PublishPage::_toggle_intro() {
    intro_shown_ = !intro_shown_;
    // The button is no QLabel, so it stays visible and can bring the text back.
    for (QLabel* label : intro_panel_->findChildren<QLabel*>()) label->setVisible(intro_shown_);
    intro_toggle_->setText(intro_shown_ ? QStringLiteral("收起说明") : QStringLiteral("展开说明"));
}

void PublishPage::_log(const QString& message) {
    log_->appendPlainText(log_line(message, QTime::currentTime()));
    // Scrolls to the newest line even when the user had scrolled up.
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

void PublishPage::_highlight_field(QWidget* field, bool marked) {
    QString style = field->styleSheet();
    // An old mark is removed before a new one is added, so marking a field twice leaves one border
    // and unmarking it gives back the style it had. The rest of the sheet is not touched.
    style.remove(ERROR_BORDER);
    if (marked) style += ERROR_BORDER;
    field->setStyleSheet(style);
}

// ---- material picker ------------------------------------------------------

void PublishPage::_load_from_materials() {
    PageHost* host = find_page_host(this);
    if (!host) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("无法找到主窗口"));
        return;
    }
    if (!host->page(QStringLiteral("materials"))) return;

    MaterialPickerDialog dialog(load_material_entries(desktop_data_root() / "materials"), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // An accepted dialog may still have no entry selected; the form then stays as it is.
    if (const auto entry = dialog.selected_entry()) apply_material(*entry, dialog.use_cover());
}

bool PublishPage::use_episode_cover(const QString& video_id) {
    const auto cover = episode_cover_path(desktop_data_root(), video_id);
    // Without a cover for this video the field keeps what it holds, and the result tells the
    // caller so.
    if (cover) cover_edit_->setText(*cover);
    return cover.has_value();
}

void PublishPage::apply_material(const MaterialEntry& entry, bool use_cover) {
    // The fields an entry lacks keep what the form already holds. The cover is handled first
    // because the code below returns early when the entry has no video id or its file is not in
    // the videos folder.
    if (use_cover) use_episode_cover(entry.video_id);
    if (!entry.title.isEmpty()) title_edit_->setText(entry.title);
    if (!entry.description.isEmpty()) description_edit_->setPlainText(entry.description);
    // task_tags() splits at commas and trims, so it turns this text back into the same tags: "a b"
    // and "c" become "a b, c" and then "a b" and "c" again.
    if (!entry.tags.isEmpty()) tags_edit_->setText(entry.tags.join(QStringLiteral(", ")));
    if (entry.video_id.isEmpty()) return;
    const std::filesystem::path video =
        desktop_data_root() / "videos" / form_path(entry.video_id + QStringLiteral(".mp4"));
    std::error_code error;
    if (!std::filesystem::exists(video, error)) return;
    const QString video_text = QString::fromStdString(path_text(video));
    video_edit_->setText(video_text);
    _update_video_info(video_text);
}

// ---- checking and starting ------------------------------------------------

std::optional<PublishPage::FormCheck> PublishPage::_validate_required() {
    // Marks left by the previous attempt go first, so a field filled in since then is not shown as
    // wrong.
    _highlight_field(video_edit_, false);
    _highlight_field(title_edit_, false);

    // Errors are gathered over the whole form and shown in one box, so the user need not start
    // again to learn of the next one. Warnings travel in the result and do not block.
    QStringList errors;
    FormCheck check;
    check.video_path = video_edit_->text().trimmed();
    bool video_missing = false;
    // With the error_code overload a path that cannot be looked up does not throw; exists() gives
    // false and the video counts as missing.
    std::error_code error;
    if (check.video_path.isEmpty()) {
        errors << QStringLiteral("未选择视频文件");
        video_missing = true;
    } else if (!std::filesystem::exists(form_path(check.video_path), error)) {
        errors << QStringLiteral("视频文件不存在: ") + check.video_path;
        video_missing = true;
    } else if (const double megabytes = file_size_mb(form_path(check.video_path)); megabytes > VIDEO_WARN_MB) {
        // Rounded down to whole MB: 4300.9 reads 4300. A size of -1, for a file that could not be
        // measured, is below the limit and gives no warning.
        check.warnings << QStringLiteral("视频文件过大 (%1MB)，部分平台可能不支持")
                              .arg(static_cast<long long>(std::floor(megabytes)));
    }
    if (video_missing) _highlight_field(video_edit_, true);

    check.title = title_edit_->text().trimmed();
    if (check.title.isEmpty()) {
        errors << QStringLiteral("未输入视频标题");
        _highlight_field(title_edit_, true);
    }

    for (PlatformCard* card : cards_)
        if (card->checkbox()->isChecked()) check.platforms.push_back(card->platform());
    // The cover and schedule check below still runs with an empty platform list, so its errors can
    // appear beside this one.
    if (check.platforms.empty()) errors << QStringLiteral("未选择发布平台");
    // Each ticked platform's cover rules and schedule window, before any run.
    try {
        const QString cover = cover_edit_->text();
        // An empty cover field is passed as nullopt, that is, as no cover at all and not as a
        // cover with an empty path.
        errors << cover_and_schedule_errors(cover.isEmpty() ? std::nullopt : std::optional<QString>(cover),
                                            schedule_field_->scheduled_at(), check.platforms);
    } catch (const ValidationError& error) {
        // The exception becomes one more entry in the list, so the errors found before it are
        // still shown.
        errors << QStringLiteral("定时发布时间无效: ") + QString::fromStdString(error.what());
    }

    if (errors.isEmpty()) return check;
    QMessageBox::critical(this, QStringLiteral("无法发布"), blocked_message(errors));
    // After the box is closed the cursor goes to the first field at fault, the video before the
    // title. With other errors the focus is left alone.
    if (video_missing)
        video_edit_->setFocus();
    else if (check.title.isEmpty())
        title_edit_->setFocus();
    return std::nullopt;
}

QStringList PublishPage::not_logged_in_names(const std::vector<PublishPlatform>& platforms) const {
    const std::filesystem::path root = desktop_workspace_root();
    QStringList names;
    for (PublishPlatform platform : platforms) {
        // An empty account stands for the default account, and so does a platform without a card.
        const std::string account = card(platform) ? card(platform)->account() : std::string();
        // Only the presence of an entry is checked, not whether the login still works, so the
        // result feeds a warning and does not block the run.
        if (folder_has_entries(account_folder(root, to_text(platform), account))) continue;
        QString name = QString::fromStdString(display_name(platform));
        if (!account.empty()) name += QStringLiteral(" · ") + QString::fromStdString(account);
        names << name;
    }
    return names;
}

void PublishPage::_start_publish() {
    // There is one worker_. A second job would overwrite the pointer to the first, which the stop
    // button could then no longer reach.
    if (is_running()) return;
    const auto check = _validate_required();
    if (!check) {
        _log(QStringLiteral("发布被阻止：必填信息未填写"));
        return;
    }

    // The size warning and the login warning go into one list, so the user answers a single
    // question.
    QStringList warnings = check->warnings;
    const QStringList not_logged_in = not_logged_in_names(check->platforms);
    if (!not_logged_in.isEmpty())
        warnings << QStringLiteral("以下平台未登录: ") + not_logged_in.join(QStringLiteral(", ")) +
                        QStringLiteral("（发布时将自动打开登录页）");
    if (!warnings.isEmpty()) {
        const auto answer = QMessageBox::warning(this, QStringLiteral("预检提示"), preflight_message(warnings),
                                                 QMessageBox::Yes | QMessageBox::No);
        // Anything but Yes cancels, closing the box included. Nothing on the page has changed yet,
        // so there is no state to take back.
        if (answer != QMessageBox::Yes) {
            _log(QStringLiteral("发布已取消"));
            return;
        }
    }

    // The job holds its own copies of the form's values, so edits made during the run do not reach
    // it.
    PublishJob job;
    job.video_path = check->video_path;
    job.title = check->title;
    job.description = description_edit_->toPlainText().trimmed();
    job.tags = task_tags(tags_edit_->text());
    job.platforms = check->platforms;
    // Each platform in the job gets an entry here; an empty string is the default account.
    for (PublishPlatform platform : job.platforms)
        if (PlatformCard* chosen = card(platform)) job.accounts[platform] = chosen->account();
    // Without a cover the optional stays unset.
    if (!cover_edit_->text().isEmpty()) job.cover_path = cover_edit_->text();
    job.scheduled_at = schedule_field_->scheduled_at();
    job.parallel = parallel_count();
    if (job.scheduled_at)
        _log(QStringLiteral("定时发布: ") + schedule_field_->time_edit()->text() + QStringLiteral("（本机时间）"));

    // Done before the worker exists, so no report from it can be overwritten by the reset of the
    // cards and the bar.
    enter_running_state();
    worker_ = new PublishWorker(std::move(job), this);
    // Has to be set before start(), because the thread begins its work there.
    if (task_run_) worker_->set_task_run(task_run_);
    // The lambdas below each keep this number. A report may still wait in the event queue when its
    // run is released. If run 1 is stopped, release_worker() makes the serial 2 and the next start
    // makes it 3, so a late report carrying 1 is ignored.
    const int run = ++run_serial_;
    connect(worker_, &PublishWorker::progress, this, [this, run](const QString& text) {
        if (run == run_serial_) _on_progress(text);
    });
    connect(worker_, &PublishWorker::upload_progress, this, [this, run](const QString& platform, int percent) {
        if (run == run_serial_) _on_upload_progress(platform, percent);
    });
    connect(worker_, &PublishWorker::platform_done, this,
            [this, run](const QString& platform, const QString& status, double elapsed) {
                if (run == run_serial_) _on_platform_done(platform, status, elapsed);
            });
    connect(worker_, &PublishWorker::all_done, this, [this, run](const PlatformOutcomes& outcomes) {
        if (run == run_serial_) _on_all_done(outcomes);
    });
    connect(worker_, &PublishWorker::store_failed, this, [this, run](const QString& error) {
        if (run == run_serial_) _on_store_failed(error);
    });
    // The worker deletes itself once its thread has ended, so worker_ must not keep pointing at
    // it: _on_all_done(), _on_store_failed() and release_worker() each clear it.
    connect(worker_, &QThread::finished, worker_, &QObject::deleteLater);
    worker_->start();
    _log(QStringLiteral("开始发布到 %1 个平台...").arg(check->platforms.size()));
}

void PublishPage::enter_running_state() {
    publish_button_->setEnabled(false);
    publish_button_->setText(QStringLiteral("发布中..."));
    stop_button_->show();
    progress_->setValue(0);
    progress_->show();
    // _on_platform_done() counts finished platforms by the text on the cards, so results left from
    // the last run would be counted into this one.
    for (PlatformCard* card : cards_) card->set_status(QStringLiteral("ready"));
}

// A completed run keeps its full bar on screen; a stopped or failed one hides it.
void PublishPage::return_to_idle(bool keep_progress) {
    publish_button_->setEnabled(true);
    publish_button_->setText(QStringLiteral("一键发布"));
    stop_button_->hide();
    if (!keep_progress) progress_->hide();
}

// Detaches the page from its worker without waiting for the thread; _stop_publish() does the
// waiting beforehand. It may be called with no worker, and it moves the serial on even then.
void PublishPage::release_worker() {
    ++run_serial_;  // nothing more from this run reaches the page
    PublishWorker* worker = worker_;
    // Cleared before the worker is cancelled, so the page holds no pointer to an object that is
    // about to be deleted.
    worker_ = nullptr;
    if (!worker) return;
    worker->cancel();
    // Deleted by its finished signal; one already done is deleted here.
    if (worker->isFinished()) worker->deleteLater();
}

// ---- the worker's reports ------------------------------------------------

void PublishPage::_on_progress(const QString& text) { _log(text); }

void PublishPage::_on_upload_progress(const QString& platform, int percent) {
    // This is none of the keys of set_status(), so the card shows it as it is, for example "上传中
    // 42%". It contains neither "成功" nor "失败", so a card that is still uploading does not count as
    // done.
    const QString text = QStringLiteral("上传中 %1%").arg(percent);
    const auto value = platform_from_text(platform.toStdString());
    // A platform text that cannot be read, or one without a card, gets the log line below and
    // nothing else.
    if (PlatformCard* target = value ? card(*value) : nullptr) target->set_status(text);
    _log(QStringLiteral("[%1] %2").arg(display_name_of(platform), text));
}

void PublishPage::_on_platform_done(const QString& platform, const QString& status, double elapsed_seconds) {
    const auto value = platform_from_text(platform.toStdString());
    // Set before the count below, which reads the status back from the cards.
    if (PlatformCard* target = value ? card(*value) : nullptr) target->set_status(status, elapsed_seconds);

    int done = 0;
    int total = 0;
    for (PlatformCard* card : cards_) {
        const QString text = card->status_text();
        // This relies on the wording PlatformCard gives its statuses. If those texts change there,
        // the progress bar stops moving.
        if (text.contains(QStringLiteral("成功")) || text.contains(QStringLiteral("失败"))) ++done;
        if (card->checkbox()->isChecked()) ++total;
    }
    // With 3 boxes ticked the bar goes 33, 66, 100. The boxes are read now and not at the start,
    // so all may have been unticked meanwhile; the check avoids a division by zero.
    if (total > 0) progress_->setValue(done * 100 / total);

    const QString seconds = QString::number(elapsed_seconds, 'f', 1);
    const QString name = display_name_of(platform);
    if (status == QLatin1String("published"))
        _log(QStringLiteral("[OK] %1 发布成功 (%2s)").arg(name, seconds));
    else
        _log(QStringLiteral("[FAIL] %1 发布失败 (%2s)").arg(name, seconds));
}

void PublishPage::_on_all_done(const PlatformOutcomes& outcomes) {
    worker_ = nullptr;  // its thread is ending; it deletes itself
    return_to_idle(true);
    // The bar means that the run is over, not that it went well; the summary below tells how many
    // platforms succeeded.
    progress_->setValue(100);

    int successes = 0;
    // A platform that ended as a draft counts as a success, like a published one.
    for (const PlatformOutcome& outcome : outcomes)
        if (outcome.status == QLatin1String("published") || outcome.status == QLatin1String("drafted")) ++successes;
    // log_line() puts the time in front, so the line break leaves the time on a line of its own
    // and the summary starts on the next.
    _log(QStringLiteral("\n发布完成: %1/%2 成功").arg(successes).arg(outcomes.size()));
    for (const PlatformOutcome& outcome : outcomes)
        if (outcome.error && !outcome.error->isEmpty())
            _log(QStringLiteral("  %1 错误: %2").arg(display_name_of(outcome.platform), *outcome.error));
}

void PublishPage::_on_store_failed(const QString& error) {
    // The page returns to idle before the message box opens: the box runs its own event loop until
    // it is closed, and the buttons should already fit a run that is over.
    worker_ = nullptr;
    return_to_idle(false);
    const QString root = QString::fromStdString(path_text(desktop_workspace_root()));
    _log(QStringLiteral("无法打开任务存储: ") + error);
    // Both values go in with one arg() call, so a "%2" inside the error text is not replaced by
    // the folder.
    QMessageBox::critical(this, QStringLiteral("无法发布"),
                          QStringLiteral("无法打开任务存储，发布未开始：\n%1\n\n请确认工作目录 %2 可以创建和写入"
                                         "（或用 PUBLISHER_LOCAL_HOME 指定其他目录）后再试。")
                              .arg(error, root));
}

void PublishPage::_stop_publish() {
    // worker_ can be set while its thread has already ended, when the last report is still in the
    // queue. The other branch handles that case, and also the one without a worker.
    if (worker_ && worker_->isRunning()) {
        PublishWorker* worker = worker_;
        worker->cancel();
        // Blocks the window for at most STOP_WAIT_MS. Reports sent meanwhile are queued, and the
        // release that follows moves the serial on before they are delivered, so they are dropped.
        // If the time runs out the page lets go anyway, and the finished signal deletes the worker
        // later.
        worker->wait(STOP_WAIT_MS);
        release_worker();
        _log(QStringLiteral("发布已手动停止"));
    } else {
        release_worker();
    }
    // The cards keep their last status, which enter_running_state() resets at the next start.
    return_to_idle(false);
}

}  // namespace qc::gui
