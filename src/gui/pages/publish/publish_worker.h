#pragma once
// Publishes one video to the chosen platforms from its own thread, up to
// job().parallel platforms at once (each run on a thread of its own, as the
// command line's publish does). Touches no widget: it reports only through
// its signals, which the page receives queued.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adapters/run_observer.h"
#include "core/cancellation.h"
#include "core/platform.h"
#include "core/publish_result.h"

namespace qc {
class PublisherRunner;
struct PlannedTask;
}

namespace qc::gui {

// The outcome of one platform's turn.
struct PlatformOutcome {
    QString platform;  // platform value, e.g. "bilibili"
    QString status;    // TaskStatus value; "failed" after an error
    double elapsed = 0.0;
    QString message;
    std::optional<QString> error;
    std::optional<QString> result_url;
};
// In run order, one entry per platform.
using PlatformOutcomes = QList<PlatformOutcome>;

// What the worker publishes; the values taken when the run starts.
struct PublishJob {
    QString video_path;
    QString title;
    QString description;
    QStringList tags;
    std::vector<PublishPlatform> platforms;
    std::optional<QString> cover_path;
    // The account that publishes on a platform; a platform not named here
    // (or named with an empty text) publishes with its default account.
    std::map<PublishPlatform, std::string> accounts;
    // Stored form of the 定时发布 time; nothing: publish at once.
    std::optional<QString> scheduled_at;
    // How many platforms run at once (1-5); 1: one after the other.
    int parallel = 1;
};

class PublishWorker : public QThread {
    Q_OBJECT
public:
    // Runs one stored task; the default runs it through the runner with
    // Windows-style paths allowed, the run's own cancellation token and
    // `observer`, which turns the run's upload progress into upload_progress
    // of its platform (a replaced task run may report through it too). Called
    // on the runs' threads, several at once when parallel is above 1.
    using TaskRun = std::function<PublishResult(PublisherRunner& runner, const std::string& task_id,
                                                const std::string& adapter_name, CancellationToken* token,
                                                RunObserver& observer)>;

    explicit PublishWorker(PublishJob job, QObject* parent = nullptr);
    ~PublishWorker() override;

    const PublishJob& job() const { return job_; }

    // Replaces how each task is run (tests drive the worker with it).
    void set_task_run(TaskRun task_run) { task_run_ = std::move(task_run); }

    // Ends every run under way through the adapters' cancellation and skips
    // the platforms not yet begun. No signal is sent after this. Thread-safe.
    void cancel();
    bool is_cancelled() const { return token_.is_cancelled(); }

    // ADAPTER_MAP: the adapter name of a platform.
    static std::string adapter_for(PublishPlatform platform);
    // The payload create_task receives for one platform.
    static Json task_payload(const PublishJob& job, PublishPlatform platform, const std::string& task_id);

signals:
    // "正在发布到 <name>..." when a platform's run begins.
    void progress(const QString& text);
    // The video upload of `platform` reached `percent` (at most once per 5 points).
    void upload_progress(const QString& platform, int percent);
    void platform_done(const QString& platform, const QString& status, double elapsed_seconds);
    void all_done(const qc::gui::PlatformOutcomes& outcomes);
    // The task store could not be opened; nothing was run.
    void store_failed(const QString& error);

protected:
    void run() override;

private:
    class SignalRelay;
    PlatformOutcomes run_all(const std::vector<PlannedTask>& plan);

    PublishJob job_;
    TaskRun task_run_;
    CancellationToken token_;
    // Held while a signal is sent, so that the runs' threads send one at a
    // time and none after cancel().
    std::mutex signal_mutex_;
};

}  // namespace qc::gui

Q_DECLARE_METATYPE(qc::gui::PlatformOutcomes)
