// The publish page driving the real Bilibili adapter in headless Chromium
// against the simulated creator centre: a whole run as a user starts it, and
// "停止" ending a run while its browser is open. The runs need no switch to
// publish off Windows.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser_processes.h"
#include "core/json_files.h"
#include "core/platform.h"
#include "gui/pages/publish/platform_card.h"
#include "gui/pages/publish/publish_page.h"
#include "modal_catcher.h"
#include "site_server.h"
#include "test_workspace.h"

using namespace qc::gui;
using qc::Json;
using qc::PublishPlatform;

namespace fs = std::filesystem;

namespace {

// The real host name over plain http; the browser's host-resolver rules send
// it to the simulated site.
constexpr const char* SIM_UPLOAD_URL = "http://member.bilibili.com/platform/upload/video/frame";
constexpr int RUN_DEADLINE_MS = 180000;

void point_upload_at_site(const TestWorkspace& workspace) {
    fs::create_directories(workspace.root() / "config");
    const Json config = {{"platform_upload_urls", {{"bilibili", SIM_UPLOAD_URL}}}};
    qc::write_file_atomic(workspace.root() / "config" / "config.json", qc::stored_json_text(config));
}

// A video under the workspace's videos folder, so the run keeps its browser
// profile, logs and screenshots under root/platforms/bilibili.
QString make_video(const TestWorkspace& workspace) {
    const fs::path video = workspace.root() / "videos" / "1.1.mp4";
    fs::create_directories(video.parent_path());
    std::ofstream(video, std::ios::binary) << std::string("\x00\x00\x00\x18" "ftypmp42", 12) << std::string(2048, '\0');
    return QString::fromStdString(video.string());
}

fs::path profile_dir(const TestWorkspace& workspace) {
    return workspace.root() / "platforms" / "bilibili" / "profiles" / "pagedriver";
}

// Fills the form as a user would and leaves only B站 ticked.
void fill_form(PublishPage& page, const QString& video, const QString& title, const QString& description,
               const QString& tags) {
    page.video_edit()->setText(video);
    page._update_video_info(video);
    page.title_edit()->setText(title);
    page.description_edit()->setPlainText(description);
    page.tags_edit()->setText(tags);
    page._deselect_all();
    page.card(PublishPlatform::BILIBILI)->checkbox()->setChecked(true);
}

// The one stored task file of the run (tasks/gui-bilibili-*.json; its lock file beside it is no record).
fs::path only_task_file(const TestWorkspace& workspace) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(workspace.root() / "tasks"))
        if (entry.path().filename().string().rfind("gui-bilibili-", 0) == 0 && entry.path().extension() == ".json")
            files.push_back(entry.path());
    if (files.size() != 1) return {};
    return files.front();
}

fs::path result_file_of(const TestWorkspace& workspace, const fs::path& task_file) {
    return workspace.root() / "results" / (task_file.stem().string() + ".result.json");
}

bool log_has_line(const PublishPage& page, const QString& text) {
    return page.log_view()->toPlainText().split(QLatin1Char('\n')).filter(text).size() > 0;
}

}  // namespace

class PublishSiteTest : public QObject {
    Q_OBJECT
private slots:
    void publishes_the_form_to_bilibili() {
        TestWorkspace workspace;
        point_upload_at_site(workspace);
        sites::SiteServer site(sites::site_folder("bilibili"));
        qputenv("PUBLISHER_BROWSER_ARGS", QByteArray::fromStdString(site.browser_args()));
        site.set_scenario({{"logged_in", true}, {"outcome", "success"}});

        PublishPage page;
        page.show();
        const QString title = QStringLiteral("第1集 晨光里的旧城");
        const QString description = QStringLiteral("第一行简介\n第二行：拍摄于 2024 年");
        fill_form(page, make_video(workspace), title, description, QStringLiteral("#旧城, 纪录片，实验"));

        ModalCatcher catcher(QMessageBox::Yes);
        QTest::mouseClick(page.publish_button(), Qt::LeftButton);
        // No profile yet: the pre-flight box names B站 as not logged in.
        QCOMPARE(catcher.boxes.size(), size_t(1));
        QCOMPARE(catcher.boxes[0].title, QStringLiteral("预检提示"));
        QVERIFY(catcher.boxes[0].text.contains(QStringLiteral("以下平台未登录: B站")));
        QVERIFY(page.is_running());

        QTRY_VERIFY_WITH_TIMEOUT(!page.is_running(), RUN_DEADLINE_MS);

        const auto submissions = site.records("submission");
        QCOMPARE(submissions.size(), size_t(1));
        QCOMPARE(QString::fromStdString(submissions[0]["title"].get<std::string>()), title);
        QCOMPARE(QString::fromStdString(submissions[0]["description"].get<std::string>()), description);
        QCOMPARE(submissions[0]["tags"], Json::array({"旧城", "纪录片", "实验"}));
        QCOMPARE(submissions[0]["video"], Json("1.1.mp4"));

        QVERIFY2(page.card(PublishPlatform::BILIBILI)->status_text().startsWith(QStringLiteral("✓ 成功")),
                 qPrintable(page.card(PublishPlatform::BILIBILI)->status_text()));
        QVERIFY2(log_has_line(page, QStringLiteral("发布完成: 1/1 成功")), qPrintable(page.log_view()->toPlainText()));
        QCOMPARE(page.progress_bar()->value(), 100);
        QVERIFY(page.publish_button()->isEnabled());
        QVERIFY(page.stop_button()->isHidden());

        const fs::path task_file = only_task_file(workspace);
        QVERIFY(!task_file.empty());
        QCOMPARE(qc::read_json_file(task_file)["status"], Json("published"));
        const Json result = qc::read_json_file(result_file_of(workspace, task_file));
        QCOMPARE(result["status"], Json("published"));
        QCOMPARE(result["platform"], Json("bilibili"));

        // The run closed its browser; the profile it used stays for the next run.
        QVERIFY(fs::is_directory(profile_dir(workspace)));
        QTRY_VERIFY_WITH_TIMEOUT(sites::browser_processes_on(profile_dir(workspace)).empty(), 10000);
    }

    void long_upload_shows_its_progress_on_the_card_and_in_the_log() {
        TestWorkspace workspace;
        point_upload_at_site(workspace);
        sites::SiteServer site(sites::site_folder("bilibili"));
        qputenv("PUBLISHER_BROWSER_ARGS", QByteArray::fromStdString(site.browser_args()));
        // Ten seconds of the site's own time, 5 points every half second.
        site.set_scenario({{"logged_in", true}, {"outcome", "success"}, {"upload_seconds", 10}, {"upload_step_ms", 500}});

        PublishPage page;
        page.show();
        fill_form(page, make_video(workspace), QStringLiteral("第2集 慢慢上传"), QStringLiteral("简介"),
                  QStringLiteral("标签"));
        ModalCatcher catcher(QMessageBox::Yes);
        QTest::mouseClick(page.publish_button(), Qt::LeftButton);
        QVERIFY(page.is_running());

        PlatformCard* card = page.card(PublishPlatform::BILIBILI);
        QTRY_VERIFY_WITH_TIMEOUT(card->status_text().startsWith(QStringLiteral("上传中 ")), RUN_DEADLINE_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!page.is_running(), RUN_DEADLINE_MS);

        QVERIFY2(card->status_text().startsWith(QStringLiteral("✓ 成功")), qPrintable(card->status_text()));
        const QStringList lines =
            page.log_view()->toPlainText().split(QLatin1Char('\n')).filter(QStringLiteral("[B站] 上传中 "));
        QVERIFY2(lines.size() >= 3, qPrintable(page.log_view()->toPlainText()));
        QCOMPARE(site.records("submission").size(), size_t(1));
    }

    void stop_ends_a_running_browser() {
        TestWorkspace workspace;
        point_upload_at_site(workspace);
        sites::SiteServer site(sites::site_folder("bilibili"));
        qputenv("PUBLISHER_BROWSER_ARGS", QByteArray::fromStdString(site.browser_args()));
        // The upload never finishes, so the run stays in the browser until stopped.
        site.set_scenario({{"logged_in", true}, {"outcome", "success"}, {"upload_ms", 3600000}});
        std::atomic<bool> upload_page_open{false};
        site.on_event("upload_page_loaded", [&upload_page_open] { upload_page_open = true; });

        PublishPage page;
        page.show();
        fill_form(page, make_video(workspace), QStringLiteral("停止测试"), QStringLiteral("简介"),
                  QStringLiteral("标签"));
        ModalCatcher catcher(QMessageBox::Yes);
        QTest::mouseClick(page.publish_button(), Qt::LeftButton);
        QVERIFY(page.is_running());
        QPointer<PublishWorker> worker = page.worker();

        QTRY_VERIFY_WITH_TIMEOUT(upload_page_open.load(), RUN_DEADLINE_MS);
        const fs::path profile = profile_dir(workspace);
        QVERIFY(!sites::browser_processes_on(profile).empty());
        QVERIFY(page.is_running());

        QTest::mouseClick(page.stop_button(), Qt::LeftButton);

        // Idle at once: no worker, buttons and bar back, the stop logged, no summary.
        QVERIFY(!page.is_running());
        QVERIFY(page.publish_button()->isEnabled());
        QCOMPARE(page.publish_button()->text(), QStringLiteral("一键发布"));
        QVERIFY(page.stop_button()->isHidden());
        QVERIFY(page.progress_bar()->isHidden());
        QVERIFY(log_has_line(page, QStringLiteral("发布已手动停止")));
        QVERIFY(!log_has_line(page, QStringLiteral("发布完成")));
        QCOMPARE(page.card(PublishPlatform::BILIBILI)->status_text(), QStringLiteral("就绪"));

        // The worker's thread ends and deletes it; its browser is gone with it.
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(sites::browser_processes_on(profile).empty(), 10000);
        QVERIFY(site.records("submission").empty());

        // The cancelled run is stored as failed, whole and readable.
        const fs::path task_file = only_task_file(workspace);
        QVERIFY(!task_file.empty());
        QCOMPARE(qc::read_json_file(task_file)["status"], Json("failed"));
        const Json result = qc::read_json_file(result_file_of(workspace, task_file));
        QCOMPARE(result["status"], Json("failed"));
        QVERIFY2(result["error"].is_string() &&
                     result["error"].get<std::string>().rfind("CancelledError: ", 0) == 0,
                 result.dump().c_str());
        // Nothing more reached the page after the stop.
        QVERIFY(!log_has_line(page, QStringLiteral("发布完成")));
        QCOMPARE(page.card(PublishPlatform::BILIBILI)->status_text(), QStringLiteral("就绪"));
    }
};

int main(int argc, char** argv) {
    // Fast fixed waits, headless Chromium on any system.
    sites::set_browser_test_defaults();
    // The desktop publishes on Linux as on Windows: the Chromium found is
    // enough, no switch is needed.
    unsetenv("PUBLISHER_BROWSER_ANY_OS");
    // A desktop run has no terminal to answer the adapter's questions.
    if (!std::freopen("/dev/null", "r", stdin)) return 1;
    QApplication app(argc, argv);
    PublishSiteTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "publish_site_test.moc"
