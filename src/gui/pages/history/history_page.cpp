/*
 * Shows stored publishing results in a table and lets the user filter, reload and inspect them.
 * Opening the page, pressing the refresh button and changing a filter all lead to refresh(), which
 * reads the records in the background and then hands them to fill_table(). That method applies the
 * filters and keeps records_ in step with the table rows, and _show_detail() relies on this to
 * find the record behind a double-clicked row. A serial number decides which of several
 * overlapping readings may fill the table.
 */
#include "gui/pages/history/history_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <system_error>

#include "core/local_paths.h"
#include "core/platform.h"
#include "gui/desktop_paths.h"
#include "gui/pages/shared/background_work.h"
#include "gui/pages/history/history_records.h"
#include "gui/pages/shared/page_widgets.h"
#include "gui/pages/history/result_detail_dialog.h"

namespace qc::gui {

namespace {

const QColor SCREENSHOT_COLOR(QStringLiteral("#89b4fa"));

QComboBox* filter_box(const QStringList& choices, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItems(choices);
    box->setStyleSheet(QStringLiteral("QComboBox { padding: 4px 8px; background-color: #2d2d41; color: #cdd6f4; "
                                      "border-radius: 4px; font-size: 12px; }"));
    return box;
}

// A default QColor is invalid, so leaving the argument out keeps the table's own text color. The
// caller passes the item to setItem, which takes ownership.
QTableWidgetItem* cell(const QString& text, const QColor& color = QColor()) {
    auto* item = new QTableWidgetItem(text);
    if (color.isValid()) item->setForeground(color);
    return item;
}

}  // namespace

std::filesystem::path HistoryPage::data_root() { return desktop_data_root(); }

HistoryPage::HistoryPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(16);
    layout->addWidget(page_heading(QStringLiteral("发布记录"), this));
    layout->addWidget(styled_label(QStringLiteral("查看历史发布状态和结果，双击行查看详情"),
                                   QStringLiteral("font-size: 13px; color: #9399c2; margin-bottom: 8px;"), this));
    layout->addWidget(build_action_row());
    build_table();
    layout->addWidget(table_, 1);
    // Must come last: the reading shows loading_label_ and later uses both filters and table_,
    // which the two build methods create.
    refresh();
}

// Called in the destructor body, while the members used by the callback in refresh() still exist.
HistoryPage::~HistoryPage() { finish_background_work(this); }

QWidget* HistoryPage::build_action_row() {
    auto* row_widget = new QWidget(this);
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);

    refresh_button_ = row_button(QStringLiteral("刷新"), row_widget);
    connect(refresh_button_, &QPushButton::clicked, this, &HistoryPage::refresh);
    row->addWidget(refresh_button_);
    open_folder_button_ = row_button(QStringLiteral("打开日志目录"), row_widget);
    connect(open_folder_button_, &QPushButton::clicked, this, &HistoryPage::_open_data_root);
    row->addWidget(open_folder_button_);
    loading_label_ = styled_label(QStringLiteral("正在读取发布记录..."),
                                  QStringLiteral("font-size: 12px; color: #585b70; margin-left: 8px;"), row_widget);
    loading_label_->hide();
    row->addWidget(loading_label_);
    row->addStretch(1);

    row->addWidget(styled_label(QStringLiteral("筛选平台:"), QStringLiteral("font-size: 12px; color: #9399c2;"),
                                row_widget));
    // The entries are display names, the same form record_passes() compares with, so both sides
    // must keep using display_name().
    QStringList platforms = {FILTER_ALL};
    for (PublishPlatform platform : ALL_PLATFORMS) platforms << QString::fromStdString(display_name(platform));
    platform_filter_ = filter_box(platforms, row_widget);
    row->addWidget(platform_filter_);
    row->addWidget(styled_label(QStringLiteral("状态:"),
                                QStringLiteral("font-size: 12px; color: #9399c2; margin-left: 8px;"), row_widget));
    status_filter_ = filter_box({FILTER_ALL, FILTER_SUCCESS, FILTER_FAILURE}, row_widget);
    row->addWidget(status_filter_);
    // Connected after filter_box() has filled the boxes. Adding the first item selects it and
    // emits this signal, which would otherwise start readings before the table exists.
    connect(platform_filter_, &QComboBox::currentIndexChanged, this, &HistoryPage::refresh);
    connect(status_filter_, &QComboBox::currentIndexChanged, this, &HistoryPage::refresh);
    return row_widget;
}

void HistoryPage::build_table() {
    table_ = new QTableWidget(0, 6, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("平台"), QStringLiteral("视频"),
                                       QStringLiteral("状态"), QStringLiteral("耗时"), QStringLiteral("截图")});
    QHeaderView* header = table_->horizontalHeader();
    // Sets the mode for all six columns, so it has to precede the loop, which then fixes columns
    // 0, 4 and 5. Columns 1, 2 and 3 share the remaining width.
    header->setSectionResizeMode(QHeaderView::Stretch);
    for (const auto& [column, width] : {std::pair{0, 150}, std::pair{4, 70}, std::pair{5, 60}}) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        table_->setColumnWidth(column, width);
    }
    table_->verticalHeader()->hide();
    style_record_table(table_);
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { _show_detail(row); });
}

void HistoryPage::refresh() {
    // If readings 1 and 2 overlap, the result of 1 finds load_serial_ at 2 and returns before it
    // touches loading_ or the label. Both keep showing a load until 2 arrives.
    const int serial = ++load_serial_;
    loading_ = true;
    loading_label_->show();
    // The worker gets its own copy of the root path and uses no member of the page. The second
    // function changes widgets, which Qt permits on the GUI thread alone.
    run_in_background(
        this, [root = data_root()] { return read_history_records(root); },
        [this, serial](std::vector<OrderedJson> records) {
            if (serial != load_serial_) return;  // a later reading replaces this one
            loading_ = false;
            loading_label_->hide();
            fill_table(records);
        });
}

void HistoryPage::fill_table(const std::vector<OrderedJson>& records) {
    // Rows and records_ are emptied together and grow together below, so row n always belongs to
    // records_[n]. Sorting or removing rows in the table alone would make _show_detail() open the
    // wrong record.
    table_->setRowCount(0);
    records_.clear();
    // The filters are read when the records arrive, so the choice on show at that moment counts,
    // not the one from when the reading began.
    const QString platform_choice = platform_filter_->currentText();
    const QString status_choice = status_filter_->currentText();
    for (const OrderedJson& record : records) {
        if (!record_passes(record, platform_choice, status_choice)) continue;
        const HistoryRow row = history_row(record);
        const int index = table_->rowCount();
        table_->insertRow(index);
        table_->setItem(index, 0, cell(row.time));
        table_->setItem(index, 1, cell(row.platform));
        table_->setItem(index, 2, cell(row.video));
        table_->setItem(index, 3, cell(row.status, row.status_color));
        table_->setItem(index, 4, cell(row.elapsed));
        // "-" stands for no screenshots and keeps the default color; a count such as "7张" is
        // highlighted.
        table_->setItem(index, 5,
                        cell(row.screenshots, row.screenshots == QLatin1String("-") ? QColor() : SCREENSHOT_COLOR));
        records_.push_back(record);
    }
}

void HistoryPage::_show_detail(int row) {
    if (row < 0 || row >= static_cast<int>(records_.size())) return;
    // The dialog receives a copy of the record. exec() runs its own event loop, so a reading may
    // finish and replace records_ while the dialog is open.
    ResultDetailDialog dialog(records_[static_cast<size_t>(row)], this);
    dialog.exec();
}

void HistoryPage::_open_data_root() {
    const std::filesystem::path root = data_root();
    const QString text = QString::fromStdString(path_text(root));
    std::error_code error;
    // The error_code overload reports a missing or unreachable path as false instead of throwing.
    if (!std::filesystem::is_directory(root, error)) {
        QMessageBox::information(this, QStringLiteral("提示"),
                                 QStringLiteral("数据目录还不存在：\n%1\n\n完成一次发布后会自动创建。").arg(text));
        return;
    }
    open_folder(text);
}

}  // namespace qc::gui
