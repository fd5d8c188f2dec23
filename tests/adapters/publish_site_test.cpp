// `quillcast publish --parallel 2` against two simulated creator sites in
// headless Chromium: both browsers run at once, and a stop request in the
// middle closes both and leaves every record whole.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "browser_processes.h"
#include "core/local_paths.h"
#include "core/process_stop.h"
#include "site_run.h"

namespace qc {
namespace {

namespace fs = std::filesystem;

constexpr const char* SIM_DOUYIN_UPLOAD_URL = "https://creator.douyin.com/creator-micro/content/upload";

class PublishSiteTest : public testing::SiteRunTest {
protected:
    void SetUp() override {
        if (const char* scale = std::getenv("PUBLISHER_TIME_SCALE")) time_scale_ = scale;
        testing::SiteRunTest::SetUp();
        douyin_ = std::make_unique<sites::SiteServer>(sites::site_folder("douyin"));
        setenv("PUBLISHER_BROWSER_ARGS", sites::combined_browser_args({site_.get(), douyin_.get()}).c_str(), 1);
        const Json config = {{"platform_upload_urls",
                              {{"bilibili", testing::SIM_BILIBILI_UPLOAD_URL}, {"douyin", SIM_DOUYIN_UPLOAD_URL}}}};
        write_file_atomic(workspace_ / "config" / "config.json", stored_json_text(config));
        video_ = make_task("unused", "videos").video_path;
    }

    void TearDown() override {
        setenv("PUBLISHER_TIME_SCALE", time_scale_.c_str(), 1);
        testing::SiteRunTest::TearDown();
    }

    fs::path profile(const std::string& platform) const {
        return workspace_ / "platforms" / platform / "profiles" / "pagedriver";
    }

    // Every file under the workspace whose name marks an unfinished write.
    std::vector<std::string> temporary_files() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(workspace_))
            if (entry.path().extension() == ".tmp") found.push_back(entry.path().string());
        return found;
    }

    std::unique_ptr<sites::SiteServer> douyin_;
    std::string video_;
    std::string time_scale_ = "0.02";
};

TEST_F(PublishSiteTest, StopWhileTwoPlatformsRunSideBySideClosesBothAndKeepsEveryRecordWhole) {
    // Nobody logs in, so both runs wait on their login pages; slow enough
    // that the wait is still on when the stop request comes.
    setenv("PUBLISHER_TIME_SCALE", "0.5", 1);
    std::atomic<int> login_pages{0};
    site_->on_event("login_page_loaded", [&] { ++login_pages; });
    douyin_->on_event("login_page_loaded", [&] { ++login_pages; });
    site_->set_scenario(Json::object());
    douyin_->set_scenario(Json::object());

    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromUtf8(QUILLCAST_EXECUTABLE),
                  {"publish", "--video", QString::fromStdString(video_), "--title", "第1集 晨光里的旧城", "--platform",
                   "douyin", "--platform", "bilibili", "--parallel", "2", "--json"});
    ASSERT_TRUE(process.waitForStarted(10000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (login_pages < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Both login pages open at once: the runs are side by side.
    ASSERT_EQ(login_pages, 2);
    ASSERT_TRUE(sites::browser_runs_on(profile("bilibili")));
    ASSERT_TRUE(sites::browser_runs_on(profile("douyin")));

    ASSERT_TRUE(request_process_stop(process.processId()));
    ASSERT_TRUE(process.waitForFinished(60000)) << "quillcast did not end after the stop request";
    const int exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const std::string out = process.readAllStandardOutput().toStdString();

    EXPECT_EQ(exit_code, 4) << out << process.readAllStandardError().toStdString();
    EXPECT_FALSE(sites::browser_runs_on(profile("bilibili")));
    EXPECT_FALSE(sites::browser_runs_on(profile("douyin")));
    const Json summary = Json::parse(out, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << "standard output must be the summary alone:\n" << out;
    EXPECT_EQ(summary["total"], 2);
    EXPECT_EQ(summary["failed"], 2);
    ASSERT_EQ(summary["platforms"].size(), 2u);
    const char* platforms[] = {"bilibili", "douyin"};
    for (size_t i = 0; i < 2; ++i) {
        const Json& entry = summary["platforms"][i];
        const std::string id = entry["task_id"];
        EXPECT_EQ(entry["platform"], platforms[i]);
        EXPECT_EQ(entry["status"], "failed") << entry;
        EXPECT_EQ(entry["error"].get<std::string>().rfind("CancelledError: ", 0), 0u) << entry;
        // The records agree with the summary and each is whole.
        EXPECT_EQ(read_json_file(workspace_ / "tasks" / (id + ".json"))["status"], "failed");
        const Json result = read_json_file(workspace_ / "results" / (id + ".result.json"));
        EXPECT_EQ(result["status"], "failed");
        EXPECT_EQ(entry["result_path"], result["result_path"]);
        const auto events = event_names(read_records(workspace_ / "logs" / (id + ".jsonl")));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "result_saved") << id;
        // Each run's step log is its own and names only its own task.
        const auto steps = read_records(workspace_ / "platforms" / platforms[i] / "logs" / (id + ".jsonl"));
        ASSERT_FALSE(steps.empty());
        for (const Json& step : steps) EXPECT_EQ(step["task_id"], id);
        EXPECT_EQ(steps.back()["event"], "run_failed") << id;
    }
    EXPECT_EQ(temporary_files(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qc
