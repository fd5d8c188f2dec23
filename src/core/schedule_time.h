#pragma once
// Scheduled publishing times: the stored form, an ISO 8601 local time with
// its offset ("2026-12-20T18:00:00+08:00"), and the local "YYYY-MM-DD HH:MM"
// a person types.

#include <string>

namespace qc {

// One scheduled time: the instant and the wall time the user chose.
struct ScheduleTime {
    long long epoch_seconds = 0;
    // The offset written in the stored text, in seconds east of UTC.
    int offset_seconds = 0;

    // The wall time in the stored offset, "2026-12-20 18:00".
    std::string wall_text() const;
    // The same instant as a wall time in another offset, by a Qt date-time
    // format ("yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss").
    std::string wall_text(int offset_seconds, const std::string& qt_format) const;
};

// Reads a stored scheduled time: "YYYY-MM-DDTHH:MM:SS+HH:MM" (or -HH:MM) with
// whole minutes (platforms schedule to the minute). ValidationError saying
// the form otherwise.
ScheduleTime parse_scheduled_at(const std::string& text);

// The stored form of a local time typed as "YYYY-MM-DD HH:MM", read in the
// local time zone (TZ where set). ValidationError for another form, a date
// that does not exist, or a local time skipped by a clock change.
std::string scheduled_at_from_local(const std::string& text);

// Seconds since the epoch now.
long long epoch_seconds_now();

// The local wall time `seconds_ahead` from now as "YYYY-MM-DD HH:MM", in the
// zone scheduled_at_from_local() reads (TZ where set).
std::string local_wall_text_ahead(long long seconds_ahead);

}  // namespace qc
