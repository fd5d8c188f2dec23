// Scheduled times: the stored form, the local time a person types, and the
// task record with and without a schedule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

#include "core/errors.h"
#include "core/json_files.h"
#include "core/publish_task.h"
#include "core/schedule_time.h"

using namespace qc;

namespace {

// Sets TZ for the test's duration and restores it afterwards.
class LocalZone {
public:
    // Saves a copy of the old zone before replacing it, then calls tzset so that the C library
    // takes up the new one.
    explicit LocalZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) saved_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZone() {
        // An empty saved_ means that there was no zone to put back, so the variable is removed.
        if (saved_.empty()) unsetenv("TZ");
        else setenv("TZ", saved_.c_str(), 1);
        // Without this call the C library could go on using the test's zone after TZ has been
        // restored.
        tzset();
    }

private:
    std::string saved_;
};

// Runs the call and returns the ValidationError's message, or "(accepted)" if nothing was thrown.
// Taking a function lets one helper serve both the stored-form and the typed-time tests.
std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const ValidationError& error) {
        return error.what();
    }
    return "(accepted)";
}

// The stored form of a task as the store writes it.
std::string stored_form(const PublishTask& task) { return stored_json_text(task.to_dict()); }

}  // namespace

TEST(ScheduledTask, RecordWithoutScheduleKeepsItsThirteenKeysByteForByte) {
    const Json data = {{"task_id", "t"},          {"platform", "douyin"},   {"video_path", "/v.mp4"},
                       {"title", "标题"},         {"created_at", "2026-12-01T00:00:00+00:00"},
                       {"updated_at", "2026-12-01T00:00:00+00:00"}};
    // Null and empty text both mean "no schedule" and must store the same bytes as a record that
    // lacks the key.
    for (const Json& absent : {Json(nullptr), Json("")}) {
        Json with_absent = data;
        with_absent["scheduled_at"] = absent;
        const PublishTask task = PublishTask::from_dict(with_absent);
        EXPECT_FALSE(task.scheduled_at.has_value()) << absent.dump();
        EXPECT_EQ(stored_form(task), stored_form(PublishTask::from_dict(data)));
    }
    const std::string expected =
        "{\n  \"category\": \"\",\n  \"cover_path\": null,\n  \"created_at\": \"2026-12-01T00:00:00+00:00\",\n"
        "  \"description\": \"\",\n  \"platform\": \"douyin\",\n  \"publish_mode\": \"manual_confirm\",\n"
        "  \"status\": \"pending\",\n  \"subcategory\": \"\",\n  \"tags\": [],\n  \"task_id\": \"t\",\n"
        "  \"title\": \"标题\",\n  \"updated_at\": \"2026-12-01T00:00:00+00:00\",\n  \"video_path\": \"/v.mp4\"\n}\n";
    EXPECT_EQ(stored_form(PublishTask::from_dict(data)), native_line_ends(expected));
}

TEST(ScheduledTask, RecordWithScheduleRoundTrips) {
    // No timestamps are given, so the task gets generated ones. The reread task must keep those,
    // or the comparison of the stored forms at the end could differ.
    const Json data = {{"task_id", "t"}, {"platform", "kuaishou"}, {"scheduled_at", "2026-12-20T18:00:00+08:00"}};
    const PublishTask task = PublishTask::from_dict(data);
    ASSERT_EQ(task.scheduled_at, "2026-12-20T18:00:00+08:00");
    const Json written = task.to_dict();
    // The thirteen usual keys plus scheduled_at.
    EXPECT_EQ(written.size(), 14u);
    EXPECT_EQ(written["scheduled_at"], "2026-12-20T18:00:00+08:00");
    const PublishTask again = PublishTask::from_dict(Json::parse(stored_form(task)));
    EXPECT_EQ(again.scheduled_at, task.scheduled_at);
    EXPECT_EQ(stored_form(again), stored_form(task));
}

TEST(ScheduleTime, ReadsTheStoredFormAndRefusesOthers) {
    const ScheduleTime shanghai = parse_scheduled_at("2026-12-20T18:00:00+08:00");
    EXPECT_EQ(shanghai.epoch_seconds, 1797760800);  // 2026-12-20T10:00:00Z
    // The offset is kept beside the instant, because the epoch value alone cannot tell which local
    // time was meant.
    EXPECT_EQ(shanghai.offset_seconds, 8 * 3600);
    // With no arguments the time is shown at its own offset, to the minute.
    EXPECT_EQ(shanghai.wall_text(), "2026-12-20 18:00");
    // Offset 0 shows the same instant in UTC: 18:00 less eight hours is 10:00.
    EXPECT_EQ(shanghai.wall_text(0, "yyyy-MM-dd HH:mm:ss"), "2026-12-20 10:00:00");
    // The minus sign covers the minutes too: 06:30 plus 3:30 is 10:00 UTC, the same instant as
    // above. Applying it to the hours alone would give 09:00.
    EXPECT_EQ(parse_scheduled_at("2026-12-20T06:30:00-03:30").epoch_seconds, 1797760800);

    // Three kinds of refusal: the text lacks the exact form, the form is right but no such date or
    // hour exists, or the time has seconds. "Z" is refused although it means UTC, because the
    // stored form needs a numeric offset.
    const std::pair<const char*, const char*> refused[] = {
        {"2026-12-20 18:00", "is not a date and time"},
        {"2026-12-20T18:00:00Z", "is not a date and time"},
        {"2026-12-20T18:00:00", "is not a date and time"},
        {"2026-02-30T18:00:00+08:00", "does not exist"},
        {"2026-12-20T24:00:00+08:00", "does not exist"},
        {"2026-12-20T18:00:30+08:00", "whole minute"},
    };
    for (const auto& [text, reason] : refused) {
        // The check looks for the reason inside the message, so the rest of the wording is free to
        // change.
        const std::string message = refusal([&] { parse_scheduled_at(text); });
        EXPECT_NE(message.find(reason), std::string::npos) << text << ": " << message;
    }
}

TEST(ScheduleTime, ReadsATypedLocalTimeInTheLocalZone) {
    struct Case {
        const char* zone;
        const char* typed;
        const char* stored;  // empty: refused
    };
    // The offset comes from the zone's rules on the typed date, not from today's: New York gives
    // -04:00 in July and -05:00 in December. On 8 March 2026 its clocks jump from 02:00 to 03:00,
    // so 02:30 never occurs and is refused.
    const Case cases[] = {
        {"Asia/Shanghai", "2026-12-20 18:00", "2026-12-20T18:00:00+08:00"},
        {"UTC", "2026-12-20 18:00", "2026-12-20T18:00:00+00:00"},
        {"America/New_York", "2026-07-01 09:30", "2026-07-01T09:30:00-04:00"},
        {"America/New_York", "2026-12-01 09:30", "2026-12-01T09:30:00-05:00"},
        // The older name: Qt for Windows knows India's zone by it only.
        {"Asia/Calcutta", "2026-12-20 18:00", "2026-12-20T18:00:00+05:30"},
        {"America/New_York", "2026-03-08 02:30", ""},  // skipped by the clock change
        {"Asia/Shanghai", "2026-12-20T18:00", ""},
        {"Asia/Shanghai", "2026-12-20 18:00:00", ""},
        {"Asia/Shanghai", "2026-13-01 18:00", ""},
    };
    for (const auto& c : cases) {
        // Set anew for each case and restored at the end of each pass, so no case sees the zone of
        // the one before.
        LocalZone zone(c.zone);
        // Names the zone and the typed text in any failure reported during this pass.
        SCOPED_TRACE(std::string(c.zone) + " " + c.typed);
        // Tests the first character: an empty string starts with its terminating zero, which marks
        // a case that must be refused.
        if (*c.stored) {
            EXPECT_EQ(scheduled_at_from_local(c.typed), c.stored);
        } else {
            // Only the refusal itself is checked here, not its wording.
            EXPECT_NE(refusal([&] { scheduled_at_from_local(c.typed); }), "(accepted)");
        }
    }
}
