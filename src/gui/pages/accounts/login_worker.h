#pragma once
// Estimates one platform's login from its profile folder on its own thread
// and reports it once through status_result. Touches no widget.

#include <QString>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <string>

#include "core/platform.h"

namespace qc::gui {

class LoginWorker : public QThread {
    Q_OBJECT
public:
    // `data_root` holds platforms/<platform>/profiles; `account` names the
    // account whose folder is judged (empty: the default account's).
    LoginWorker(PublishPlatform platform, std::filesystem::path data_root, QObject* parent = nullptr,
                std::string account = {});
    ~LoginWorker() override;

    const PublishPlatform platform;

    // How many workers are running right now, in the whole program.
    static int running_count();

signals:
    // Platform value, logged in, info text, user name (possibly empty).
    void status_result(const QString& platform, bool logged_in, const QString& info, const QString& user_name);

protected:
    void run() override;

private:
    std::filesystem::path data_root_;
    std::string account_;
    static std::atomic<int> running_;
};

}  // namespace qc::gui
