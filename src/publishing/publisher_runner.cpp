#include "publishing/publisher_runner.h"

#include "adapters/platform_dry_run.h"
#include "core/account_name.h"
#include "core/errors.h"
#include "publishing/adapter_registry.h"

namespace qc {

PublisherRunner::PublisherRunner(LocalStorage storage) : storage_(std::move(storage)) {}
PublisherRunner::PublisherRunner() : PublisherRunner(LocalStorage()) {}

PublishTask PublisherRunner::create_task(const Json& payload) {
    PublishTask task = PublishTask::from_dict(payload);
    FileLock lock = storage_.lock_task(task.task_id, EDIT_PATIENCE);
    return store_new_task(std::move(task));
}

PublishTask PublisherRunner::store_new_task(PublishTask task) {
    storage_.save_task(task);
    storage_.log_event(task.task_id, "task_created", Json{{"platform", to_text(task.platform)}});
    return task;
}

PublishTask PublisherRunner::get_task(const std::string& task_id) const { return storage_.load_task(task_id); }

std::vector<PublishTask> PublisherRunner::list_tasks() const { return storage_.list_tasks(); }

PublishTask PublisherRunner::validate_task(const std::string& task_id, bool windows_paths_ok) const {
    PublishTask task = storage_.load_task(task_id);
    PlatformDryRunAdapter().validate_task(task, windows_paths_ok);
    return task;
}

PublishResult PublisherRunner::run_task(const std::string& task_id, const std::string& adapter_name,
                                        bool windows_paths_ok, CancellationToken* cancellation,
                                        RunObserver* observer, const std::optional<std::string>& account) {
    if (account && !account->empty()) validate_account_name(*account);
    storage_.load_task(task_id);  // a missing or foreign task is refused before its lock file is made
    FileLock lock = storage_.lock_task(task_id);
    return run_locked(task_id, adapter_name, windows_paths_ok, cancellation, observer, account);
}

PublishResult PublisherRunner::create_and_run_task(const Json& payload, const std::string& adapter_name,
                                                   bool windows_paths_ok, CancellationToken* cancellation) {
    PublishTask task = PublishTask::from_dict(payload);
    FileLock lock = storage_.lock_task(task.task_id);
    std::string task_id = store_new_task(std::move(task)).task_id;
    return run_locked(task_id, adapter_name, windows_paths_ok, cancellation);
}

// The caller holds the task's lock, so the record read here is the one to
// run: another process may have finished it since the caller decided to run
// it, and then it is terminal and not run again.
PublishResult PublisherRunner::run_locked(const std::string& task_id, const std::string& adapter_name,
                                          bool windows_paths_ok, CancellationToken* cancellation,
                                          RunObserver* observer, const std::optional<std::string>& account) {
    PublishTask task = storage_.load_task(task_id);
    if (is_terminal(task.status))
        return _save_result(PublishResult(task.task_id, task.platform, task.status,
                                          "任务已是终态：" + to_text(task.status)));

    const TaskStatus status_before = task.status;
    if (account) task.account = *account;
    task.status = TaskStatus::RUNNING;
    storage_.save_task(task);
    storage_.log_event(task.task_id, "task_running", Json{{"adapter", adapter_name}});

    auto adapter = make_adapter(adapter_name);
    adapter->set_cancellation(cancellation);
    adapter->set_observer(observer);
    PublishResult result;
    try {
        result = adapter->run(task, windows_paths_ok);
        task.status = result.status;
    } catch (const BusyError&) {
        // Another run holds the account's browser profile: nothing was done,
        // so the task keeps its status and can be run once that run ends.
        task.status = status_before;
        storage_.save_task(task);
        throw;
    } catch (const std::exception& error) {
        task.status = TaskStatus::FAILED;
        result = PublishResult(task.task_id, task.platform, TaskStatus::FAILED, "任务执行失败。");
        result.error = describe_error(error);
    }
    try {
        storage_.save_task(task);
    } catch (const FileSystemError& error) {
        throw FileSystemError(std::string(error.what()) + "; the run ended " + to_text(result.status) + " (" +
                              result.message + ") but " + path_text(storage_.task_path(task_id)) +
                              " still says running and the result was not saved: free disk space, then record "
                              "the outcome with mark --task-id " + task_id);
    }
    return save_outcome(task, std::move(result));
}

PublishResult PublisherRunner::mark_manual_result(const std::string& task_id, TaskStatus outcome,
                                                  const std::string& note) {
    if (!is_terminal(outcome)) throw ValidationError("manual outcome must be terminal: " + to_text(outcome));
    storage_.load_task(task_id);  // a missing or foreign task is refused before its lock file is made
    FileLock lock = storage_.lock_task(task_id, EDIT_PATIENCE);
    PublishTask task = storage_.load_task(task_id);
    task.status = outcome;
    storage_.save_task(task);
    std::string message = note.empty() ? "人工标记结果：" + to_text(outcome) : note;
    return save_outcome(task, PublishResult(task.task_id, task.platform, outcome, message));
}

// The task record is written before the result, so a failure in between
// leaves a stale result, never a task that could run again after its
// outcome is known; the error says which record is stale.
PublishResult PublisherRunner::save_outcome(PublishTask& task, PublishResult result) {
    try {
        result.evidence_dir = path_text(storage_.evidence_dir(result.task_id));
        storage_.write_result(result);
    } catch (const FileSystemError& error) {
        throw FileSystemError(std::string(error.what()) + "; " + path_text(storage_.task_path(task.task_id)) +
                              " says " + to_text(task.status) + " but " +
                              path_text(storage_.result_path(task.task_id)) +
                              " still holds the previous result: free disk space, then mark the task again to "
                              "rewrite it");
    }
    storage_.log_result_saved(result);
    return result;
}

PublishResult PublisherRunner::_save_result(PublishResult result) {
    result.evidence_dir = path_text(storage_.evidence_dir(result.task_id));
    storage_.save_result(result);
    return result;
}

}  // namespace qc
