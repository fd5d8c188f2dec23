/*
 * Plans and runs one PublishJob on the worker's own thread. run() stores the planned tasks, puts
 * the job's account, profile and payload into each, and passes them to run_all(), which drives a
 * ConcurrentPublisher and turns its summary into Qt-typed outcomes. Reports made on the runs'
 * threads go through SignalRelay, which shares signal_mutex_ and the cancellation token with
 * cancel(). A run that is not cancelled closes with either store_failed or all_done; a cancelled
 * one closes silently.
 */
#include "gui/pages/publish/publish_worker.h"

#include <QDateTime>
#include <exception>

#include "core/errors.h"
#include "core/json_files.h"
#include "core/local_paths.h"
#include "gui/desktop_paths.h"
#include "publishing/adapter_registry.h"
#include "publishing/concurrent_publisher.h"
#include "publishing/local_storage.h"
#include "publishing/publish_plan.h"
#include "publishing/publisher_runner.h"

namespace qc::gui {

namespace {

// Keeps absent and empty apart: a present but empty string stays a present, empty QString.
std::optional<QString> optional_text(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return QString::fromStdString(*value);
}

QString platform_value(PublishPlatform platform) { return QString::fromStdString(to_text(platform)); }

// Carries neither accounts nor the scheduled time; run() writes those into each planned task
// afterwards.
PublishRequest request_of(const PublishJob& job) {
    PublishRequest request;
    request.video_path = job.video_path.toStdString();
    request.title = job.title.toStdString();
    request.description = job.description.toStdString();
    for (const QString& tag : job.tags) request.tags.push_back(tag.toStdString());
    if (job.cover_path) request.cover_path = job.cover_path->toStdString();
    request.platforms = job.platforms;
    request.windows_paths_ok = true;
    return request;
}

}  // namespace

// Turns the publish's reports, which come from the runs' threads, into the
// worker's signals, one at a time and none once the worker is cancelled.
class PublishWorker::SignalRelay : public PublishObserver {
public:
    explicit SignalRelay(PublishWorker& worker) : worker_(worker) {}

    // The token is checked only after the mutex is held. Checked before, a cancel() could finish
    // between the check and the emit, and the signal would still go out.
    void started(const PlannedTask& task) override {
        std::lock_guard lock(worker_.signal_mutex_);
        if (worker_.is_cancelled()) return;
        emit worker_.progress(QStringLiteral("正在发布到 ") + QString::fromStdString(display_name(task.platform)) +
                              QStringLiteral("..."));
    }
    // Step reports are dropped; the worker has no signal for them.
    void step(const PlannedTask&, const std::string&) override {}
    void upload_progress(const PlannedTask& task, int percent) override {
        std::lock_guard lock(worker_.signal_mutex_);
        if (worker_.is_cancelled()) return;
        emit worker_.upload_progress(platform_value(task.platform), percent);
    }
    // Reduces the status to "published" or "failed" for the immediate report. The full status text
    // and the message follow later, in the outcomes of all_done.
    void finished(const qc::PlatformOutcome& outcome) override {
        std::lock_guard lock(worker_.signal_mutex_);
        if (worker_.is_cancelled()) return;
        emit worker_.platform_done(platform_value(outcome.platform),
                                   is_success(outcome.status) ? QStringLiteral("published") : QStringLiteral("failed"),
                                   outcome.elapsed_s);
    }

private:
    PublishWorker& worker_;
};

PublishWorker::PublishWorker(PublishJob job, QObject* parent) : QThread(parent), job_(std::move(job)) {
    // Queued connections copy their arguments through the meta-type system, so the list type is
    // registered before all_done can be emitted.
    qRegisterMetaType<qc::gui::PlatformOutcomes>();
    task_run_ = [](PublisherRunner& runner, const std::string& task_id, const std::string& adapter_name,
                   CancellationToken* token, RunObserver& observer) {
        return runner.run_task(task_id, adapter_name, true, token, &observer);
    };
}

PublishWorker::~PublishWorker() {
    // A worker is only destroyed once its thread is done; cancel first so the
    // wait is short even if an owner forgets.
    cancel();
    // Returns at once if the thread was never started. The members used by run() must outlive it,
    // and Qt aborts when a running QThread is destroyed.
    wait();
}

void PublishWorker::cancel() {
    // Set before the mutex is taken: a report already holding the mutex completes, and a later one
    // sees the token. Events already queued can still be delivered afterwards. A directly
    // connected slot must not call cancel() during a relayed signal, since its thread already
    // holds this non-recursive mutex.
    token_.cancel();
    // Waits out a signal being sent, so none is sent after this returns.
    std::lock_guard lock(signal_mutex_);
}

std::string PublishWorker::adapter_for(PublishPlatform platform) { return browser_adapter_name(platform); }

// cover_path is present even without a cover, as null, while account and scheduled_at appear only
// when set. With accounts {bilibili: ""} the bilibili payload has no account key, which means the
// default account.
Json PublishWorker::task_payload(const PublishJob& job, PublishPlatform platform, const std::string& task_id) {
    Json tags = Json::array();
    for (const QString& tag : job.tags) tags.push_back(tag.toStdString());
    Json payload = {
        {"task_id", task_id},
        {"platform", to_text(platform)},
        {"video_path", job.video_path.toStdString()},
        {"title", job.title.toStdString()},
        {"description", job.description.toStdString()},
        {"tags", tags},
        {"cover_path", nullptr},
    };
    if (job.cover_path) payload["cover_path"] = job.cover_path->toStdString();
    if (auto it = job.accounts.find(platform); it != job.accounts.end() && !it->second.empty())
        payload["account"] = it->second;
    if (job.scheduled_at) payload["scheduled_at"] = job.scheduled_at->toStdString();
    return payload;
}

void PublishWorker::run() {
    ensure_workspace_variable();
    std::vector<PlannedTask> plan;
    try {
        // This storage object lives only for the planning; run_all() gives the publisher the paths
        // instead.
        const LocalStorage storage(get_local_paths());
        plan = plan_publish(request_of(job_), storage, QDateTime::currentSecsSinceEpoch());
    } catch (const std::exception& error) {
        if (!is_cancelled()) emit store_failed(QString::fromStdString(describe_error(error)));
        return;
    }
    // The desktop chooses the account per platform and may schedule: each
    // task's payload, account and profile follow the page's choices.
    for (PlannedTask& task : plan) {
        // The planned task_id is kept so that the payload still names the stored task. The account
        // must be set before profile_key() is called, because the profile is derived from it. A
        // platform missing from the map gets an empty account, the default one.
        const auto chosen = job_.accounts.find(task.platform);
        task.account = chosen == job_.accounts.end() ? std::string() : chosen->second;
        task.profile_key = profile_key(task.platform, task.account);
        task.payload = task_payload(job_, task.platform, task.task_id);
    }

    PlatformOutcomes outcomes;
    try {
        outcomes = run_all(plan);
    } catch (const std::exception& error) {
        // The tasks could not be stored: nothing was run.
        std::lock_guard lock(signal_mutex_);
        if (!is_cancelled()) emit store_failed(QString::fromStdString(describe_error(error)));
        return;
    }
    // Taken so that cancel() either waits for this last signal or suppresses it.
    std::lock_guard lock(signal_mutex_);
    if (!is_cancelled()) emit all_done(outcomes);
}

PlatformOutcomes PublishWorker::run_all(const std::vector<PlannedTask>& plan) {
    // Guards result_urls, which several runs may write at once when parallel is above 1.
    std::mutex urls_mutex;
    std::map<std::string, std::optional<std::string>> result_urls;
    ConcurrentPublisher publisher(get_local_paths(), job_.parallel, true);
    SignalRelay relay(*this);
    publisher.set_observer(&relay);
    // Captures locals of run_all() by reference, so it must not be called once run_all() has
    // returned. It wraps task_run_ to keep each result URL by task id, for joining with the
    // summary below.
    publisher.set_task_run([&](PublisherRunner& runner, const PlannedTask& task, CancellationToken& token,
                               RunObserver& observer) {
        PublishResult result = task_run_(runner, task.task_id, task.adapter_name, &token, observer);
        std::lock_guard lock(urls_mutex);
        result_urls[task.task_id] = result.result_url;
        return result;
    });
    const PublishSummary summary = publisher.run(plan, token_);

    PlatformOutcomes outcomes;
    // The qc:: type is the publisher's record; the unqualified PlatformOutcome is this namespace's
    // copy, the one the signals carry.
    for (const qc::PlatformOutcome& ended : summary.platforms) {
        PlatformOutcome outcome;
        outcome.platform = platform_value(ended.platform);
        outcome.status = QString::fromStdString(to_text(ended.status));
        outcome.elapsed = ended.elapsed_s;
        outcome.message = QString::fromStdString(ended.message);
        outcome.error = optional_text(ended.error);
        // A task that was skipped or whose run threw has no entry; operator[] then creates an
        // empty optional and result_url stays unset.
        outcome.result_url = optional_text(result_urls[ended.task_id]);
        outcomes.append(outcome);
    }
    return outcomes;
}

}  // namespace qc::gui
