#pragma once
// Browser tests of one platform's adapter against its simulated creator
// site: the workspace's configuration points the platform's upload address
// at the site (real host name, plain http), and runs go through the real
// quillcast executable.

#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "core/platform.h"
#include "site_run.h"

namespace qc::testing {

class PlatformSiteRun : public SiteRunTest {
protected:
    PlatformSiteRun(std::string site, PublishPlatform platform, std::string upload_url);

    void SetUp() override;

    // A task of this platform whose video lies in <workspace>/<folder>/clip.mp4.
    PublishTask make_platform_task(const std::string& task_id, const std::string& folder = "clips");

    // Stores `task` with `quillcast create-task`.
    void create_task(const PublishTask& task);
    // Stores a task of this platform with these texts; its video is
    // <workspace>/<folder>/clip.mp4.
    void create_task(const std::string& task_id, const std::string& title, const std::string& description,
                     const std::vector<std::string>& tags, const std::string& folder = "videos");

    // `quillcast ARGS` in the test's workspace, with standard input closed
    // (non-interactive).
    CliOutcome quillcast(const std::vector<std::string>& args);
    // `quillcast run --task-id ID --adapter ADAPTER --json`.
    CliOutcome run_task(const std::string& task_id, const std::string& adapter);
    // The JSON document a command printed last (progress lines come before it).
    static Json printed_json(const std::string& out);

    // The step log of a task: under the workspace's platform folder for a
    // video in "videos", the shared log folder otherwise.
    std::filesystem::path step_log(const std::string& task_id, bool in_videos_folder) const;
    // The records of the step log of a task whose video lies in "videos".
    std::vector<Json> step_records(const std::string& task_id) const;

    // The stored task and result records.
    Json stored_task(const std::string& task_id) const;
    Json stored_result(const std::string& task_id) const;

    // All records of one event, in order.
    static std::vector<Json> all_events(const std::vector<Json>& records, const std::string& event);
    // Screenshot suffixes of a result's evidence, in order, without the task id.
    static std::vector<std::string> screenshot_suffixes(const Json& result, const std::string& task_id);

    std::string site_name_;
    PublishPlatform platform_;
    std::string upload_url_;

private:
    CliWorkspace cli_;
};

}  // namespace qc::testing
