/*
 * Shows one record in full: its fields, previews of its screenshots and its raw JSON, in a
 * scrolling column above a row of buttons. The constructor builds everything at once except the
 * previews, which load_previews() decodes in the background and show_previews() inserts above the
 * JSON when they are ready. The dialog owns its copy of the record, and the methods read from
 * that. The folder behind the evidence button is worked out from the record, by evidence_folder(),
 * both when the button is created and when it is clicked.
 */
#include "gui/pages/history/result_detail_dialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <system_error>

#include "core/local_paths.h"
#include "gui/pages/shared/background_work.h"
#include "gui/pages/history/history_records.h"
#include "gui/pages/shared/page_widgets.h"

namespace qc::gui {

namespace {

// A bounding box, not a fixed size: load_previews() keeps the proportions of the image.
const QSize PREVIEW_SIZE(480, 270);
const QString INFO_STYLE = QStringLiteral("font-size: 13px; color: #9399c2;");

bool is_image_name(const QString& path) {
    // suffix() takes what follows the last dot, and lower case makes "shot.v2.PNG" count as "png".
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ||
           suffix == QLatin1String("webp");
}

QLabel* wrapped(const QString& text, const QString& style, QWidget* parent) {
    QLabel* label = styled_label(text, style, parent);
    label->setWordWrap(true);
    // Lets the user select and copy ids, paths, links and error texts with the mouse.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QStringList evidence_paths(const OrderedJson& record) {
    QStringList paths;
    const auto list = record.find("evidence_paths");
    if (list == record.end() || !list->is_array()) return paths;
    // An entry that is not text becomes an empty string instead of being dropped, so the list
    // stays as long as the array. Users of the list must skip the empty ones.
    for (const auto& entry : *list) paths << (entry.is_string() ? QString::fromStdString(entry.get<std::string>()) : QString());
    return paths;
}

}  // namespace

ResultDetailDialog::ResultDetailDialog(OrderedJson record, QWidget* parent)
    : QDialog(parent), record_(std::move(record)) {
    setWindowTitle(QStringLiteral("发布详情"));
    setMinimumSize(560, 480);
    resize(640, 640);
    setStyleSheet(QStringLiteral("QDialog { background-color: #1e1e2e; } QLabel { color: #cdd6f4; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setContentsMargins(24, 24, 24, 24);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(8);
    // The three calls add their parts in screen order. The widgets are created with the dialog as
    // parent and move to the content widget once the column is installed on it.
    add_fields(column);
    add_screenshots(column);
    add_raw_json(column);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    // Reads the member because the parameter has already been moved from. A record that names no
    // folder gets no button; whether the folder exists is checked on the click.
    if (!evidence_folder(record_).isEmpty()) {
        evidence_button_ = secondary_button(QStringLiteral("打开证据目录"), this);
        connect(evidence_button_, &QPushButton::clicked, this, &ResultDetailDialog::_open_evidence_folder);
        buttons->addWidget(evidence_button_);
    }
    buttons->addStretch(1);
    auto* close = secondary_button(QStringLiteral("关闭"), this);
    close->setMinimumWidth(80);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

// Called while the dialog's members still exist, since the callback given in add_screenshots()
// uses them and the dialog may be closed during loading.
ResultDetailDialog::~ResultDetailDialog() { finish_background_work(this); }

void ResultDetailDialog::add_fields(QVBoxLayout* layout) {
    const QString status = record_text(record_, "status");
    const bool success = status == QLatin1String("published") || status == QLatin1String("drafted");
    layout->addWidget(styled_label(QStringLiteral("状态: ") + (status.isEmpty() ? QStringLiteral("未知") : status),
                                   QStringLiteral("font-size: 18px; font-weight: 700; color: %1;")
                                       .arg(success ? QStringLiteral("#a6e3a1") : QStringLiteral("#f38ba8")),
                                   this));

    const std::pair<QString, QString> lines[] = {
        {QStringLiteral("平台"), platform_display_name(record_text(record_, "platform"))},
        {QStringLiteral("时间"), record_time(record_)},
        {QStringLiteral("任务ID"), record_text(record_, "task_id")},
        {QStringLiteral("视频"), record_text(record_, "video_path")},
    };
    for (const auto& [label, value] : lines)
        if (!value.isEmpty()) layout->addWidget(wrapped(label + QStringLiteral(": ") + value, INFO_STYLE, this));

    const auto elapsed = record_.find("elapsed_seconds");
    // The same rule as in history_row(): a missing, non-numeric or zero duration is left out, and
    // 12.34 is shown as 12.3.
    if (elapsed != record_.end() && elapsed->is_number() && elapsed->get<double>() != 0.0)
        layout->addWidget(styled_label(
            QStringLiteral("耗时: %1 秒").arg(QString::number(elapsed->get<double>(), 'f', 1)), INFO_STYLE, this));

    const QString error = record_text(record_, "error");
    if (!error.isEmpty())
        layout->addWidget(wrapped(QStringLiteral("错误: ") + error, QStringLiteral("font-size: 13px; color: #f38ba8;"), this));
    // "result_url" is consulted when the record has no "url" key.
    const QString url = record_text(record_, record_.contains("url") ? "url" : "result_url");
    if (!url.isEmpty())
        layout->addWidget(wrapped(QStringLiteral("链接: ") + url, QStringLiteral("font-size: 13px; color: #89b4fa;"), this));
}

void ResultDetailDialog::add_screenshots(QVBoxLayout* layout) {
    // Without evidence neither the heading nor the loading label is created and no work is
    // started, so show_previews() can count on both the label and the layout.
    if (evidence_paths(record_).isEmpty()) return;
    layout->addWidget(new QLabel(QStringLiteral("截图证据:"), this));
    screenshots_layout_ = new QVBoxLayout;
    screenshots_layout_->setSpacing(8);
    screenshots_pending_ = styled_label(QStringLiteral("正在加载截图..."),
                                        QStringLiteral("font-size: 12px; color: #585b70;"), this);
    screenshots_layout_->addWidget(screenshots_pending_);
    // Adding the still unfinished layout now reserves its place, so previews that arrive later
    // appear above the raw JSON.
    layout->addLayout(screenshots_layout_);
    screenshots_loading_ = true;
    // The worker receives its own copy of the record and does not read the dialog's members from
    // another thread.
    run_in_background(
        this, [record = record_] { return load_previews(record); },
        [this](std::vector<QImage> previews) { show_previews(previews); });
}

void ResultDetailDialog::show_previews(const std::vector<QImage>& previews) {
    screenshots_loading_ = false;
    // The list is empty when no entry was a readable image; the loading label is then reused for
    // that message.
    if (previews.empty()) {
        screenshots_pending_->setText(QStringLiteral("没有可显示的截图"));
        return;
    }
    screenshots_pending_->hide();
    for (const QImage& image : previews) {
        auto* label = new QLabel(this);
        // The worker delivers QImage, which may be used off the GUI thread; the conversion to
        // QPixmap waits until here, where the widgets are made.
        label->setPixmap(QPixmap::fromImage(image));
        label->setStyleSheet(QStringLiteral("border: 1px solid #2d2d41; border-radius: 4px;"));
        // Keeps the label at the size of its picture, so the border fits the image and is not
        // stretched across the column.
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        screenshots_layout_->addWidget(label);
        screenshot_labels_.push_back(label);
    }
}

void ResultDetailDialog::add_raw_json(QVBoxLayout* layout) {
    layout->addWidget(new QLabel(QStringLiteral("原始数据:"), this));
    auto* raw = new QPlainTextEdit(this);
    raw->setObjectName(QStringLiteral("rawJson"));
    raw->setReadOnly(true);
    raw->setMaximumHeight(150);
    // Prints the whole record with an indent of 2. For a batch entry this includes the platform
    // and created_at that append_batch_records() wrote into it.
    raw->setPlainText(QString::fromStdString(record_.dump(2)));
    raw->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { background-color: #181825; border: 1px solid #2d2d41; border-radius: 6px; color: #a6adc8; "
        "font-family: Consolas, monospace; font-size: 11px; padding: 8px; }"));
    layout->addWidget(raw);
}

QString ResultDetailDialog::evidence_folder(const OrderedJson& record) {
    const QString folder = record_text(record, "evidence_dir");
    // record_text() answers "-" for a value that is not text, so that counts as no folder. The
    // folder of the first non-empty screenshot path is used instead: "runs/7/a.png" gives
    // "runs/7".
    if (!folder.isEmpty() && folder != QLatin1String("-")) return folder;
    for (const QString& path : evidence_paths(record))
        if (!path.isEmpty()) return QFileInfo(path).path();
    return {};
}

std::vector<QImage> ResultDetailDialog::load_previews(const OrderedJson& record) {
    std::vector<QImage> previews;
    // The list is cut before the checks below, so an entry that is skipped still uses up one of
    // the MAX_SCREENSHOTS places.
    const QStringList paths = evidence_paths(record).mid(0, MAX_SCREENSHOTS);
    for (const QString& path : paths) {
        // On a stop request the loop ends before the next decode and returns the previews made so
        // far.
        if (background_work_cancelled()) break;
        if (path.isEmpty() || !is_image_name(path) || !QFileInfo(path).isFile()) continue;
        QImage image;
        // A file with an image name but unreadable content is skipped, and the others still load.
        if (!QImageReader(path).read(&image)) continue;
        // The picture is fitted into 480x270: 1920x1080 fills it exactly, while 1000x2000 is
        // limited by its height and becomes 135x270. Smaller pictures are enlarged. Scaling here
        // keeps the full-size image from outliving its loop pass.
        previews.push_back(image.scaled(PREVIEW_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return previews;
}

void ResultDetailDialog::_open_evidence_folder() {
    const QString folder = evidence_folder(record_);
    // The record may be older than the folder's removal, so existence is tested at the click.
    if (!QFileInfo(folder).isDir()) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("证据目录不存在：\n") + folder);
        return;
    }
    open_folder(folder);
}

}  // namespace qc::gui
