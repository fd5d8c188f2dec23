/*
 * Starts quillcast as a child process and turns what it leaves behind into values a test can
 * compare. Site, configuration and browser arguments have to be in place first, so use_site comes
 * before the methods that start a process. Tasks are then created and run through the command
 * line, and results come back by two ways: the captured output, parsed by printed_result, and the
 * step log on disk, read by step_records.
 */
#include "cli_site_run.h"

#include <fstream>
#include <iterator>

#include <QProcess>
#include <QProcessEnvironment>

#include "core/local_paths.h"

namespace qc::testing {

namespace fs = std::filesystem;

void CliSiteRunTest::use_site(PublishPlatform platform, const std::string& upload_url) {
    platform_ = platform;
    Json config = {{"platform_upload_urls", {{to_text(platform), upload_url}}}};
    write_file_atomic(workspace_ / "config" / "config.json", stored_json_text(config));
    // Replaces the fixture's current server; later scenarios and records go through the new one.
    site_ = std::make_unique<sites::SiteServer>(sites::site_folder(to_text(platform)));
    // Set in the test's own environment, which systemEnvironment() reads afresh at each start, so
    // later children inherit it.
    setenv("PUBLISHER_BROWSER_ARGS", site_->browser_args().c_str(), 1);
}

CommandOutcome CliSiteRunTest::quillcast(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromUtf8(QUILLCAST_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForStarted(10000));
    EXPECT_TRUE(process.waitForFinished(240000)) << "quillcast did not finish";
    // A crashed process has no meaningful exit code, so -1 stands in for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

void CliSiteRunTest::create_task(const std::string& task_id, const std::string& title,
                                 const std::string& description, const std::vector<std::string>& tags,
                                 const std::string& folder) {
    // Only the video path is taken from this task; its id is dropped, and the stored task is made
    // by the command below.
    PublishTask video = make_task("unused", folder);
    QStringList arguments = {"create-task",  "--platform",    QString::fromStdString(to_text(platform_)),
                             "--task-id",    QString::fromStdString(task_id),
                             "--video",      QString::fromStdString(video.video_path),
                             "--title",      QString::fromStdString(title),
                             "--description", QString::fromStdString(description),
                             "--json"};
    for (const auto& tag : tags) arguments << "--tag" << QString::fromStdString(tag);
    CommandOutcome created = quillcast(arguments);
    // ASSERT leaves only this method; the calling test runs on after a failure.
    ASSERT_EQ(created.exit_code, 0) << created.out << created.err;
}

CommandOutcome CliSiteRunTest::run_task(const std::string& task_id, const std::string& adapter) {
    return quillcast({"run", "--task-id", QString::fromStdString(task_id), "--adapter", QString::fromStdString(adapter),
                      "--json"});
}

CommandOutcome CliSiteRunTest::run_task_scanning_during_the_wait(const std::string& task_id,
                                                                 const std::string& adapter, const Json& scenario) {
    site_->set_scenario(scenario);
    QProcess process;
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QString::fromUtf8(QUILLCAST_EXECUTABLE),
                  {"run", "--task-id", QString::fromStdString(task_id), "--adapter", QString::fromStdString(adapter),
                   "--json"});
    EXPECT_TRUE(process.waitForStarted(10000));
    bool scanned = false;
    // waitForFinished(50) is both the pause between looks at the log and the check that ends the
    // loop early. 240000 / 50 gives at most 4800 rounds.
    for (int waited_ms = 0; waited_ms < 240000 && !process.waitForFinished(50); waited_ms += 50) {
        if (scanned) continue;
        // Until the run has written its log the stream yields an empty text, which counts as not
        // waiting yet.
        std::ifstream in(step_log(task_id));
        std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The quotes belong to the search, so a longer event name that merely contains these words
        // does not match.
        if (log.find("\"login_required\"") == std::string::npos) continue;
        // Extends a copy, so the keys the run started with stay in force.
        Json scanning = scenario;
        scanning["qr_scan"] = true;
        site_->set_scenario(scanning);
        scanned = true;
    }
    EXPECT_EQ(process.state(), QProcess::NotRunning) << "quillcast did not finish";
    EXPECT_TRUE(scanned) << "the run never waited for the login";
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

Json CliSiteRunTest::printed_result(const std::string& out) {
    // Looks for the last line that opens with a brace: in "step\n{}" the newline is at 4, so
    // parsing starts at 5. Output that begins with the object has no such newline and falls back
    // to the first brace.
    size_t start = out.rfind("\n{");
    start = start == std::string::npos ? out.find('{') : start + 1;
    if (start == std::string::npos) return nullptr;
    // With exceptions off, malformed text gives a discarded value instead of throwing.
    return Json::parse(out.substr(start), nullptr, false);
}

fs::path CliSiteRunTest::step_log(const std::string& task_id) const {
    return workspace_ / "platforms" / to_text(platform_) / "logs" / (task_id + ".jsonl");
}

std::vector<Json> CliSiteRunTest::step_records(const std::string& task_id) const {
    return read_records(step_log(task_id));
}

std::vector<Json> CliSiteRunTest::events_named(const std::vector<Json>& records, const std::string& event) {
    std::vector<Json> found;
    for (const auto& record : records)
        if (record.value("event", "") == event) found.push_back(record);
    return found;
}

std::vector<std::string> CliSiteRunTest::screenshot_suffixes(const Json& result, const std::string& task_id) {
    std::vector<std::string> suffixes;
    // Also covers the null that printed_result returns when no object was printed.
    if (!result.is_object() || !result.contains("evidence_paths")) return suffixes;
    for (const auto& path : result["evidence_paths"]) {
        const fs::path file(path.get<std::string>());
        if (file.extension() != ".png") continue;
        const std::string stem = file.stem().string();
        // For task "t1", "t1-cover-set.png" has the stem "t1-cover-set"; dropping 2 + 1 characters
        // leaves "cover-set". A stem without that prefix is kept whole.
        suffixes.push_back(stem.rfind(task_id + "-", 0) == 0 ? stem.substr(task_id.size() + 1) : stem);
    }
    return suffixes;
}

}  // namespace qc::testing
