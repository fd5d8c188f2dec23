// Cover images and scheduled publishing through `quillcast run` against each
// platform's simulated creator centre in headless Chromium: the site must
// receive the task's image (under its own name, in the slots it asks for)
// and the chosen time, past the traps of its controls; a cover control that
// cannot take the image, or a page that moves the time, stops the run before
// the publish click.

#include <cstdlib>
#include <ctime>
#include <fstream>

#include <QDateTime>

#include <gtest/gtest.h>

#include "core/local_paths.h"
#include "platform_site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

struct SiteCase {
    const char* site;
    PublishPlatform platform;
    const char* upload_url;
    const char* adapter;
    // What the site received for the cover, slot by slot.
    Json covers;
    // Qt format of the time the site received.
    const char* page_format;
    // The smallest schedule window of the platform, in minutes.
    int min_minutes;
    // The build of the site (scenario "build"); nullptr for the older one.
    const char* build;
};

std::string case_name(const SiteCase& c) { return c.build ? std::string(c.site) + "_" + c.build : c.site; }

void PrintTo(const SiteCase& c, std::ostream* out) { *out << case_name(c); }

// The cover's own name must reach the page.
constexpr const char* COVER_NAME = "第1集封面.png";
// Browser and command line run in this zone; the tasks below are stored in others.
constexpr const char* PAGE_ZONE = "Asia/Shanghai";
constexpr int PAGE_OFFSET_S = 8 * 3600;

// Events of the sites' traps: an image put into an AI or stale input, the
// wrong confirm button, a cleared date field, an upload without 清空上传.
const std::vector<std::string> TRAP_EVENTS = {"cover_to_ai_input", "cover_edit_opened", "schedule_refilled",
                                              "cover_ignored_not_cleared", "cover_to_stale_dialog",
                                              "cover_dialog_still_open"};

class CoverScheduleSiteTest : public testing::PlatformSiteRun, public ::testing::WithParamInterface<SiteCase> {
protected:
    CoverScheduleSiteTest() : PlatformSiteRun(GetParam().site, GetParam().platform, GetParam().upload_url) {}

    void SetUp() override {
        if (const char* zone = std::getenv("TZ")) saved_zone_ = zone;
        setenv("TZ", PAGE_ZONE, 1);
        PlatformSiteRun::SetUp();
        cover_ = workspace_ / "covers" / COVER_NAME;
        fs::create_directories(cover_.parent_path());
        std::ofstream(cover_, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << std::string(64, '\0');
    }
    void TearDown() override {
        PlatformSiteRun::TearDown();
        if (saved_zone_.empty()) unsetenv("TZ");
        else setenv("TZ", saved_zone_.c_str(), 1);
    }

    // The next whole minute `minutes` from now, as epoch seconds.
    static long long minutes_ahead(int minutes) {
        const long long now = std::time(nullptr);
        return (now / 60 + minutes + 1) * 60;
    }
    // The stored form in UTC (offset 0) or in the page's zone.
    static std::string iso_in_offset(long long epoch, int offset_s) {
        return wall_text(epoch, offset_s, "yyyy-MM-ddTHH:mm:ss") + (offset_s == 0 ? "+00:00" : "+08:00");
    }
    static std::string wall_text(long long epoch, int offset_s, const char* format) {
        return QDateTime::fromSecsSinceEpoch(epoch, Qt::OffsetFromUTC, offset_s)
            .toString(QString::fromUtf8(format))
            .toStdString();
    }

    // Stores a task of this platform with the cover and a scheduled time
    // (one stored in UTC must reach the +08:00 page converted).
    void create_scheduled_task(const std::string& task_id, const std::string& scheduled_at) {
        PublishTask task = make_platform_task(task_id, "videos");
        Json payload = task.to_dict();
        payload["cover_path"] = path_text(cover_);
        payload["scheduled_at"] = scheduled_at;
        // A stored task, as create-task or the desktop would leave it.
        write_file_atomic(workspace_ / "tasks" / (task_id + ".json"), stored_json_text(payload));
    }

    // A scenario of this case's build of the site.
    static Json scenario(Json keys) {
        if (GetParam().build) keys["build"] = GetParam().build;
        return keys;
    }

    void expect_no_trap_sprung() const {
        for (const auto& event : site_->events())
            EXPECT_EQ(std::find(TRAP_EVENTS.begin(), TRAP_EVENTS.end(), event), TRAP_EVENTS.end()) << event;
    }

    fs::path cover_;
    std::string saved_zone_;
};

TEST_P(CoverScheduleSiteTest, PublishesWithTheCoverAtTheChosenTime) {
    const SiteCase& c = GetParam();
    site_->set_scenario(scenario({{"logged_in", true}, {"outcome", "success"}}));
    const long long when = minutes_ahead(c.min_minutes + 60);
    create_scheduled_task("cs-ok", iso_in_offset(when, 0));

    testing::CliOutcome run = run_task("cs-ok", c.adapter);

    EXPECT_EQ(run.exit_code, 0) << run.out << run.err << step_story(step_records("cs-ok"));
    auto submissions = site_->records("submission");
    ASSERT_EQ(submissions.size(), 1u) << run.out;
    const Json received = submissions[0]["cover_schedule"];
    EXPECT_EQ(received["covers"], c.covers) << received.dump();
    EXPECT_EQ(received["scheduled"], true) << received.dump();
    EXPECT_EQ(received["scheduled_at"], wall_text(when, PAGE_OFFSET_S, c.page_format)) << received.dump();
    // Bilibili's 2026 form has a read-only 定时发布 box of its own, not the schedule control.
    for (const Json& others : site_->records("other_fields")) EXPECT_EQ(others["schedule"], "") << others.dump();
    expect_no_trap_sprung();

    Json result = printed_json(run.out);
    EXPECT_EQ(result["status"], "published");
    const std::string wall_utc = wall_text(when, 0, "yyyy-MM-dd HH:mm");
    EXPECT_EQ(result["message"].get<std::string>().rfind("已提交定时发布，将于 " + wall_utc + " 发布。", 0), 0u)
        << result["message"];
    auto records = step_records("cs-ok");
    EXPECT_EQ(first_event(records, "cover_set")["file"], COVER_NAME);
    EXPECT_EQ(first_event(records, "schedule_set")["scheduled_at"], iso_in_offset(when, 0));
    const auto suffixes = screenshot_suffixes(result, "cs-ok");
    const auto at = [&](const std::string& suffix) { return std::find(suffixes.begin(), suffixes.end(), suffix); };
    EXPECT_LT(at("cover-set"), at("schedule-set"));
    EXPECT_LT(at("schedule-set"), at("before-final-publish"));
}

TEST_P(CoverScheduleSiteTest, ACoverControlWithoutAnImageInputFailsBeforeTheClick) {
    const SiteCase& c = GetParam();
    site_->set_scenario(scenario({{"logged_in", true}, {"outcome", "success"}, {"cover_broken", true}}));
    create_scheduled_task("cs-broken", iso_in_offset(minutes_ahead(c.min_minutes + 60), 0));

    testing::CliOutcome run = run_task("cs-broken", c.adapter);

    EXPECT_EQ(run.exit_code, 4) << run.out << run.err;
    EXPECT_TRUE(site_->records("submission").empty()) << "nothing may be published";
    Json result = printed_json(run.out);
    EXPECT_EQ(result["status"], "failed");
    const std::string message = result["message"];
    EXPECT_NE(message.find("could not set the cover " + std::string(COVER_NAME)), std::string::npos) << message;
    EXPECT_NE(message.find("leave the cover empty"), std::string::npos) << message;
    EXPECT_NE(message.find("Failed at step set_cover"), std::string::npos) << message;
    EXPECT_EQ(first_event(step_records("cs-broken"), "run_failed")["step"], "set_cover");
    EXPECT_TRUE(all_events(step_records("cs-broken"), "final_publish_clicked").empty());
    EXPECT_EQ(stored_task("cs-broken")["status"], "failed");
}

const SiteCase SITE_CASES[] = {
    {"bilibili", PublishPlatform::BILIBILI, testing::SIM_BILIBILI_UPLOAD_URL, "bilibili-browser",
     {{"16:9", COVER_NAME}, {"4:3", COVER_NAME}}, "yyyy-MM-dd HH:mm", 120, nullptr},
    {"douyin", PublishPlatform::DOUYIN, "https://creator.douyin.com/creator-micro/content/upload", "douyin-browser",
     {{"竖", COVER_NAME}}, "yyyy-MM-dd HH:mm", 120, nullptr},
    {"kuaishou", PublishPlatform::KUAISHOU, "http://cp.kuaishou.com/article/publish/video?tabType=1",
     "kuaishou-browser", {{"cover", COVER_NAME}}, "yyyy-MM-dd HH:mm:ss", 60, nullptr},
    {"xiaohongshu", PublishPlatform::XIAOHONGSHU,
     "http://creator.xiaohongshu.com/publish/publish?from=homepage&target=video", "xiaohongshu-browser",
     {{"cover", COVER_NAME}}, "yyyy-MM-dd HH:mm", 60, nullptr},
    {"wechat_channels", PublishPlatform::WECHAT_CHANNELS, "http://channels.weixin.qq.com/",
     "wechat-channels-browser", {{"4:3", COVER_NAME}, {"3:4", COVER_NAME}}, "yyyy-MM-dd HH:mm", 60, nullptr},
};

std::string param_name(const ::testing::TestParamInfo<SiteCase>& info) { return case_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Sites, CoverScheduleSiteTest, ::testing::ValuesIn(SITE_CASES), param_name);

// The 2026 builds: Bilibili's form with its other text fields (one a
// read-only 定时发布 box of its own), Douyin's form that mounts after the
// upload under a tour, Kuaishou's form that renders while the upload goes
// on, and Channels' editor inside an iframe, where the controls and their
// dialogs live in the frame's document.
const SiteCase SITE_CASES_2026[] = {
    {"bilibili", PublishPlatform::BILIBILI, testing::SIM_BILIBILI_UPLOAD_URL, "bilibili-browser",
     {{"16:9", COVER_NAME}, {"4:3", COVER_NAME}}, "yyyy-MM-dd HH:mm", 120, "2026"},
    {"douyin", PublishPlatform::DOUYIN, "https://creator.douyin.com/creator-micro/content/upload", "douyin-browser",
     {{"竖", COVER_NAME}}, "yyyy-MM-dd HH:mm", 120, "2026"},
    {"kuaishou", PublishPlatform::KUAISHOU, "http://cp.kuaishou.com/article/publish/video?tabType=1",
     "kuaishou-browser", {{"cover", COVER_NAME}}, "yyyy-MM-dd HH:mm:ss", 60, "2026"},
    {"wechat_channels", PublishPlatform::WECHAT_CHANNELS, "http://channels.weixin.qq.com/",
     "wechat-channels-browser", {{"4:3", COVER_NAME}, {"3:4", COVER_NAME}}, "yyyy-MM-dd HH:mm", 60, "2026"},
};

INSTANTIATE_TEST_SUITE_P(Builds2026, CoverScheduleSiteTest, ::testing::ValuesIn(SITE_CASES_2026), param_name);

// Douyin moves a time earlier than now + 2 h to now + 2 h without a word. With
// the window widened in the workspace's tables, a time 60 minutes ahead
// reaches the page, which moves it: the run must stop before the click.
class DouyinMovedTimeTest : public CoverScheduleSiteTest {};

TEST_P(DouyinMovedTimeTest, APageThatMovesTheTimeEndsFailedBeforeTheClick) {
    site_->set_scenario(scenario({{"logged_in", true}, {"outcome", "success"}}));
    write_file_atomic(workspace_ / "config" / "adapters" / "douyin.json", "{\"SCHEDULE_MIN_MINUTES\": 30}\n");
    const long long when = minutes_ahead(60);
    create_scheduled_task("cs-moved", iso_in_offset(when, PAGE_OFFSET_S));

    testing::CliOutcome run = run_task("cs-moved", "douyin-browser");

    EXPECT_EQ(run.exit_code, 4) << run.out << run.err;
    EXPECT_TRUE(site_->records("submission").empty()) << "nothing may be published";
    Json result = printed_json(run.out);
    EXPECT_EQ(result["status"], "failed");
    EXPECT_NE(result["message"].get<std::string>().find("Failed at step set_schedule"), std::string::npos)
        << result["message"];
    auto records = step_records("cs-moved");
    EXPECT_EQ(first_event(records, "run_failed")["step"], "set_schedule");
    Json mismatch = first_event(records, "schedule_mismatch");
    EXPECT_EQ(mismatch["expected"], wall_text(when, PAGE_OFFSET_S, "yyyy-MM-dd HH:mm"));
    EXPECT_NE(mismatch["page_value"], mismatch["expected"]);
    EXPECT_TRUE(all_events(records, "final_publish_clicked").empty());
    expect_no_trap_sprung();
}

INSTANTIATE_TEST_SUITE_P(Douyin, DouyinMovedTimeTest, ::testing::Values(SITE_CASES[1], SITE_CASES_2026[1]),
                         param_name);

}  // namespace
}  // namespace qc
