#include "gui/pages/publish/publish_worker.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <exception>
#include <iostream>

#include "core/errors.h"
#include "core/json_files.h"
#include "gui/desktop_paths.h"
#include "publishing/adapter_registry.h"
#include "publishing/publisher_runner.h"

namespace qc::gui {

namespace {

std::optional<QString> optional_text(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    return QString::fromStdString(*value);
}

}  // namespace

PublishWorker::PublishWorker(PublishJob job, QObject* parent) : QThread(parent), job_(std::move(job)) {
    qRegisterMetaType<qc::gui::PlatformOutcomes>();
    task_run_ = [this](PublisherRunner& runner, const std::string& task_id, const std::string& adapter_name,
                       CancellationToken* token) {
        return runner.run_task(task_id, adapter_name, true, token, &relay_);
    };
}

void PublishWorker::ProgressRelay::line(const std::string& text) { std::cout << text << std::endl; }

void PublishWorker::ProgressRelay::upload_progress(int percent) {
    emit worker_.upload_progress(worker_.current_platform_, percent);
}

PublishWorker::~PublishWorker() {
    // A worker is only destroyed once its thread is done; cancel first so the
    // wait is short even if an owner forgets.
    cancel();
    wait();
}

void PublishWorker::cancel() { token_.cancel(); }

std::string PublishWorker::adapter_for(PublishPlatform platform) { return browser_adapter_name(platform); }

std::string PublishWorker::task_id_for(PublishPlatform platform, long long epoch_seconds) {
    return "gui-" + to_text(platform) + "-" + std::to_string(epoch_seconds);
}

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
    std::optional<PublisherRunner> runner;
    try {
        runner.emplace();
    } catch (const std::exception& error) {
        if (!is_cancelled()) emit store_failed(QString::fromStdString(describe_error(error)));
        return;
    }

    PlatformOutcomes outcomes;
    for (PublishPlatform platform : job_.platforms) {
        if (is_cancelled()) return;
        emit progress(QStringLiteral("正在发布到 ") + QString::fromStdString(display_name(platform)) +
                      QStringLiteral("..."));
        PlatformOutcome outcome = run_platform(*runner, platform);
        if (is_cancelled()) return;
        outcomes.append(outcome);
        const bool success = status_from_text(outcome.status.toStdString()).has_value() &&
                             is_success(*status_from_text(outcome.status.toStdString()));
        emit platform_done(outcome.platform, success ? QStringLiteral("published") : QStringLiteral("failed"),
                           outcome.elapsed);
    }
    if (!is_cancelled()) emit all_done(outcomes);
}

PlatformOutcome PublishWorker::run_platform(PublisherRunner& runner, PublishPlatform platform) {
    QElapsedTimer timer;
    timer.start();
    PlatformOutcome outcome;
    outcome.platform = QString::fromStdString(to_text(platform));
    current_platform_ = outcome.platform;
    try {
        const std::string task_id = task_id_for(platform, QDateTime::currentSecsSinceEpoch());
        runner.create_task(task_payload(job_, platform, task_id));
        const PublishResult result = task_run_(runner, task_id, adapter_for(platform), &token_);
        outcome.elapsed = timer.nsecsElapsed() / 1e9;
        outcome.status = QString::fromStdString(to_text(result.status));
        outcome.message = QString::fromStdString(result.message);
        outcome.error = optional_text(result.error);
        outcome.result_url = optional_text(result.result_url);
    } catch (const std::exception& error) {
        outcome.elapsed = timer.nsecsElapsed() / 1e9;
        outcome.status = QStringLiteral("failed");
        outcome.error = QString::fromStdString(describe_error(error));
    }
    return outcome;
}

}  // namespace qc::gui
