/*
 * Moves scheduled times between stored text with an offset, an instant in epoch seconds, and local
 * wall text. parse_scheduled_at reads the stored form into a ScheduleTime, whose wall_text methods
 * print it in the stored offset or another one. scheduled_at_from_local turns typed local text
 * into the stored form. The functions that need the local zone ask zone_named_by_tz first, so
 * typed and printed times refer to the same zone.
 */
#include "core/schedule_time.h"

#include <cstdlib>
#include <optional>

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include "core/errors.h"

namespace qc {

namespace {

QDateTime in_offset(long long epoch_seconds, int offset_seconds) {
    return QDateTime::fromSecsSinceEpoch(epoch_seconds, Qt::OffsetFromUTC, offset_seconds);
}

// "+08:00", "-03:30", "+00:00" (never "Z").
std::string offset_text(int offset_seconds) {
    // The sign is set aside before dividing, so -12600 seconds gives 210 minutes and then
    // "-03:30". Seconds short of a whole minute are dropped.
    const int minutes = std::abs(offset_seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(offset_seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

// Windows' C runtime reads only its own TZ forms ("EST5EDT") and Qt's local
// time there follows the system zone, so an IANA name in TZ ("Asia/Shanghai")
// is honoured through QTimeZone. Elsewhere Qt's local time already follows TZ.
std::optional<QTimeZone> zone_named_by_tz() {
#ifdef _WIN32
    const QByteArray zone_name = qgetenv("TZ");
    if (!zone_name.isEmpty()) {
        // A name Qt does not know gives an invalid zone and falls through to nullopt, which leaves
        // the callers with Qt's own local time.
        const QTimeZone zone(zone_name);
        if (zone.isValid()) return zone;
    }
#endif
    return std::nullopt;
}

// The wall time in the local zone.
QDateTime local_wall_time(const QDate& date, const QTime& time) {
    if (const auto zone = zone_named_by_tz()) return QDateTime(date, time, *zone);
    return QDateTime(date, time, Qt::LocalTime);
}

// Converting to the named zone keeps the instant and changes only the wall time, matching the zone
// in which local_wall_time reads typed text.
QDateTime local_now() {
    const QDateTime now = QDateTime::currentDateTime();
    if (const auto zone = zone_named_by_tz()) return now.toTimeZone(*zone);
    return now;
}

}  // namespace

std::string ScheduleTime::wall_text() const { return wall_text(offset_seconds, "yyyy-MM-dd HH:mm"); }

// The instant stays fixed and only its display shifts: 2026-12-20T18:00:00+08:00 printed with
// offset 0 reads 10:00 on the same day.
std::string ScheduleTime::wall_text(int offset, const std::string& qt_format) const {
    return in_offset(epoch_seconds, offset).toString(QString::fromStdString(qt_format)).toStdString();
}

ScheduleTime parse_scheduled_at(const std::string& text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})([+-])(\d{2}):(\d{2})$)"));
    const auto match = form.match(QString::fromStdString(text));
    const std::string expected = " (expected an ISO 8601 local time with its offset, e.g. 2026-12-20T18:00:00+08:00)";
    if (!match.hasMatch()) throw ValidationError("scheduled_at is not a date and time: " + text + expected);
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    const int offset_hours = match.captured(8).toInt();
    const int offset_minutes = match.captured(9).toInt();
    // The pattern checks only digits and punctuation. QDate and QTime take impossible numbers and
    // become invalid, so 2026-02-30 or 25:00 is caught here. Offset hours and minutes are checked
    // separately, so +08:75 is refused.
    if (!date.isValid() || !time.isValid() || offset_hours > 14 || offset_minutes > 59)
        throw ValidationError("scheduled_at names a date or time that does not exist: " + text + expected);
    if (time.second() != 0)
        throw ValidationError("scheduled_at must fall on a whole minute (platforms schedule to the minute): " + text);
    const int sign = match.captured(7) == QStringLiteral("-") ? -1 : 1;
    ScheduleTime parsed;
    // The sign covers hours and minutes together: "-03:30" gives -(3 * 3600 + 30 * 60) = -12600.
    // The instant then follows from the text alone, whatever zone the machine is in.
    parsed.offset_seconds = sign * (offset_hours * 3600 + offset_minutes * 60);
    parsed.epoch_seconds =
        QDateTime(date, time, Qt::OffsetFromUTC, parsed.offset_seconds).toSecsSinceEpoch();
    return parsed;
}

std::string scheduled_at_from_local(const std::string& text) {
    static const QRegularExpression form(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})$)"));
    const auto match = form.match(QString::fromStdString(text));
    if (!match.hasMatch())
        throw ValidationError("--schedule must be a local date and time as \"YYYY-MM-DD HH:MM\", e.g. "
                              "\"2026-12-20 18:00\": " + text);
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt());
    if (!date.isValid() || !time.isValid())
        throw ValidationError("--schedule names a date or time that does not exist: " + text);
    const QDateTime local = local_wall_time(date, time);
    // A time skipped by a clock change comes back moved; refuse it rather than shift it.
    if (!local.isValid() || local.date() != date || local.time() != time)
        throw ValidationError("--schedule names a local time that the clock skips (a daylight-saving change): " +
                              text + "; choose another time");
    // The offset is the one in force at the chosen time, not today's, so in a zone with summer
    // time a July and a December date get different offsets. The seconds are 00 because the time
    // was built from hours and minutes, which satisfies the whole-minute rule of
    // parse_scheduled_at.
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + offset_text(local.offsetFromUtc());
}

long long epoch_seconds_now() { return QDateTime::currentSecsSinceEpoch(); }

// Seconds are cut off, not rounded: 60 seconds ahead of 17:59:50 is 18:00:50 and prints as 18:00.
std::string local_wall_text_ahead(long long seconds_ahead) {
    return local_now().addSecs(seconds_ahead).toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString();
}

}  // namespace qc
