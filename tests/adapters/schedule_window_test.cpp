// The checks of a task's schedule and cover before any browser starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <QTemporaryDir>

#include "adapters/cover_image.h"
#include "adapters/schedule_window.h"
#include "core/errors.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

// Turns a check into a comparable text: the message of its ValidationError, or an empty string
// when it accepts. An exception of another type is not caught and fails the test.
std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const ValidationError& error) {
        return error.what();
    }
    return "";
}

// 2026-12-15T16:00:00+08:00, the "now" of the window cases.
constexpr long long NOW = 1797321600;

TEST(ScheduleWindow, EachPlatformsWindowFromItsTables) {
    // Each pair holds the least lead time in minutes, then the furthest day ahead. Bilibili's
    // {120, 15} thus means from two hours to fifteen days.
    const std::pair<PublishPlatform, ScheduleWindow> expected[] = {
        {PublishPlatform::BILIBILI, {120, 15}},   {PublishPlatform::DOUYIN, {120, 14}},
        {PublishPlatform::XIAOHONGSHU, {60, 14}}, {PublishPlatform::KUAISHOU, {60, 14}},
        {PublishPlatform::WECHAT_CHANNELS, {60, 30}},
    };
    for (const auto& [platform, window] : expected) {
        const ScheduleWindow read = ScheduleWindow::of(AdapterTables::built_in(platform));
        EXPECT_EQ(read.min_minutes, window.min_minutes) << to_text(platform);
        EXPECT_EQ(read.max_days, window.max_days) << to_text(platform);
    }
}

TEST(ScheduleWindow, RefusesTimesOutsideTheWindowNamingIt) {
    const ScheduleWindow douyin{120, 14};
    // Each case is judged against NOW, so the expected words depend on both the time and its UTC
    // offset.
    struct Case {
        const char* scheduled_at;
        const char* refusal;  // a part of the message; empty: accepted
    };
    // Both ends of the window are inclusive. The earliest accepted time is NOW + 120 * 60 =
    // 1797328800, which is 18:00 at +08:00 and 10:00 at +00:00; a minute less is too early. The
    // latest is NOW + 14 * 86400 = 1798531200, and a minute more is too late. NOW itself counts as
    // past, not as too early, and a time without an offset is no valid time at all.
    const Case cases[] = {
        {"2026-12-15T18:00:00+08:00", ""},                  // exactly 120 minutes ahead
        {"2026-12-15T17:59:00+08:00", "too early"},         // one minute short
        {"2026-12-15T10:00:00+00:00", ""},                  // the same instant as 18:00 +08:00
        {"2026-12-15T09:59:00+00:00", "too early"},
        {"2026-12-29T16:00:00+08:00", ""},                  // exactly 14 days ahead
        {"2026-12-29T16:01:00+08:00", "too late"},
        {"2027-06-01T12:00:00+08:00", "too late"},
        {"2026-12-15T16:00:00+08:00", "in the past"},       // now
        {"2026-12-01T12:00:00+08:00", "in the past"},
        {"2026-12-20 18:00", "is not a date and time"},
        {"2026-12-20T18:00:30+08:00", "whole minute"},
    };
    for (const auto& c : cases) {
        const std::string message =
            refusal([&] { check_schedule_window(c.scheduled_at, douyin, "抖音 (douyin)", NOW); });
        // Names the failing case in the output, since all cases share the same expectations.
        SCOPED_TRACE(c.scheduled_at);
        if (!*c.refusal) {
            EXPECT_EQ(message, "");
            continue;
        }
        EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
        // A time that is well formed but out of range must also tell the user the allowed window;
        // the two format refusals are not held to that.
        if (std::string(c.refusal) == "too early" || std::string(c.refusal) == "too late" ||
            std::string(c.refusal) == "in the past") {
            EXPECT_NE(message.find("抖音 (douyin) schedules 120 minutes to 14 days ahead"), std::string::npos)
                << message;
        }
    }
}

class CoverImage : public ::testing::Test {
protected:
    // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the path is returned. The folder goes away with the fixture.
    std::string write(const std::string& name, const std::string& bytes) {
        const fs::path file = fs::path(dir_.path().toStdString()) / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    QTemporaryDir dir_;
};

TEST_F(CoverImage, AcceptsPngAndJpegByContentOnly) {
    // The lengths are given because both headers contain zero bytes, at which a plain C string
    // would end: 8 signature bytes, 4 length bytes and "IHDR" make 16.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
    // A PNG named .jpg and a JPEG without an extension both pass, so the name has no say.
    const std::pair<std::string, std::string> accepted[] = {
        {"cover.png", png}, {"cover.jpg", jpeg}, {"cover.jpeg", jpeg}, {"named-wrong.jpg", png}, {"no-extension", jpeg},
    };
    for (const auto& [name, bytes] : accepted)
        EXPECT_EQ(refusal([&] { check_cover_image(write(name, bytes), 0, "B站"); }), "") << name;

    // Three bytes of the PNG signature are not enough, and an empty file gets the same refusal as
    // text.
    const std::pair<std::string, std::string> refused[] = {
        {"text.png", "not an image"}, {"empty.jpg", ""}, {"gif.png", "GIF89a......"}, {"short.png", "\x89PN"},
    };
    for (const auto& [name, bytes] : refused) {
        const std::string message = refusal([&] { check_cover_image(write(name, bytes), 0, "B站"); });
        EXPECT_NE(message.find("cover is not a PNG or JPEG image"), std::string::npos) << name << ": " << message;
        EXPECT_NE(message.find("leave the cover empty"), std::string::npos) << message;
    }
    // The path here is the folder itself, which exists but is refused with a different message.
    EXPECT_NE(refusal([&] { check_cover_image(dir_.path().toStdString(), 0, "B站"); }).find("not a file"),
              std::string::npos);
}

TEST_F(CoverImage, RefusesAnImageOverThePlatformsKnownLimit) {
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(92, 'x');  // 100 bytes
    const std::string path = write("big.png", png);
    // The limit is inclusive: 100 bytes pass at a limit of 100 and are refused at 99.
    EXPECT_EQ(refusal([&] { check_cover_image(path, 100, "B站"); }), "");
    EXPECT_EQ(refusal([&] { check_cover_image(path, 0, "B站"); }), "") << "0: no known limit";
    const std::string message = refusal([&] { check_cover_image(path, 99, "B站"); });
    EXPECT_NE(message.find("100 bytes, more than B站 takes (99 bytes"), std::string::npos) << message;
}

}  // namespace
}  // namespace qc
