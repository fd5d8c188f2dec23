#pragma once
// How far ahead a platform lets a work be scheduled, and the checks a task's
// cover and schedule pass before any browser starts.

#include <string>

#include "adapters/adapter_tables.h"
#include "core/publish_task.h"

namespace qc {

// From the platform's tables: SCHEDULE_MIN_MINUTES, SCHEDULE_MAX_DAYS.
struct ScheduleWindow {
    long long min_minutes = 0;
    long long max_days = 0;

    static ScheduleWindow of(const AdapterTables& tables);
    // "120 minutes to 14 days ahead".
    std::string describe() const;
};

// Refuses (ValidationError naming the platform's window) a scheduled time
// that is not of the stored form, lies in the past, or lies outside the
// window counted from `now_epoch_seconds`. Bounds are inclusive.
void check_schedule_window(const std::string& scheduled_at, const ScheduleWindow& window,
                           const std::string& platform_name, long long now_epoch_seconds);

// The checks of a task's cover image (check_cover_image) and schedule
// (check_schedule_window, now) by the platform's tables; a task with neither
// passes untouched.
void check_cover_and_schedule(const PublishTask& task, const AdapterTables& tables);

}  // namespace qc
