// The rules that decide, from the readings of an upload's progress, whether
// it advances, when it has stalled and which percentages are reported.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "adapters/upload_progress_tracker.h"

namespace qc {
namespace {

struct Reading {
    long long at_ms;
    std::optional<double> percent;
};

struct TrackerCase {
    std::string name;
    long long allowance_ms;
    std::vector<Reading> readings;
    std::vector<int> reports;              // every percentage reported, in order
    std::vector<long long> stalled_at;     // times of readings judged stalled
    std::optional<int> last_percent;
};

class UploadProgressTrackerTest : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(UploadProgressTrackerTest, JudgesEachReading) {
    const TrackerCase& c = GetParam();
    UploadProgressTracker tracker(c.allowance_ms, 0);
    std::vector<int> reports;
    std::vector<long long> stalled_at;
    for (const Reading& reading : c.readings) {
        const auto verdict = tracker.observe(reading.percent, reading.at_ms);
        if (verdict.report) reports.push_back(*verdict.report);
        if (verdict.stalled) stalled_at.push_back(reading.at_ms);
        if (verdict.report) {
            EXPECT_TRUE(verdict.advanced) << "only an advance is reported";
        }
    }
    EXPECT_EQ(reports, c.reports);
    EXPECT_EQ(stalled_at, c.stalled_at);
    EXPECT_EQ(tracker.last_percent(), c.last_percent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadProgressTrackerTest,
    ::testing::Values(
        // The first reading, then one report per 5 points at most.
        TrackerCase{"ReportsAtMostOncePerFivePoints",
                    1000,
                    {{0, 0}, {100, 3}, {200, 7}, {300, 12}, {400, 13}, {500, 16}, {600, 17}, {700, 40}, {800, 100}},
                    {0, 7, 12, 17, 40, 100},
                    {},
                    100},
        // A slow upload that advances a point before each allowance runs out
        // never stalls, however long it takes.
        TrackerCase{"SlowButSteadyNeverStalls",
                    1000,
                    {{900, 1}, {1800, 2}, {2700, 3}, {3600, 4}, {4500, 5}, {5400, 6}, {6300, 7}},
                    {1, 6},
                    {},
                    7},
        // The same percentage for longer than the allowance is a stall; the
        // allowance itself is still allowed.
        TrackerCase{"SamePercentBeyondTheAllowanceStalls",
                    1000,
                    {{0, 40}, {500, 40}, {1000, 40}, {1001, 40}},
                    {40},
                    {1001},
                    40},
        // A bar redrawn lower is no advance: the stall clock keeps running.
        TrackerCase{"LowerReadingIsNoAdvance",
                    1000,
                    {{0, 50}, {900, 30}, {1100, 30}},
                    {50},
                    {1100},
                    50},
        // No progress ever shown: the allowance runs from the hand-over.
        TrackerCase{"NothingShownStallsFromTheStart",
                    1000,
                    {{500, std::nullopt}, {1500, std::nullopt}},
                    {},
                    {1500},
                    std::nullopt},
        // Progress that disappears for a while (a page redraw) does not
        // reset the clock either.
        TrackerCase{"MissingReadingsKeepTheClock",
                    1000,
                    {{200, 20}, {900, std::nullopt}, {1300, std::nullopt}},
                    {20},
                    {1300},
                    20},
        // Fractions count in whole points; values outside 0..100 are clamped.
        TrackerCase{"WholePointsAndClamping",
                    1000,
                    {{0, 10.2}, {100, 10.9}, {200, 11.0}, {300, -5}, {400, 150}},
                    {10, 100},
                    {},
                    100},
        // A zero allowance (a workspace override) stalls at the first reading
        // that does not advance.
        TrackerCase{"ZeroAllowance",
                    0,
                    {{0, 5}, {1, 5}},
                    {5},
                    {1},
                    5}),
    [](const ::testing::TestParamInfo<TrackerCase>& info) { return info.param.name; });

TEST(UploadProgressTrackerRules, IdleTimeCountsFromTheLastAdvance) {
    UploadProgressTracker tracker(1000, 100);
    EXPECT_EQ(tracker.idle_ms(600), 500);
    tracker.observe(12, 700);
    tracker.observe(12, 1500);
    EXPECT_EQ(tracker.idle_ms(1500), 800);
}

}  // namespace
}  // namespace qc
