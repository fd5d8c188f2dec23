/*
 * Sets up a workspace and a simulated site for one platform, then drives the quillcast executable
 * against them. SetUp has to come first: it starts the site, exports the browser arguments and
 * writes the configuration the commands read. A test then stores a task, runs it and reads back
 * the printed JSON, the step log and the stored records. The video's folder links these steps,
 * because it decides where the step log is found.
 */
#include "platform_site_run.h"

#include <cstdlib>

#include "core/local_paths.h"
#include "quillcast_process.h"

namespace qc::testing {

namespace fs = std::filesystem;

PlatformSiteRun::PlatformSiteRun(std::string site, PublishPlatform platform, std::string upload_url)
    : site_name_(std::move(site)), platform_(platform), upload_url_(std::move(upload_url)) {}

void PlatformSiteRun::SetUp() {
    // The base goes first so that the site and browser arguments set below are the ones that
    // remain.
    SiteRunTest::SetUp();
    site_ = std::make_unique<sites::SiteServer>(sites::site_folder(site_name_));
    // Taken from the new site, so it must follow the line above; the final 1 overwrites a value
    // already set.
    setenv("PUBLISHER_BROWSER_ARGS", site_->browser_args().c_str(), 1);
    Json config = {{"platform_upload_urls", {{to_text(platform_), upload_url_}}}};
    write_file_atomic(workspace_ / "config" / "config.json", stored_json_text(config));
}

PublishTask PlatformSiteRun::make_platform_task(const std::string& task_id, const std::string& folder) {
    PublishTask task = make_task(task_id, folder);
    task.platform = platform_;
    return task;
}

void PlatformSiteRun::create_task(const PublishTask& task) {
    std::vector<std::string> args = {"create-task", "--platform", to_text(task.platform), "--task-id", task.task_id,
                                     "--video", task.video_path, "--title", task.title, "--description",
                                     task.description, "--json"};
    // Tags are passed on unchanged, blank ones included, so their clean-up is left to the program
    // under test.
    for (const auto& tag : task.tags) {
        args.push_back("--tag");
        args.push_back(tag);
    }
    CliOutcome created = quillcast(args);
    // A fatal failure leaves this helper only; the calling test continues.
    ASSERT_EQ(created.exit_code, 0) << created.out << created.err;
}

void PlatformSiteRun::create_task(const std::string& task_id, const std::string& title, const std::string& description,
                                  const std::vector<std::string>& tags, const std::string& folder) {
    PublishTask task = make_platform_task(task_id, folder);
    task.title = title;
    task.description = description;
    task.tags = tags;
    create_task(task);
}

CliOutcome PlatformSiteRun::quillcast(const std::vector<std::string>& args) {
    // The variable ties the command to this test's workspace.
    return cli_.run(args, {{"PUBLISHER_LOCAL_HOME", workspace_.string()}}, 240000);
}

CliOutcome PlatformSiteRun::run_task(const std::string& task_id, const std::string& adapter) {
    return quillcast({"run", "--task-id", task_id, "--adapter", adapter, "--json"});
}

Json PlatformSiteRun::printed_json(const std::string& out) { return last_printed_json(out); }

// The flag must match the folder the task's video was put in; nothing here checks it.
fs::path PlatformSiteRun::step_log(const std::string& task_id, bool in_videos_folder) const {
    if (in_videos_folder) return workspace_ / "platforms" / to_text(platform_) / "logs" / (task_id + ".jsonl");
    return workspace_ / "logs" / (task_id + ".jsonl");
}

std::vector<Json> PlatformSiteRun::step_records(const std::string& task_id) const {
    return read_records(step_log(task_id, true));
}

Json PlatformSiteRun::stored_task(const std::string& task_id) const {
    return read_json_file(workspace_ / "tasks" / (task_id + ".json"));
}

Json PlatformSiteRun::stored_result(const std::string& task_id) const {
    return read_json_file(workspace_ / "results" / (task_id + ".result.json"));
}

std::vector<Json> PlatformSiteRun::all_events(const std::vector<Json>& records, const std::string& event) {
    std::vector<Json> found;
    // A record without an event counts as having an empty name, so it is skipped rather than
    // raising an error.
    for (const auto& record : records)
        if (record.value("event", "") == event) found.push_back(record);
    return found;
}

std::vector<std::string> PlatformSiteRun::screenshot_suffixes(const Json& result, const std::string& task_id) {
    std::vector<std::string> suffixes;
    // A result that is not an object or lists no evidence gives an empty list.
    if (!result.is_object() || !result.contains("evidence_paths")) return suffixes;
    for (const auto& path : result["evidence_paths"]) {
        const fs::path file(path.get<std::string>());
        if (file.extension() != ".png") continue;
        const std::string stem = file.stem().string();
        // For task ks-login, ks-login-opened.png gives opened: the 8 characters of the id and the
        // dash are cut. A name without that prefix is kept whole, so an unexpected file shows up
        // in the comparison.
        suffixes.push_back(stem.rfind(task_id + "-", 0) == 0 ? stem.substr(task_id.size() + 1) : stem);
    }
    return suffixes;
}

}  // namespace qc::testing
