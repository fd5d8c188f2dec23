#include "gui/pages/accounts/login_worker.h"

#include <QDateTime>
#include <exception>

#include "adapters/account_identity.h"
#include "adapters/account_profile.h"
#include "publishing/login_estimate.h"

namespace qc::gui {

namespace fs = std::filesystem;

std::atomic<int> LoginWorker::running_{0};

LoginWorker::LoginWorker(PublishPlatform platform_, std::filesystem::path data_root, QObject* parent,
                         std::string account)
    : QThread(parent), platform(platform_), data_root_(std::move(data_root)), account_(std::move(account)) {}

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
        estimate = estimate_login(account_folder(data_root_, to_text(platform), account_), platform,
                                  QDateTime::currentDateTimeUtc(), [this] { return isInterruptionRequested(); });
        // The user last seen logged in by a login check beats the guess from
        // the profile's files.
        const fs::path profile = account_profile_dir(data_root_, to_text(platform), account_);
        if (auto identity = load_account_identity(profile); identity && estimate.logged_in)
            estimate.user_name = QString::fromStdString(identity->user_name);
    } catch (const std::exception& error) {
        estimate = {false, QString::fromUtf8(error.what()), {}};
    }
    if (!isInterruptionRequested()) emit status_result(key, estimate.logged_in, estimate.info, estimate.user_name);
    --running_;
}

}  // namespace qc::gui
