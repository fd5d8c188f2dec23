#include "gui/pages/accounts/login_worker.h"

#include <QDateTime>
#include <exception>

#include "gui/desktop_paths.h"
#include "gui/pages/accounts/login_estimate.h"

namespace qc::gui {

std::atomic<int> LoginWorker::running_{0};

LoginWorker::LoginWorker(PublishPlatform platform_, std::filesystem::path data_root, QObject* parent)
    : QThread(parent), platform(platform_), data_root_(std::move(data_root)) {}

LoginWorker::~LoginWorker() {
    // Owners wait for the thread; this is the guard for one that does not.
    requestInterruption();
    wait();
}

int LoginWorker::running_count() { return running_.load(); }

void LoginWorker::run() {
    ++running_;
    const QString key = QString::fromStdString(to_text(platform));
    LoginEstimate estimate;
    try {
        estimate = estimate_login(platform_profiles_dir(data_root_, platform), platform,
                                  QDateTime::currentDateTimeUtc(), [this] { return isInterruptionRequested(); });
    } catch (const std::exception& error) {
        estimate = {false, QString::fromUtf8(error.what()), {}};
    }
    if (!isInterruptionRequested()) emit status_result(key, estimate.logged_in, estimate.info, estimate.user_name);
    --running_;
}

}  // namespace qc::gui
