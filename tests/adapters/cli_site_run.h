#pragma once
// Runs of the real quillcast executable against one platform's simulated
// creator site: the workspace's configuration points that platform's upload
// address at the site (real host name, plain http), tasks are created and
// run through the command line, and the evidence is read from the files.

#include <filesystem>
#include <string>
#include <vector>

#include <QStringList>

#include "site_run.h"

namespace qc::testing {

struct CommandOutcome {
    int exit_code = -1;
    std::string out;
    std::string err;
};

class CliSiteRunTest : public SiteRunTest {
protected:
    // Serves tests/sites/<platform> instead of Bilibili's site and configures
    // `upload_url` as the platform's upload address.
    void use_site(PublishPlatform platform, const std::string& upload_url);

    // Runs the executable with the test's environment; standard input is
    // closed, so every run is non-interactive.
    CommandOutcome quillcast(const QStringList& arguments);

    // Stores a task of the site's platform through `create-task`; the video
    // is <workspace>/<folder>/clip.mp4.
    void create_task(const std::string& task_id, const std::string& title, const std::string& description,
                     const std::vector<std::string>& tags, const std::string& folder = "videos");

    // `run --task-id ID --adapter ADAPTER --json`.
    CommandOutcome run_task(const std::string& task_id, const std::string& adapter);

    // Runs the task like run_task on the site's `scenario` and, once the
    // run's step log shows that it waits for the login, lets the user scan
    // the QR code (the scenario gains "qr_scan"), so the login always
    // happens during the wait.
    CommandOutcome run_task_scanning_during_the_wait(const std::string& task_id, const std::string& adapter,
                                                     const Json& scenario);

    // The JSON object the command printed last (progress lines come first).
    static Json printed_result(const std::string& out);

    // The step log of a task whose video lies in the workspace's videos folder.
    std::filesystem::path step_log(const std::string& task_id) const;
    // Its records.
    std::vector<Json> step_records(const std::string& task_id) const;

    // Records of one event, in order.
    static std::vector<Json> events_named(const std::vector<Json>& records, const std::string& event);
    // Screenshot suffixes of a result's evidence, in order, without the task id.
    static std::vector<std::string> screenshot_suffixes(const Json& result, const std::string& task_id);

    PublishPlatform platform_ = PublishPlatform::BILIBILI;
};

}  // namespace qc::testing
