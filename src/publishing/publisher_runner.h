#pragma once
// Creates, validates, runs and marks stored tasks and records every outcome.
// Every change of a task's records is made under the task's lock (see
// LocalStorage::lock_task), so the desktop, the command line and handoff runs
// can share one workspace: a task is run by one process at a time and no
// update is lost.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "adapters/run_observer.h"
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
    // id) and logs "task_created". Waits a while for a run of the same id in
    // another process to end, else BusyError.
    PublishTask create_task(const Json& payload);
    PublishTask get_task(const std::string& task_id) const;
    std::vector<PublishTask> list_tasks() const;
    // Loads the task and applies the dry-run adapter's checks.
    PublishTask validate_task(const std::string& task_id, bool windows_paths_ok = false) const;

    // Runs the stored task through the named adapter and saves the result.
    // The task is read under its lock; while another process runs it, the
    // call raises BusyError "task is being run by another process: ID".
    // A terminal task is not run again. Adapter errors become a failed
    // result; store and registry errors leave the call. `cancellation`, when
    // given, lets another thread end the run early; `observer`, when given,
    // receives the run's console lines and steps. `account`, when given,
    // replaces the task's account (empty: the default account) and is stored
    // with it. When the account's browser profile is in use by another run,
    // BusyError leaves the call and the task keeps its status.
    PublishResult run_task(const std::string& task_id, const std::string& adapter_name = "dry-run",
                           bool windows_paths_ok = false, CancellationToken* cancellation = nullptr,
                           RunObserver* observer = nullptr, const std::optional<std::string>& account = std::nullopt);

    // create_task and run_task under one hold of the task's lock, so nothing
    // can replace the stored task between the two (BusyError when the task
    // is being run by another process).
    PublishResult create_and_run_task(const Json& payload, const std::string& adapter_name = "dry-run",
                                      bool windows_paths_ok = false, CancellationToken* cancellation = nullptr);

    // Records a manual terminal outcome. Waits a while for a run of the task
    // in another process to end, then marks the record that run left.
    PublishResult mark_manual_result(const std::string& task_id, TaskStatus outcome, const std::string& note = {});

    // How long create_task and mark_manual_result wait for a busy task.
    static constexpr std::chrono::milliseconds EDIT_PATIENCE{15000};

    // Sets evidence_dir (creating it), saves the result and returns it.
    PublishResult _save_result(PublishResult result);

private:
    PublishTask store_new_task(PublishTask task);
    PublishResult run_locked(const std::string& task_id, const std::string& adapter_name, bool windows_paths_ok,
                             CancellationToken* cancellation, RunObserver* observer = nullptr,
                             const std::optional<std::string>& account = std::nullopt);
    PublishResult save_outcome(PublishTask& task, PublishResult result);

    LocalStorage storage_;
};

}  // namespace qc
