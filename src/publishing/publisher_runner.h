#pragma once
// Creates, validates, runs and marks stored tasks and records every outcome.

#include <string>
#include <vector>

#include "core/cancellation.h"
#include "core/json_files.h"
#include "publishing/local_storage.h"

namespace qc {

class PublisherRunner {
public:
    explicit PublisherRunner(LocalStorage storage);
    PublisherRunner();

    LocalStorage& storage() { return storage_; }

    // Builds the task from `payload`, stores it (replacing one with the same
    // id) and logs "task_created".
    PublishTask create_task(const Json& payload);
    PublishTask get_task(const std::string& task_id) const;
    std::vector<PublishTask> list_tasks() const;
    // Loads the task and applies the dry-run adapter's checks.
    PublishTask validate_task(const std::string& task_id, bool windows_paths_ok = false) const;

    // Runs the stored task through the named adapter and saves the result.
    // A terminal task is not run again. Adapter errors become a failed
    // result; store and registry errors leave the call. `cancellation`, when
    // given, lets another thread end the run early.
    PublishResult run_task(const std::string& task_id, const std::string& adapter_name = "dry-run",
                           bool windows_paths_ok = false, CancellationToken* cancellation = nullptr);

    // Records a manual terminal outcome.
    PublishResult mark_manual_result(const std::string& task_id, TaskStatus outcome, const std::string& note = {});

    // Sets evidence_dir (creating it), saves the result and returns it.
    PublishResult _save_result(PublishResult result);

private:
    LocalStorage storage_;
};

}  // namespace qc
