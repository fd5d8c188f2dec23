#include "publishing/publisher_runner.h"

#include "adapters/platform_dry_run.h"
#include "core/errors.h"
#include "publishing/adapter_registry.h"

namespace qc {

PublisherRunner::PublisherRunner(LocalStorage storage) : storage_(std::move(storage)) {}
PublisherRunner::PublisherRunner() : PublisherRunner(LocalStorage()) {}

PublishTask PublisherRunner::create_task(const Json& payload) {
    PublishTask task = PublishTask::from_dict(payload);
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
                                        bool windows_paths_ok, CancellationToken* cancellation) {
    PublishTask task = storage_.load_task(task_id);
    if (is_terminal(task.status))
        return _save_result(PublishResult(task.task_id, task.platform, task.status,
                                          "任务已是终态：" + to_text(task.status)));

    task.status = TaskStatus::RUNNING;
    storage_.save_task(task);
    storage_.log_event(task.task_id, "task_running", Json{{"adapter", adapter_name}});

    auto adapter = make_adapter(adapter_name);
    adapter->set_cancellation(cancellation);
    PublishResult result;
    try {
        result = adapter->run(task, windows_paths_ok);
        task.status = result.status;
    } catch (const std::exception& error) {
        task.status = TaskStatus::FAILED;
        result = PublishResult(task.task_id, task.platform, TaskStatus::FAILED, "任务执行失败。");
        result.error = describe_error(error);
    }
    storage_.save_task(task);
    return _save_result(std::move(result));
}

PublishResult PublisherRunner::mark_manual_result(const std::string& task_id, TaskStatus outcome,
                                                  const std::string& note) {
    if (!is_terminal(outcome)) throw ValidationError("manual outcome must be terminal: " + to_text(outcome));
    PublishTask task = storage_.load_task(task_id);
    task.status = outcome;
    storage_.save_task(task);
    std::string message = note.empty() ? "人工标记结果：" + to_text(outcome) : note;
    return _save_result(PublishResult(task.task_id, task.platform, outcome, message));
}

PublishResult PublisherRunner::_save_result(PublishResult result) {
    result.evidence_dir = path_text(storage_.evidence_dir(result.task_id));
    storage_.save_result(result);
    return result;
}

}  // namespace qc
