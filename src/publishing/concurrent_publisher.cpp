#include "publishing/concurrent_publisher.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "core/errors.h"
#include "core/json_lines.h"

namespace qc {

namespace {

// One run's console lines to its own log, its steps to the publish's observer.
class TaskConsole : public RunObserver {
public:
    TaskConsole(std::filesystem::path file, const PlannedTask& task, PublishObserver* observer)
        : file_(std::move(file)), task_(task), observer_(observer) {}

    // Whole lines with the same writer as the event logs (one write each,
    // a handle no browser inherits); a line that cannot be kept is dropped,
    // it never ends the run.
    void line(const std::string& text) override {
        try {
            append_jsonl(file_, Json{{"line", text}});
        } catch (const std::exception&) {
        }
    }
    void step(const std::string& event) override {
        if (observer_) observer_->step(task_, event);
    }
    void upload_progress(int percent) override {
        if (observer_) observer_->upload_progress(task_, percent);
    }

private:
    std::filesystem::path file_;
    const PlannedTask& task_;
    PublishObserver* observer_;
};

PlatformOutcome outcome_of(const PlannedTask& task) {
    PlatformOutcome outcome;
    outcome.platform = task.platform;
    if (!task.account.empty()) outcome.account = task.account;
    outcome.task_id = task.task_id;
    return outcome;
}

PlatformOutcome not_begun(const PlannedTask& task) {
    PlatformOutcome outcome = outcome_of(task);
    outcome.message = "未开始：发布已被中止。任务仍为 pending，可用 quillcast run --task-id " + task.task_id +
                      " --adapter " + task.adapter_name + " 再发布";
    return outcome;
}

}  // namespace

// What the runs' threads share. Held by a shared pointer so that the stop
// callback, which may still run on the signal thread after the publish ended,
// never sees it destroyed.
struct ConcurrentPublisher::Schedule {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;
    std::vector<bool> begun;
    std::set<std::string> busy_profiles;
    std::vector<std::unique_ptr<CancellationToken>> tokens;
    std::vector<std::optional<PlatformOutcome>> outcomes;

    // The next task that may begin now: not begun, its profile not in use.
    std::optional<size_t> next_startable(const std::vector<PlannedTask>& plan) const {
        for (size_t i = 0; i < plan.size(); ++i)
            if (!begun[i] && !busy_profiles.count(plan[i].profile_key)) return i;
        return std::nullopt;
    }
    bool all_begun() const { return std::all_of(begun.begin(), begun.end(), [](bool b) { return b; }); }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        changed.notify_all();
        for (auto& token : tokens) token->cancel();
    }
};

ConcurrentPublisher::ConcurrentPublisher(LocalPaths paths, int parallel, bool windows_paths_ok)
    : paths_(std::move(paths)), parallel_(std::max(1, parallel)), windows_paths_ok_(windows_paths_ok) {
    task_run_ = [this](PublisherRunner& runner, const PlannedTask& task, CancellationToken& token,
                       RunObserver& observer) {
        return runner.run_task(task.task_id, task.adapter_name, windows_paths_ok_, &token, &observer);
    };
}

std::filesystem::path ConcurrentPublisher::console_log_path(const std::string& task_id) const {
    return paths_.logs / path_from_text(task_id + ".console.jsonl");
}

PublishSummary ConcurrentPublisher::run(const std::vector<PlannedTask>& plan, CancellationToken& stop) {
    // Runners and stores are made here, one per task, so no two threads share one.
    std::vector<PublisherRunner> runners;
    for (const PlannedTask& task : plan) {
        runners.emplace_back(LocalStorage(paths_));
        runners.back().create_task(task.payload);
    }

    auto schedule = std::make_shared<Schedule>();
    schedule->begun.assign(plan.size(), false);
    schedule->outcomes.resize(plan.size());
    for (size_t i = 0; i < plan.size(); ++i) schedule->tokens.push_back(std::make_unique<CancellationToken>());
    CancellationCallback stop_all(&stop, [schedule] { schedule->stop(); });

    std::vector<std::thread> threads;
    const size_t thread_count = std::min(plan.size(), static_cast<size_t>(parallel_));
    for (size_t i = 0; i < thread_count; ++i)
        threads.emplace_back([this, schedule, &plan, &runners] { work(*schedule, plan, runners); });
    for (auto& thread : threads) thread.join();

    PublishSummary summary;
    for (size_t i = 0; i < plan.size(); ++i)
        summary.platforms.push_back(schedule->outcomes[i] ? *schedule->outcomes[i] : not_begun(plan[i]));
    return summary;
}

void ConcurrentPublisher::work(Schedule& schedule, const std::vector<PlannedTask>& plan,
                               std::vector<PublisherRunner>& runners) {
    for (;;) {
        size_t index = 0;
        {
            std::unique_lock lock(schedule.mutex);
            schedule.changed.wait(lock, [&] {
                return schedule.stopped || schedule.all_begun() || schedule.next_startable(plan).has_value();
            });
            if (schedule.stopped || schedule.all_begun()) return;
            index = *schedule.next_startable(plan);
            schedule.begun[index] = true;
            schedule.busy_profiles.insert(plan[index].profile_key);
        }
        PlatformOutcome outcome = run_one(plan[index], runners[index], *schedule.tokens[index]);
        {
            std::lock_guard lock(schedule.mutex);
            schedule.outcomes[index] = outcome;
            schedule.busy_profiles.erase(plan[index].profile_key);
        }
        schedule.changed.notify_all();
    }
}

PlatformOutcome ConcurrentPublisher::run_one(const PlannedTask& task, PublisherRunner& runner,
                                             CancellationToken& token) {
    const auto start = std::chrono::steady_clock::now();
    if (observer_) observer_->started(task);
    PlatformOutcome outcome = outcome_of(task);
    try {
        TaskConsole console(console_log_path(task.task_id), task, observer_);
        const PublishResult result = task_run_(runner, task, token, console);
        outcome.status = result.status;
        outcome.message = result.message;
        outcome.error = result.error;
        outcome.result_path = result.result_path;
    } catch (const std::exception& error) {
        // A store that cannot be written: the run's records say what they say;
        // the summary says why it ended.
        outcome.status = TaskStatus::FAILED;
        outcome.message = "任务执行失败。";
        outcome.error = describe_error(error);
    }
    outcome.elapsed_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (observer_) observer_->finished(outcome);
    return outcome;
}

}  // namespace qc
