/*
 * Lays out the settings page as four groups in a scroll area and runs its cleaning dialogs. The
 * constructor fills the folder rows at once but leaves placeholders in the disk-use and system
 * rows, which are replaced when background work reports back. Each disk-use computation carries a
 * serial number, and its reports are dropped once a newer computation has started. Cleaning runs
 * on the calling thread: it finds the platforms' folders, asks, deletes through the functions of
 * workspace_cleaning.h, tells the result and starts a new computation.
 */
#include "gui/pages/settings/settings_page.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <system_error>

#include "core/local_paths.h"
#include "gui/desktop_paths.h"
#include "gui/pages/shared/background_work.h"
#include "gui/pages/shared/page_widgets.h"
#include "gui/pages/settings/workspace_cleaning.h"

namespace qc::gui {

namespace {

const QString CALCULATING = QStringLiteral("计算中...");
const QString VALUE_STYLE = QStringLiteral("color: #9399c2; font-size: 12px;");

// Label and subfolder of the root. An empty subfolder stands for the root itself.
const std::pair<const char*, const char*> FOLDER_ROWS[] = {
    {"数据根目录:", ""}, {"视频目录:", "videos"}, {"素材目录:", "materials"}, {"封面目录:", "covers"},
    {"平台数据:", "platforms"},
};

// The keys must match those of SizeMap, because show_sizes looks the sizes up by them. A key that
// the map lacks would be shown as zero bytes.
const std::pair<const char*, const char*> STORAGE_ROWS[] = {
    {"videos", "视频文件:"}, {"materials", "素材文件:"},   {"covers", "封面图片:"},
    {"logs", "日志文件:"},   {"screenshots", "截图缓存:"}, {"profiles", "登录数据:"},
};

// Counts in units of 1024 * 1024 bytes with one decimal: 1572864 bytes give "1.5".
QString megabytes(qint64 bytes) { return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1); }

QString folder_text(const std::filesystem::path& path) { return QString::fromStdString(path_text(path)); }

// Shows the wait cursor while a cleaning walks the folders.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to a scope also restores the cursor on an early return or an exception.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore a second time and take off a cursor that it did not set.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

std::filesystem::path SettingsPage::_get_data_root() { return desktop_workspace_root(); }

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    // The folder rows and the data-folder entry keep this root for the life of the page, while
    // disk use and cleaning ask for the root again on each run.
    const std::filesystem::path root = _get_data_root();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(16);
    layout->addWidget(page_heading(QStringLiteral("设置"), this));

    // The groups are taller than the smallest window: they scroll under the heading.
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Placed before it is filled: moving a filled tree restyles all of it.
    auto* content = new QWidget(scroll_);
    scroll_->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(16);
    column->addWidget(build_folders_group(root, content));
    column->addWidget(build_storage_group(content));
    column->addWidget(build_system_group(root, content));
    column->addWidget(build_about_group(content));
    column->addStretch(1);
    layout->addWidget(scroll_, 1);

    // Started last, when the labels that its reports write to exist.
    _calc_disk_usage();
}

// This has to happen before the base class deletes the page's children: the disk-usage workers are
// among them, and Qt aborts the program when a QThread is destroyed while still running. The
// callbacks also write to members of the page, which are still whole here.
SettingsPage::~SettingsPage() { finish_background_work(this); }

QWidget* SettingsPage::build_folders_group(const std::filesystem::path& root, QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("数据目录"), parent);
    auto* grid = new QGridLayout(group);
    grid->setColumnMinimumWidth(0, 90);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const auto& [label, name] : FOLDER_ROWS) {
        // With the root D:/data, the name "videos" gives D:/data/videos and the empty name gives
        // D:/data.
        const QString path = folder_text(*name ? root / name : root);
        grid->addWidget(new QLabel(QString::fromUtf8(label), group), row, 0);
        auto* field = new QLineEdit(path, group);
        field->setReadOnly(true);
        field->setStyleSheet(VALUE_STYLE);
        grid->addWidget(field, row, 1);
        folder_fields_.push_back(field);
        QPushButton* open = secondary_button(QStringLiteral("打开"), group);
        open->setMinimumWidth(50);
        open->setStyleSheet(QStringLiteral("#secondaryButton { padding: 6px 12px; font-size: 13px; }"));
        // The path is captured by value, since the loop variable is gone by the time of a click.
        // The folder is tested at the click because it may be created or removed while the page is
        // open; if it is missing, the click does nothing.
        connect(open, &QPushButton::clicked, this, [path] {
            if (QFileInfo(path).isDir()) open_folder(path);
        });
        grid->addWidget(open, row, 2);
        ++row;
    }
    return group;
}

QWidget* SettingsPage::build_storage_group(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("存储管理"), parent);
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(8);
    for (const auto& [key, label] : STORAGE_ROWS) {
        auto* row = new QHBoxLayout;
        auto* name = new QLabel(QString::fromUtf8(label), group);
        name->setMinimumWidth(90);
        row->addWidget(name);
        // The placeholder stays until show_sizes accepts a result. A later refresh leaves the old
        // size standing until the new one arrives.
        QLabel* value = styled_label(CALCULATING, VALUE_STYLE, group);
        row->addWidget(value, 1);
        // Kept by key so that show_sizes can match labels to sizes whatever the order of the rows.
        size_labels_.insert(QString::fromLatin1(key), value);
        layout->addLayout(row);
    }

    auto* total_row = new QHBoxLayout;
    auto* total_name = new QLabel(QStringLiteral("总占用:"), group);
    total_name->setMinimumWidth(90);
    total_row->addWidget(total_name);
    total_label_ = styled_label(CALCULATING, QStringLiteral("color: #89b4fa; font-size: 13px; font-weight: 600;"), group);
    total_row->addWidget(total_label_);
    total_row->addStretch(1);
    // Empty until the free space is reported, and emptied again when a later report cannot tell
    // it.
    free_label_ = styled_label(QString(), QStringLiteral("color: #585b70; font-size: 11px;"), group);
    total_row->addWidget(free_label_);
    layout->addLayout(total_row);

    auto* buttons = new QHBoxLayout;
    refresh_button_ = secondary_button(QStringLiteral("刷新占用"), group);
    // The button stays enabled during a computation. Another click starts a further worker, and
    // the serial number decides whose result counts.
    connect(refresh_button_, &QPushButton::clicked, this, &SettingsPage::_calc_disk_usage);
    clean_logs_button_ = secondary_button(QStringLiteral("清理日志"), group);
    connect(clean_logs_button_, &QPushButton::clicked, this, &SettingsPage::_clean_logs);
    clean_screenshots_button_ = secondary_button(QStringLiteral("清理截屏缓存"), group);
    connect(clean_screenshots_button_, &QPushButton::clicked, this, &SettingsPage::_clean_screenshots);
    buttons->addWidget(refresh_button_);
    buttons->addWidget(clean_logs_button_);
    buttons->addWidget(clean_screenshots_button_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return group;
}

QWidget* SettingsPage::build_system_group(const std::filesystem::path& root, QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("系统信息"), parent);
    system_grid_ = new QGridLayout(group);
    system_grid_->setColumnMinimumWidth(0, 100);
    system_grid_->setColumnStretch(1, 1);
    system_pending_ = styled_label(QStringLiteral("正在读取系统信息..."), VALUE_STYLE, group);
    // Spans both columns of row 0, which is why show_system_info places its entries from row 1 on.
    system_grid_->addWidget(system_pending_, 0, 0, 1, 2);
    // wmic may take seconds (up to its time-outs), so the window does not wait for it.
    run_in_background(
        this, [root_text = folder_text(root)] { return gather_system_info(root_text); },
        [this](std::vector<SystemInfoEntry> entries) { show_system_info(std::move(entries)); });
    return group;
}

// Receives the gathered entries from the background work started in build_system_group, and swaps
// the placeholder for one row per entry.
void SettingsPage::show_system_info(std::vector<SystemInfoEntry> entries) {
    system_pending_->hide();
    int row = 1;
    for (const SystemInfoEntry& entry : entries) {
        // Aligned to the top so that the name stays beside the first line of a value that wraps.
        system_grid_->addWidget(new QLabel(entry.label, system_grid_->parentWidget()), row, 0, Qt::AlignTop);
        QLabel* value = styled_label(entry.value, VALUE_STYLE, system_grid_->parentWidget());
        value->setWordWrap(true);
        system_grid_->addWidget(value, row, 1);
        ++row;
    }
    // Moved only after the loop has read the entries. From here on system_info_loading() is false,
    // as gather_system_info always returns some entries.
    system_entries_ = std::move(entries);
}

QWidget* SettingsPage::build_about_group(QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("关于"), parent);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(styled_label(QStringLiteral("Quillcast v1.0.0\n多平台视频一键发布工具\n\n"
                                                  "支持平台: B站 / 抖音 / 快手 / 小红书 / 视频号\n"
                                                  "本地运行，账号安全有保障"),
                                   QStringLiteral("color: #9399c2; font-size: 13px; font-weight: 400;"), group));
    return group;
}

// ---- disk usage ---------------------------------------------------------------

void SettingsPage::_calc_disk_usage() {
    // If refresh is clicked while computation 1 runs, disk_serial_ becomes 2. The reports of 1
    // then fail the comparison, and disk_usage_running() stays true until the sizes of 2 are
    // shown.
    const int serial = ++disk_serial_;
    auto* worker = new DiskUsageWorker(_get_data_root(), this);
    // Connected before start() so that no early report is missed. With the page as context object,
    // signals sent from the worker's run() are queued to the page's thread, where labels may be
    // changed.
    connect(worker, &DiskUsageWorker::free_space_ready, this,
            [this, serial](const QString& drive, qint64 bytes, bool known) {
                show_free_space(serial, drive, bytes, known);
            });
    connect(worker, &DiskUsageWorker::result_ready, this,
            [this, serial](const SizeMap& sizes) { show_sizes(serial, sizes); });
    // The worker object belongs to the page's thread, so its deletion waits for that thread's
    // event loop and comes after run() has ended.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

// Leaves shown_serial_ alone: the free space is a separate report, and the computation counts as
// running until its sizes arrive.
void SettingsPage::show_free_space(int serial, const QString& drive, qint64 bytes, bool known) {
    if (serial != disk_serial_) return;  // a later computation is under way
    free_label_->setText(known ? drive + QStringLiteral(" 可用 ") + format_size(static_cast<double>(bytes))
                               : QString());
}

void SettingsPage::show_sizes(int serial, const SizeMap& sizes) {
    if (serial != disk_serial_) return;
    // Makes disk_usage_running() false, as both serials are now equal.
    shown_serial_ = serial;
    // Goes by the labels rather than by the map, so the extra "total" key needs no special case
    // here; a key without a size reads as 0.
    for (auto it = size_labels_.cbegin(); it != size_labels_.cend(); ++it)
        it.value()->setText(format_size(static_cast<double>(sizes.value(it.key(), 0))));
    total_label_->setText(format_size(static_cast<double>(sizes.value(QStringLiteral("total"), 0))));
}

// ---- cleaning -------------------------------------------------------------------

void SettingsPage::_clean_logs() {
    const auto folders = platform_subfolders(_get_data_root(), "logs");
    if (folders.empty()) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("未找到日志目录"));
        return;
    }
    // The number is that of the platform folders that have a logs subfolder, not of the log files.
    // The days are fixed text, so a change of LOG_KEEP_AGE needs a change here too.
    const auto answer = QMessageBox::question(
        this, QStringLiteral("确认清理"),
        QStringLiteral("将清理 %1 个平台的日志文件。\n\n日志保留最近7天，更早的日志将被删除。\n是否继续？")
            .arg(folders.size()),
        QMessageBox::Yes | QMessageBox::No);
    // Closing the dialog in any other way also counts as no.
    if (answer != QMessageBox::Yes) return;

    CleanOutcome outcome;
    int leftovers = 0;
    {
        // The inner scope ends the wait cursor before the result dialog opens.
        BusyCursor busy;
        // The cutoff is taken from the file clock because the files' modification times are
        // compared with it directly. It is computed after the answer, so time spent in the dialog
        // counts.
        outcome = clean_files_older_than(folders, std::filesystem::file_time_type::clock::now() - LOG_KEEP_AGE);
        leftovers = remove_leftovers(_get_data_root());
    }
    QMessageBox::information(this, QStringLiteral("清理完成"),
                             QStringLiteral("已删除 %1 个日志文件\n释放 %2 MB 空间")
                                     .arg(outcome.removed)
                                     .arg(megabytes(outcome.freed)) +
                                 (leftovers > 0 ? QStringLiteral("\n另删除 %1 个残留的临时文件和锁文件").arg(leftovers)
                                                : QString()));
    // The sizes on show are out of date after the deletion.
    _calc_disk_usage();
}

void SettingsPage::_clean_screenshots() {
    const auto folders = platform_subfolders(_get_data_root(), "screenshots");
    if (folders.empty()) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("未找到截图目录"));
        return;
    }
    // Counted before the question so that it can name the number and size of the files. No value
    // means that a file could not be measured, which differs from a tally of zero files.
    std::optional<FileTally> tally;
    {
        BusyCursor busy;
        tally = tally_files(folders);
    }
    if (!tally) return;  // a file could not be measured: nothing is deleted
    if (tally->count == 0) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("截图目录为空，无需清理"));
        return;
    }
    const auto answer = QMessageBox::question(
        this, QStringLiteral("确认清理"),
        QStringLiteral("共 %1 个截图文件，占用 %2 MB\n\n截图用于发布故障排查，如无近期问题可安全删除。\n是否全部删除？")
            .arg(tally->count)
            .arg(megabytes(tally->bytes)),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;

    int deleted = 0;
    {
        BusyCursor busy;
        // Walks the folders afresh and counts the files actually removed, so the number can differ
        // from the one in the question.
        deleted = delete_files_below(folders);
    }
    QMessageBox::information(this, QStringLiteral("清理完成"),
                             QStringLiteral("已删除 %1 个截图文件，释放 %2 MB").arg(deleted).arg(megabytes(tally->bytes)));
    _calc_disk_usage();
}

}  // namespace qc::gui
