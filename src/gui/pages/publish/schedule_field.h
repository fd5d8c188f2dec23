#pragma once
// The publish page's 定时发布 control: a check box and a local date-time
// field, and the checks of a chosen cover and time against each ticked
// platform's rules before a run starts.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/platform.h"

class QCheckBox;
class QDateTimeEdit;

namespace qc::gui {

// The field's date and time for a typed local "YYYY-MM-DD HH:MM".
QDateTime typed_local_time(const std::string& text);

class ScheduleField : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleField(QWidget* parent = nullptr);

    QCheckBox* checkbox() const { return checkbox_; }
    QDateTimeEdit* time_edit() const { return time_edit_; }

    // The stored form of the chosen local time ("2026-12-20T18:00:00+08:00"),
    // nothing when 定时发布 is not ticked.
    std::optional<QString> scheduled_at() const;

private:
    QCheckBox* checkbox_ = nullptr;
    QDateTimeEdit* time_edit_ = nullptr;
};

// One line per ticked platform whose rules refuse the cover (not a PNG or
// JPEG image, too large) or the scheduled time (outside its window), e.g.
// "抖音: scheduled time ... is too early: ...". Empty when all is well.
QStringList cover_and_schedule_errors(const std::optional<QString>& cover_path,
                                      const std::optional<QString>& scheduled_at,
                                      const std::vector<PublishPlatform>& platforms);

// The episode's cover image in covers/ (else in materials/) under `root`:
// ID.jpg, ID.jpeg or ID.png holding a PNG or JPEG image; nothing otherwise.
std::optional<QString> episode_cover_path(const std::filesystem::path& root, const QString& video_id);

}  // namespace qc::gui
