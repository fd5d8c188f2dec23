/*
 * Holds a task's cover and scheduled time against the limits in its platform's tables and throws
 * at the first one broken. The cover is checked before the time, and a limit is looked up only
 * when the task has the part it applies to. The window check gets the current time as an argument,
 * so its outcome does not depend on a clock of its own.
 */
#include "adapters/schedule_window.h"

#include "adapters/cover_image.h"
#include "core/errors.h"
#include "core/schedule_time.h"

namespace qc {

ScheduleWindow ScheduleWindow::of(const AdapterTables& tables) {
    return {tables.integer("SCHEDULE_MIN_MINUTES"), tables.integer("SCHEDULE_MAX_DAYS")};
}

std::string ScheduleWindow::describe() const {
    return std::to_string(min_minutes) + " minutes to " + std::to_string(max_days) + " days ahead";
}

void check_schedule_window(const std::string& scheduled_at, const ScheduleWindow& window,
                           const std::string& platform_name, long long now_epoch_seconds) {
    const ScheduleTime when = parse_scheduled_at(scheduled_at);
    const std::string shown = when.wall_text() + " (" + scheduled_at + ")";
    const std::string rule = platform_name + " schedules " + window.describe() +
                             " (SCHEDULE_MIN_MINUTES, SCHEDULE_MAX_DAYS of its adapter tables)";
    const long long ahead = when.epoch_seconds - now_epoch_seconds;
    // Tested before the minimum so that a past time gets its own message; a time exactly now
    // counts as past, even with a minimum of 0.
    if (ahead <= 0)
        throw ValidationError("scheduled time " + shown + " is in the past; " + rule + ": choose a later time");
    // Minutes to seconds: with a minimum of 120, 7199 s ahead is refused and 7200 s passes.
    if (ahead < window.min_minutes * 60)
        throw ValidationError("scheduled time " + shown + " is too early: " + rule + "; choose a later time");
    // Days to seconds: with a maximum of 14, 1209600 s ahead passes and 1209601 s is refused.
    if (ahead > window.max_days * 86400)
        throw ValidationError("scheduled time " + shown + " is too late: " + rule + "; choose an earlier time");
}

void check_cover_and_schedule(const PublishTask& task, const AdapterTables& tables) {
    const std::string name = display_name(task.platform) + " (" + to_text(task.platform) + ")";
    if (task.cover_path && !task.cover_path->empty())
        check_cover_image(*task.cover_path, tables.integer("COVER_MAX_BYTES"), name);
    // The clock is read at each check, so a task that passed once can be refused later, when less
    // than the minimum is left.
    if (task.scheduled_at)
        check_schedule_window(*task.scheduled_at, ScheduleWindow::of(tables), name, epoch_seconds_now());
}

}  // namespace qc
