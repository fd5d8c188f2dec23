#pragma once
// One account's card on the accounts page: icon, name, the estimated login
// state, and the login, logout and check actions; a named account's card can
// also be removed. Each account has its own browser profile.

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "core/platform.h"
#include "gui/pages/accounts/login_process.h"

class QLabel;
class QPushButton;

namespace qc::gui {

class LoginWorker;

class AccountCard : public QFrame {
    Q_OBJECT
public:
    // `data_root` holds platforms/<platform>/profiles; `account` names the
    // account (empty: the platform's default account).
    AccountCard(PublishPlatform platform, std::filesystem::path data_root, QWidget* parent = nullptr,
                std::string account = {});
    // Waits for its checks (they only read folders) and asks a running login
    // child to stop; it never waits for the child.
    ~AccountCard() override;

    const PublishPlatform platform;
    const std::string account;

    QLabel* status_label = nullptr;
    QLabel* name_label = nullptr;
    QPushButton* login_btn = nullptr;
    QPushButton* logout_btn = nullptr;
    QPushButton* check_btn = nullptr;
    // "删除": only on a named account's card.
    QPushButton* remove_btn = nullptr;

    // Logged-in or not-logged-in state; info and user name as the check gave.
    void set_status(bool logged_in, const QString& info = {}, const QString& username = {});

    void _do_check();
    void _do_login();
    void _do_logout();
    // Asks, then removes the named account with its browser profile.
    void _do_remove();

    // The login children this card started that still run.
    std::vector<LoginProcess> running_logins() const;

    // The round platform badge.
    QLabel* icon_label() const { return icon_; }

    // The icon colour of a platform.
    static QString icon_color(PublishPlatform platform);

signals:
    // A logout finished (the files are gone or the clearing failed).
    void logout_finished();
    // The named account was removed (the page drops its card).
    void account_removed();

private:
    void set_status_text(const QString& text, const QString& style);
    void on_login_tick();
    // Ends the card's login children, then clears the login files.
    void stop_logins_then_clear();
    void clear_login_files();
    // The platform's display name, with the account's name for a named account.
    QString card_title() const;
    // platforms/<platform>/profiles, or accounts/<name> for a named account.
    std::filesystem::path account_dir() const;

    std::filesystem::path data_root_;
    QLabel* icon_ = nullptr;
    std::vector<QPointer<LoginWorker>> workers_;
    std::vector<LoginProcess> logins_;
    QTimer* login_timer_ = nullptr;
    int login_ticks_ = 0;
    QTimer* stop_timer_ = nullptr;
    int stop_polls_ = 0;
};

}  // namespace qc::gui
