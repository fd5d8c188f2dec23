#pragma once
// Runs the tasks of one publish, up to N side by side. Each run has its own
// thread, its own runner, its own cancellation token and so its own browser;
// runs whose tasks share a browser profile never overlap. Stopping the
// publish cancels every run under way (each closes its browser and ends
// through the runner's normal path, so every record stays whole) and starts
// no other.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "adapters/run_observer.h"
#include "core/cancellation.h"
#include "core/local_paths.h"
#include "core/publish_result.h"
#include "publishing/publish_plan.h"
#include "publishing/publish_summary.h"
#include "publishing/publisher_runner.h"

namespace qc {

// Follows a publish while it runs. Calls come from the runs' threads, several
// at once: an implementation guards its own state.
class PublishObserver {
public:
    virtual ~PublishObserver() = default;
    virtual void started(const PlannedTask& task) = 0;
    // The run wrote the step-log event `event`.
    virtual void step(const PlannedTask& task, const std::string& event) = 0;
    // The task's video upload reached `percent` (at most one call per 5 points).
    virtual void upload_progress(const PlannedTask& task, int percent) {
        (void)task;
        (void)percent;
    }
    virtual void finished(const PlatformOutcome& outcome) = 0;
};

class ConcurrentPublisher {
public:
    // Runs one stored task; the default is the runner's run_task with the
    // task's adapter. Tests replace it.
    using TaskRun = std::function<PublishResult(PublisherRunner& runner, const PlannedTask& task,
                                                CancellationToken& token, RunObserver& observer)>;

    // `parallel` is clamped to at least 1.
    ConcurrentPublisher(LocalPaths paths, int parallel, bool windows_paths_ok = false);

    void set_observer(PublishObserver* observer) { observer_ = observer; }
    void set_task_run(TaskRun task_run) { task_run_ = std::move(task_run); }

    // Stores every planned task as pending (store errors leave before any
    // run), then runs them and returns their outcomes in plan order, once
    // every run has ended. Cancelling `stop` ends the runs under way; tasks
    // not begun stay pending and are reported so. Each run's console lines
    // go to logs/ID.console.jsonl ({"line", "ts"} per line), never to the
    // process's console.
    PublishSummary run(const std::vector<PlannedTask>& plan, CancellationToken& stop);

    // logs/ID.console.jsonl of the workspace.
    std::filesystem::path console_log_path(const std::string& task_id) const;

private:
    struct Schedule;
    PlatformOutcome run_one(const PlannedTask& task, PublisherRunner& runner, CancellationToken& token);
    void work(Schedule& schedule, const std::vector<PlannedTask>& plan, std::vector<PublisherRunner>& runners);

    LocalPaths paths_;
    int parallel_;
    bool windows_paths_ok_;
    PublishObserver* observer_ = nullptr;
    TaskRun task_run_;
};

}  // namespace qc
