// Long, stalled and failing uploads on every simulated creator site, run
// through the real quillcast executable in headless Chromium. The sites'
// uploads take their own time (never scaled); the program's waits run at the
// tests' time scale, so a stall allowance of 180 s lasts 3.6 s here.

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "browser_processes.h"
#include "core/process_stop.h"
#include "platform_site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

// Drives whole publish runs against simulated upload pages and judges them by the exit code and
// output, the step log with the stored task and result, and what the site itself recorded. A test
// sets the scenario first, then starts the run, and reads the evidence once it has ended. The
// shared fixture is bound to one site: the parameterised suite repeats its tests for each listed
// site, while the remaining fixtures fix Kuaishou or Douyin. Much of the proof lies in the order
// of log records and site events, since publishing must follow the end of the upload.
struct UploadSite {
    const char* site;
    PublishPlatform platform;
    const char* upload_url;
    const char* adapter;
    const char* build = "";  // the scenario's site build, as "2026"
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// UploadSite. Failure output then names the parameter, as in douyin2026, instead of dumping its
// bytes.
void PrintTo(const UploadSite& site, std::ostream* out) { *out << site.site << site.build; }

const UploadSite BILIBILI{"bilibili", PublishPlatform::BILIBILI, testing::SIM_BILIBILI_UPLOAD_URL, "bilibili-browser"};
const UploadSite DOUYIN{"douyin", PublishPlatform::DOUYIN, "https://creator.douyin.com/creator-micro/content/upload",
                        "douyin-browser"};
const UploadSite KUAISHOU{"kuaishou", PublishPlatform::KUAISHOU,
                          "http://cp.kuaishou.com/article/publish/video?tabType=1", "kuaishou-browser"};
const UploadSite XIAOHONGSHU{"xiaohongshu", PublishPlatform::XIAOHONGSHU,
                             "http://creator.xiaohongshu.com/publish/publish?from=homepage&target=video",
                             "xiaohongshu-browser"};
const UploadSite CHANNELS{"wechat_channels", PublishPlatform::WECHAT_CHANNELS, "http://channels.weixin.qq.com/",
                          "wechat-channels-browser"};
// The 2026 builds whose upload differs from the older build's: Douyin's form
// mounts after it, Channels' runs in an iframe, Kuaishou's beside the form.
const UploadSite DOUYIN_2026{"douyin", PublishPlatform::DOUYIN, DOUYIN.upload_url, "douyin-browser", "2026"};
// Reads KUAISHOU, so it has to stay below it: objects in one source file are initialised in the
// order of their definitions.
const UploadSite KUAISHOU_2026{"kuaishou", PublishPlatform::KUAISHOU, KUAISHOU.upload_url, "kuaishou-browser", "2026"};
const UploadSite CHANNELS_2026{"wechat_channels", PublishPlatform::WECHAT_CHANNELS, CHANNELS.upload_url,
                               "wechat-channels-browser", "2026"};

// Far longer than every fixed allowance of the adapters at the tests' time
// scale (the longest, Channels' form wait of 120 s, is 2.4 s here): 16 s in
// steps of 5 points every 0.8 s.
const Json LONG_UPLOAD = {{"upload_seconds", 16}, {"upload_step_ms", 800}};

class UploadSiteRun : public testing::PlatformSiteRun {
protected:
    // The base is built before site_info_ exists, so its arguments come from the parameter and not
    // from the member.
    explicit UploadSiteRun(const UploadSite& site)
        : PlatformSiteRun(site.site, site.platform, site.upload_url), site_info_(site) {}

    // Starts from a logged-in account and a successful outcome, then lays the test's keys on top,
    // so a key in `upload` wins over a default.
    void set_scenario(Json upload) {
        Json scenario = {{"logged_in", true}, {"outcome", "success"}};
        // For the older pages the key is left out entirely, not sent as an empty string.
        if (*site_info_.build) scenario["build"] = site_info_.build;
        scenario.update(upload);
        site_->set_scenario(scenario);
    }

    // Expects the scenario to be set already, because the run starts as soon as the task is
    // created.
    testing::CliOutcome run(const std::string& task_id) {
        create_task(task_id, "第9集 长长的上传", "慢慢传完", {"上传"});
        return run_task(task_id, site_info_.adapter);
    }

    static std::vector<int> reported_percents(const std::vector<Json>& records) {
        std::vector<int> percents;
        for (const Json& record : all_events(records, "video_upload_progress")) percents.push_back(record["percent"]);
        return percents;
    }

    // Gives the index of the first record of the event, or -1. Callers compare these indexes, so a
    // missing event ranks before every real one: "later than" fails when the later event is
    // absent, but would pass when the earlier one is.
    static long position(const std::vector<Json>& records, const std::string& event) {
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].value("event", "") == event) return static_cast<long>(i);
        return -1;
    }

    // The run ended failed at select_video with nothing submitted; returns
    // its message. `pressed`: publish was pressed and declined by the page.
    std::string expect_failed_before_publish(const testing::CliOutcome& outcome, const std::string& task_id,
                                             bool pressed = false) {
        EXPECT_EQ(outcome.exit_code, 4) << outcome.out << outcome.err;
        EXPECT_TRUE(site_->records("submission").empty()) << "nothing may be published";
        const Json result = stored_result(task_id);
        EXPECT_EQ(result["status"], "failed") << result;
        // Searching backwards from index 0 allows a match only at the very start, so 0 means the
        // error begins with this name.
        EXPECT_EQ(result.value("error", std::string()).rfind("VideoUploadError: ", 0), 0u) << result;
        const auto records = step_records(task_id);
        const Json failed = first_event(records, "run_failed");
        EXPECT_EQ(failed["step"], "select_video") << failed;
        // A caller that passes `pressed` expects clicks in the log; the check above that nothing
        // was submitted still applies to it.
        if (!pressed) {
            EXPECT_EQ(position(records, "final_publish_clicked"), -1);
        }
        EXPECT_EQ(stored_task(task_id)["status"], "failed");
        return result.value("message", std::string());
    }

    UploadSite site_info_;
};

class UploadProgressSiteTest : public UploadSiteRun, public ::testing::WithParamInterface<UploadSite> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() may be used
    // here.
    UploadProgressSiteTest() : UploadSiteRun(GetParam()) {}
};

TEST_P(UploadProgressSiteTest, LongUploadIsFollowedToTheEndAndThenPublished) {
    set_scenario(LONG_UPLOAD);
    const std::string id = std::string(GetParam().site) + "-long";

    const testing::CliOutcome outcome = run(id);

    EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
    const auto submissions = site_->records("submission");
    // Ends the test on a wrong count, because the next line reads the first element.
    ASSERT_EQ(submissions.size(), 1u) << outcome.out;
    EXPECT_EQ(submissions[0]["video"], "clip.mp4");
    EXPECT_EQ(stored_result(id)["status"], "published");

    const auto records = step_records(id);
    const std::vector<int> percents = reported_percents(records);
    // Progress seen along the way, rising, at most one report per 5 points.
    ASSERT_GE(percents.size(), 4u) << outcome.out;
    // Reports of 5, 15, 20 pass, since a jump may be larger than five points; 5 followed by 9
    // fails.
    for (size_t i = 1; i < percents.size(); ++i) EXPECT_GE(percents[i], percents[i - 1] + 5) << i;
    // The end of the upload is expected as its own event, video_upload_finished, and not as a
    // report of 100.
    EXPECT_LT(percents.back(), 100);
    // The newline in the pattern requires the console line to end right after the percent sign.
    EXPECT_NE(outcome.out.find("上传中 " + std::to_string(percents.back()) + "%\n"), std::string::npos);
    // Publish only after the page said the upload finished.
    const long finished = position(records, "video_upload_finished");
    // Must stop the test here: with -1 in `finished`, any publish click at all would satisfy the
    // comparison with it below.
    ASSERT_GE(finished, 0);
    EXPECT_GT(finished, position(records, "video_upload_progress"));
    EXPECT_GT(position(records, "final_publish_clicked"), finished);
    const auto events = site_->events();
    const auto done = std::find(events.begin(), events.end(), "upload_done");
    ASSERT_NE(done, events.end());
    // The search covers only the events before upload_done and returns `done` when it finds
    // nothing, so equality means that publish was not clicked earlier.
    EXPECT_EQ(std::find(events.begin(), done, "publish_clicked"), done);
    EXPECT_EQ(std::find(events.begin(), done, "publish_submitted"), done);
}

TEST_P(UploadProgressSiteTest, StalledUploadFailsNamingItsPercentageAndPublishesNothing) {
    // Each step adds 100 * 500 / 10000 = 5 points, so the bar stands still at 40 after about 4 s.
    // The allowance then runs out some 3.6 s later.
    set_scenario({{"upload_seconds", 10}, {"upload_step_ms", 500}, {"upload_stall_at", 40}});
    const std::string id = std::string(GetParam().site) + "-stall";

    const testing::CliOutcome outcome = run(id);

    const std::string message = expect_failed_before_publish(outcome, id);
    // The message and the step record both quote the unscaled allowance of 180 s, although the
    // wait itself is shortened for the tests.
    EXPECT_NE(message.find("made no progress for 180 s (last seen at 40%)"), std::string::npos) << message;
    EXPECT_NE(message.find("select_video"), std::string::npos) << message;
    const auto records = step_records(id);
    const Json stalled = first_event(records, "video_upload_stalled");
    EXPECT_EQ(stalled["percent"], 40);
    EXPECT_EQ(stalled["stall_seconds"], 180);
    EXPECT_FALSE(reported_percents(records).empty());
    EXPECT_TRUE(site_saw("upload_stalled"));
}

TEST_P(UploadProgressSiteTest, UploadErrorHalfwayFailsAndPublishesNothing) {
    // Steps of 5 points every 0.4 s bring the upload to 50 after about 4 s, where the site lets it
    // fail.
    set_scenario({{"upload_seconds", 8}, {"upload_step_ms", 400}, {"upload_fail_at", 50}});
    const std::string id = std::string(GetParam().site) + "-error";

    const testing::CliOutcome outcome = run(id);

    const std::string message = expect_failed_before_publish(outcome, id);
    // The percentage last seen, or none where the adapter's own hand-over
    // wait outlasted the upload's first half (Xiaohongshu).
    EXPECT_NE(message.find("reported an upload error (上传失败, "), std::string::npos) << message;
    const auto records = step_records(id);
    // The record keeps the page text that gave the error away, the same text the message quotes.
    EXPECT_EQ(first_event(records, "video_upload_error_shown")["keyword"], "上传失败");
    EXPECT_TRUE(site_saw("upload_failed"));
}

INSTANTIATE_TEST_SUITE_P(Sites, UploadProgressSiteTest,
                         ::testing::Values(BILIBILI, DOUYIN, KUAISHOU, XIAOHONGSHU, CHANNELS, DOUYIN_2026,
                                           KUAISHOU_2026, CHANNELS_2026),
                         [](const ::testing::TestParamInfo<UploadSite>& info) {
                             // Test names may not contain hyphens, so the adapter is cut at its
                             // first one: wechat-channels-browser with build 2026 becomes
                             // wechat2026. The build also keeps the names of the two Douyin
                             // entries apart.
                             const std::string adapter = info.param.adapter;
                             return adapter.substr(0, adapter.find('-')) + info.param.build;
                         });

class KuaishouUnfinishedConfirmTest : public UploadSiteRun {
protected:
    KuaishouUnfinishedConfirmTest() : UploadSiteRun(KUAISHOU) {}
};

TEST_F(KuaishouUnfinishedConfirmTest, ConfirmAboutAnUnfinishedUploadIsDeclinedAndPublishPressedAgainLater) {
    // Only the first press meets the confirm. It is cancelled and the second press goes through,
    // which is why two clicks, one cancellation and one submission are expected below.
    set_scenario({{"unfinished_confirm_presses", 1}});

    const testing::CliOutcome outcome = run("ks-confirm");

    EXPECT_EQ(outcome.exit_code, 0) << outcome.out << outcome.err;
    EXPECT_TRUE(site_saw("unfinished_confirm_cancelled"));
    EXPECT_FALSE(site_saw("unfinished_confirm_accepted"));
    EXPECT_EQ(site_->records("submission").size(), 1u);
    const auto records = step_records("ks-confirm");
    EXPECT_EQ(all_events(records, "upload_unfinished_confirm_cancelled").size(), 1u);
    EXPECT_EQ(all_events(records, "final_publish_clicked").size(), 2u);
    EXPECT_EQ(stored_result("ks-confirm")["status"], "published");
}

TEST_F(KuaishouUnfinishedConfirmTest, ConfirmThatNeverGoesAwayEndsFailedWithoutEverAcceptingIt) {
    // Ten is more than the three presses the adapter makes, so the confirm outlasts them all and
    // the run has to give up.
    set_scenario({{"unfinished_confirm_presses", 10}});

    const testing::CliOutcome outcome = run("ks-confirm-forever");

    // Publish was really pressed here, so the helper is told not to demand a log without clicks.
    const std::string message = expect_failed_before_publish(outcome, "ks-confirm-forever", true);
    EXPECT_NE(message.find("after 3 publish presses"), std::string::npos) << message;
    EXPECT_FALSE(site_saw("unfinished_confirm_accepted"));
    EXPECT_EQ(all_events(step_records("ks-confirm-forever"), "upload_unfinished_confirm_cancelled").size(), 3u);
}

class UploadStopTest : public UploadSiteRun {
protected:
    UploadStopTest() : UploadSiteRun(DOUYIN) {}
};

TEST_F(UploadStopTest, StopDuringTheUploadClosesTheBrowserAndKeepsTheRecordsWhole) {
    // A minute of upload leaves it still under way when the stop arrives; upload_done must be
    // missing at the end.
    set_scenario({{"upload_seconds", 60}, {"upload_step_ms", 500}});
    // Only the video file of this task is used. The command below makes its own task, whose id is
    // read from the printed summary.
    const std::string video = make_platform_task("unused", "videos").video_path;
    const fs::path profile = workspace_ / "platforms" / "douyin" / "profiles" / "pagedriver";
    const fs::path logs = workspace_ / "platforms" / "douyin" / "logs";

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the child process at the test's workspace while it keeps the rest of the environment.
    environment.insert("PUBLISHER_LOCAL_HOME", QString::fromStdString(workspace_.string()));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromUtf8(QUILLCAST_EXECUTABLE), {"publish", "--video", QString::fromStdString(video),
                                                            "--title", "第9集 停下", "--platform", "douyin", "--json"});
    ASSERT_TRUE(process.waitForStarted(10000));
    // Stop once the run follows the upload.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    bool following = false;
    while (!following && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::error_code ec;
        // The error_code form gives an empty range while the log folder does not exist yet, where
        // the plain form would throw.
        for (const auto& entry : fs::directory_iterator(logs, ec))
            if (reported_percents(read_records(entry.path())).size() >= 2) following = true;
    }
    ASSERT_TRUE(following) << "the run never reported the upload's progress";
    // Checked before the stop as well, so that the same question answered with no afterwards shows
    // that the browser was closed.
    ASSERT_TRUE(sites::browser_runs_on(profile));

    ASSERT_TRUE(request_process_stop(process.processId()));
    ASSERT_TRUE(process.waitForFinished(60000)) << "quillcast did not end after the stop request";

    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    // Standard error is no terminal here: a plain line per reported percentage.
    EXPECT_NE(err.find("[抖音] 上传中 "), std::string::npos) << err;
    // The process has to end by itself with the code of a failed run; a crash would show up as
    // another exit status.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 4) << out;
    EXPECT_FALSE(sites::browser_runs_on(profile));
    EXPECT_FALSE(site_saw("upload_done"));
    EXPECT_TRUE(site_->records("submission").empty());
    // With exceptions turned off, bad output gives a discarded value, so the assertion below fails
    // and prints the text.
    const Json summary = Json::parse(out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << out;
    ASSERT_EQ(summary["platforms"].size(), 1u);
    const std::string id = summary["platforms"][0]["task_id"];
    const Json result = stored_result(id);
    EXPECT_EQ(result["status"], "failed");
    EXPECT_EQ(result.value("error", std::string()).rfind("CancelledError: ", 0), 0u) << result;
    EXPECT_EQ(stored_task(id)["status"], "failed");
    const auto records = step_records(id);
    // The log must be closed by the failure record even though the run was interrupted.
    EXPECT_EQ(records.back()["event"], "run_failed");
    EXPECT_EQ(records.back()["step"], "select_video");
    // A leftover .tmp file would point to a write cut short by the stop. The browser's profile is
    // left out because the browser keeps its own files there.
    for (const auto& entry : fs::recursive_directory_iterator(workspace_)) {
        if (!entry.path().string().starts_with(profile.string())) {
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        }
    }
}

}  // namespace
}  // namespace qc
