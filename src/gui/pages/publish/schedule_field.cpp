/*
 * Reads the picked local time as stored text, checks a cover and time against platform rules, and
 * finds an episode's cover on disk. Widget and core time functions meet only through text in
 * TYPED_FORMAT. The checks and the cover search take plain values, so they work without a
 * ScheduleField.
 */
#include "gui/pages/publish/schedule_field.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <filesystem>
#include <fstream>

#include "adapters/adapter_tables.h"
#include "adapters/cover_image.h"
#include "adapters/schedule_window.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "core/publish_task.h"
#include "core/schedule_time.h"

namespace qc::gui {

namespace {

// Shared by parsing, display and reading back, so all three change together. It has no seconds, so
// these are dropped.
constexpr const char* TYPED_FORMAT = "yyyy-MM-dd HH:mm";

// Judges by content, not extension: a PNG named .jpg passes. Eight bytes cover the whole PNG
// signature; a shorter or unreadable file leaves a shorter or empty head.
bool holds_png_or_jpeg(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    return !image_kind(head).empty();
}

}  // namespace

// Text that does not match the format gives an invalid QDateTime.
QDateTime typed_local_time(const std::string& text) {
    return QDateTime::fromString(QString::fromStdString(text), QString::fromLatin1(TYPED_FORMAT));
}

ScheduleField::ScheduleField(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    checkbox_ = new QCheckBox(QStringLiteral("定时发布"), this);
    checkbox_->setToolTip(QStringLiteral("按本机时区的时间定时发布；每个平台只接受其允许范围内的时间"));
    time_edit_ = new QDateTimeEdit(this);
    time_edit_->setDisplayFormat(QString::fromLatin1(TYPED_FORMAT));
    time_edit_->setCalendarPopup(true);
    time_edit_->setTimeSpec(Qt::LocalTime);
    // Three hours ahead, on the hour, in the zone the typed time is read in:
    // inside every platform's window.
    QDateTime start = typed_local_time(local_wall_text_ahead(3 * 3600));
    // Cutting the minutes shortens the lead to between two and three hours: at 14:50 the start is
    // 17:50, cut to 17:00. The date comes from the shifted time, so 22:30 gives 01:00 the next
    // day.
    start.setTime(QTime(start.time().hour(), 0));
    time_edit_->setDateTime(start);
    time_edit_->setEnabled(false);
    // Reacts only to changes, so the field is disabled by hand above to match the unticked box.
    connect(checkbox_, &QCheckBox::toggled, time_edit_, &QWidget::setEnabled);
    layout->addWidget(checkbox_);
    layout->addWidget(time_edit_, 1);
}

std::optional<QString> ScheduleField::scheduled_at() const {
    if (!checkbox_->isChecked()) return std::nullopt;
    const QString typed = time_edit_->dateTime().toString(QString::fromLatin1(TYPED_FORMAT));
    return QString::fromStdString(scheduled_at_from_local(typed.toStdString()));
}

QStringList cover_and_schedule_errors(const std::optional<QString>& cover_path,
                                      const std::optional<QString>& scheduled_at,
                                      const std::vector<PublishPlatform>& platforms) {
    QStringList errors;
    for (PublishPlatform platform : platforms) {
        PublishTask task;
        task.platform = platform;
        // An empty cover text counts as no cover.
        if (cover_path && !cover_path->isEmpty()) task.cover_path = cover_path->toStdString();
        if (scheduled_at) task.scheduled_at = scheduled_at->toStdString();
        try {
            check_cover_and_schedule(task, AdapterTables::load(platform));
        } catch (const ValidationError& error) {
            // The loop goes on after a refusal, so one platform's error does not hide another's.
            // Exceptions of other types leave the function.
            errors << QString::fromStdString(display_name(platform)) + QStringLiteral(": ") +
                          QString::fromStdString(error.what());
        }
    }
    return errors;
}

std::optional<QString> episode_cover_path(const std::filesystem::path& root, const QString& video_id) {
    // The id becomes part of a file name, so separators, colons and dot names are refused to keep
    // the lookup inside the two folders.
    if (video_id.isEmpty() || video_id == QStringLiteral(".") || video_id == QStringLiteral("..") ||
        video_id.contains(QLatin1Char('/')) || video_id.contains(QLatin1Char('\\')) ||
        video_id.contains(QLatin1Char(':')))
        return std::nullopt;
    // The folder is the outer loop: covers/7.png wins over materials/7.jpg.
    for (const char* folder : {"covers", "materials"})
        for (const char* extension : {".jpg", ".jpeg", ".png"}) {
            // The extension is appended, not replaced, so the id "ep.1" looks for "ep.1.jpg".
            const std::filesystem::path file = root / folder / path_from_text(video_id.toStdString() + extension);
            std::error_code error;
            if (std::filesystem::is_regular_file(file, error) && holds_png_or_jpeg(file))
                return QString::fromStdString(path_text(file));
        }
    return std::nullopt;
}

}  // namespace qc::gui
