// create-task --schedule, and the refusals of a schedule outside the
// platform's window or a cover that is no image, before anything runs.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli_runner.h"

using qc::testing::CliOutcome;
using qc::testing::CliWorkspace;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// "YYYY-MM-DD HH:MM" in UTC, `minutes` from now, rounded up to the minute.
std::string utc_typed_time(long long minutes) {
    // The added minute makes up for the seconds that the format drops. At 12:00:30 with 90
    // minutes, the sum is 13:31:30 and the text is 13:31, still 90 and a half minutes ahead.
    // Without it the text would be 13:30, which is less than was asked for.
    std::time_t when = std::time(nullptr) + minutes * 60 + 60;
    std::tm parts{};
    // The time is broken down in UTC, so the text means the intended moment only to a command that
    // runs with TZ set to UTC, as run() below arranges.
    gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

// The inputs lie beside the workspace, in the parent of its root, so they stay apart from what the
// commands store. The usual path is create() to store a task, run() to act on it, and stored() to
// read the record straight from disk, without relying on another command.
class ScheduleCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ws_.write("../1.1.mp4", "video");
        // These eight bytes are the PNG signature. What follows is no real image data, so the
        // cover check has to be content with the signature. The next file is the reverse: a .png
        // name with plain text inside.
        ws_.write("../cover.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
        ws_.write("../cover-text.png", "not an image at all");
    }
    std::string outside(const std::string& name) const { return (ws_.root().parent_path() / name).string(); }

    // A typed schedule is read in the local zone. Fixing it to UTC matches utc_typed_time; in
    // another zone a time 90 minutes ahead would shift by hours and land on the wrong side of a
    // window.
    CliOutcome run(const std::vector<std::string>& args) const { return ws_.run(args, {{"TZ", "UTC"}}); }

    // Returns the outcome unchecked, since some tests expect the creation to be refused. The extra
    // arguments go last, after the required ones.
    CliOutcome create(const std::string& id, const std::string& platform, std::vector<std::string> extra) const {
        std::vector<std::string> args = {"create-task", "--task-id", id, "--platform", platform,
                                         "--video", outside("1.1.mp4"), "--title", "标题"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    Json stored(const std::string& id) const { return Json::parse(ws_.read("tasks/" + id + ".json")); }

    CliWorkspace ws_;
};

TEST_F(ScheduleCommands, CreateTaskStoresTheTypedTimeWithTheLocalOffset) {
    // Calls the workspace directly because this test needs a zone other than the one run() sets:
    // 18:00 typed in Shanghai must be stored as 18:00 with +08:00, not converted to UTC.
    CliOutcome shanghai = ws_.run({"create-task", "--task-id", "s", "--platform", "douyin", "--video",
                                   outside("1.1.mp4"), "--title", "标题", "--schedule", "2026-12-20 18:00"},
                                  {{"TZ", "Asia/Shanghai"}});
    ASSERT_EQ(shanghai.exit_code, 0) << shanghai.out;
    EXPECT_EQ(stored("s")["scheduled_at"], "2026-12-20T18:00:00+08:00");
    // The schedule is an additional field. A task without one has no scheduled_at key at all and
    // is one field smaller.
    EXPECT_EQ(stored("s").size(), 14u);

    CliOutcome typo = create("bad", "douyin", {"--schedule", "2026/12/20 18:00"});
    EXPECT_EQ(typo.exit_code, 2);
    EXPECT_NE(typo.out.find("YYYY-MM-DD HH:MM"), std::string::npos) << typo.out;
    EXPECT_FALSE(fs::exists(ws_.path("tasks/bad.json")));
}

TEST_F(ScheduleCommands, RunRefusesATimeOutsideTheWindowBeforeAnythingRuns) {
    // An exit code of 2 means a refusal whose text must contain said. With 3 the dry run goes
    // ahead and said is not looked at.
    struct Case {
        const char* platform;
        long long minutes_ahead;
        int exit_code;
        const char* said;
    };
    // The same offset is judged by each platform's own window: 90 minutes is below Douyin's 120
    // but above Kuaishou's 60. Fifteen days is 21600 minutes, past the 20160 of a 14-day window,
    // yet wechat_channels accepts it.
    const Case cases[] = {
        {"douyin", 90, 2, "too early: 抖音 (douyin) schedules 120 minutes to 14 days ahead"},
        {"kuaishou", 90, 3, ""},  // within 60 minutes to 14 days: the dry run checks and waits for the user
        {"kuaishou", 15 * 24 * 60, 2, "too late: 快手 (kuaishou) schedules 60 minutes to 14 days ahead"},
        {"wechat_channels", 15 * 24 * 60, 3, ""},
        {"bilibili", -60, 2, "is in the past"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = "w" + std::to_string(n++);
        SCOPED_TRACE(std::string(c.platform) + " " + std::to_string(c.minutes_ahead));
        // Creation succeeds even for times outside the window, because the window is checked when
        // the task is run.
        ASSERT_EQ(create(id, c.platform, {"--schedule", utc_typed_time(c.minutes_ahead)}).exit_code, 0);
        for (const char* adapter : {"dry-run", "douyin-browser"}) {
            // The browser adapter is tried for Douyin only, and the one Douyin case is a refusal,
            // so the check has to come before the adapter starts. The refused dry run before it
            // leaves the task pending, so both adapters meet the same task.
            if (std::string(adapter) != "dry-run" && std::string(c.platform) != "douyin") continue;
            CliOutcome out = run({"run", "--task-id", id, "--adapter", adapter});
            EXPECT_EQ(out.exit_code, c.exit_code) << adapter << ": " << out.out << out.err;
            if (c.exit_code != 2) continue;
            EXPECT_NE(out.out.find(c.said), std::string::npos) << out.out;
            EXPECT_EQ(stored(id)["status"], "pending") << "the task was not run";
            EXPECT_FALSE(fs::exists(ws_.path("results/" + id + ".result.json")));
        }
    }
}

TEST_F(ScheduleCommands, ACoverThatIsNoImageIsRefusedWhateverItsName) {
    // Storing the task does not look into the cover. The bad file is noticed by run and by
    // validate-task, and both answer with code 2.
    ASSERT_EQ(create("c-bad", "xiaohongshu", {"--cover", outside("cover-text.png")}).exit_code, 0);
    CliOutcome refused = run({"run", "--task-id", "c-bad", "--adapter", "xiaohongshu-browser"});
    EXPECT_EQ(refused.exit_code, 2) << refused.out;
    EXPECT_NE(refused.out.find("cover is not a PNG or JPEG image"), std::string::npos) << refused.out;
    EXPECT_EQ(stored("c-bad")["status"], "pending");
    CliOutcome checked = run({"validate-task", "--task-id", "c-bad"});
    EXPECT_EQ(checked.exit_code, 2) << checked.out;

    ASSERT_EQ(create("c-good", "xiaohongshu", {"--cover", outside("cover.png")}).exit_code, 0);
    EXPECT_EQ(run({"validate-task", "--task-id", "c-good"}).exit_code, 0);
}

TEST_F(ScheduleCommands, AHandoffOutsideTheWindowIsRefusedAndNothingIsStored) {
    // The offset is part of the value, so this time lies in the past whatever zone the command
    // runs in.
    Json payload = {{"task_id", "h-1"}, {"platform", "xiaohongshu"}, {"video_path", outside("1.1.mp4")},
                    {"title", "标题"}, {"scheduled_at", "2020-01-01T12:00:00+08:00"}};
    ws_.write("../handoff.json", payload.dump());
    CliOutcome out = run({"run-handoff", "--file", outside("handoff.json")});
    EXPECT_EQ(out.exit_code, 2) << out.out;
    EXPECT_NE(out.out.find("in the past"), std::string::npos) << out.out;
    EXPECT_FALSE(fs::exists(ws_.path("tasks/h-1.json")));

    // This sets the key to JSON null instead of removing it. A null schedule must count as no
    // schedule, and the stored task must then leave the key out.
    payload["scheduled_at"] = nullptr;
    ws_.write("../handoff.json", payload.dump());
    EXPECT_EQ(run({"run-handoff", "--file", outside("handoff.json")}).exit_code, 3) << "no schedule: as before";
    EXPECT_FALSE(stored("h-1").contains("scheduled_at"));
}

// One time for every platform of the command: it reaches each task as
// chosen, or, outside one platform's window, the whole command is refused.
TEST_F(ScheduleCommands, PublishGivesEveryTaskTheTimeOrRefusesTheWhole) {
    const std::string typed = utc_typed_time(3 * 24 * 60);  // inside all five windows
    CliOutcome out = run({"publish", "--dry-run", "--json", "--video", outside("1.1.mp4"), "--title", "标题",
                          "--platform", "douyin", "--platform", "wechat_channels", "--schedule", typed});
    ASSERT_EQ(out.exit_code, 3) << out.out << out.err;
    const Json summary = Json::parse(out.out);
    ASSERT_EQ(summary["platforms"].size(), 2u);
    // Rebuilds the stored form from the typed one: 2026-12-20 18:00 becomes
    // 2026-12-20T18:00:00+00:00. The zero offset comes from the UTC zone of run().
    const std::string stored_form = typed.substr(0, 10) + "T" + typed.substr(11) + ":00+00:00";
    for (const Json& entry : summary["platforms"])
        EXPECT_EQ(stored(entry["task_id"])["scheduled_at"], stored_form) << entry.dump();

    // 90 minutes ahead suits Kuaishou (60 minutes) but not Douyin (120).
    CliOutcome refused = run({"publish", "--dry-run", "--json", "--video", outside("1.1.mp4"), "--title", "标题",
                              "--platform", "kuaishou", "--platform", "douyin", "--schedule", utc_typed_time(90)});
    // Kuaishou comes first and would accept the time, so the command has to check every platform
    // before it stores a task for any of them.
    EXPECT_EQ(refused.exit_code, 2) << refused.out;
    EXPECT_NE(refused.out.find("too early: 抖音 (douyin) schedules 120 minutes"), std::string::npos) << refused.out;
    std::size_t tasks = 0;
    // The comparison adds one for each .json file and nothing for others. The two counted are
    // those of the first publish.
    for (const auto& entry : fs::directory_iterator(ws_.path("tasks"))) tasks += entry.path().extension() == ".json";
    EXPECT_EQ(tasks, 2u) << "the refused command stored no task";

    // No platform is named here, so a badly typed time must be reported without one.
    CliOutcome typo = run({"publish", "--dry-run", "--json", "--video", outside("1.1.mp4"), "--title", "标题",
                           "--schedule", "tomorrow 18:00"});
    EXPECT_EQ(typo.exit_code, 2);
    EXPECT_NE(typo.out.find("YYYY-MM-DD HH:MM"), std::string::npos) << typo.out;
}

}  // namespace
