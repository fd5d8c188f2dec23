/*
 * Shows one platform account as a card and runs its status check, login, logout and removal. A
 * check runs on a LoginWorker thread, whose signal ends in set_status(). A login is a separate
 * process that login_timer_ watches, starting a check at each tick. Logging out waits on
 * stop_timer_ until running logins have ended, and only then clears the files. logins_ and
 * workers_ hold what may still have to be stopped, and the destructor goes through both. All these
 * steps write to the same status label, so the latest one shows.
 */
#include "gui/pages/accounts/account_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSizePolicy>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "adapters/account_identity.h"
#include "adapters/account_profile.h"
#include "core/errors.h"
#include "core/local_paths.h"
#include "core/text.h"
#include "gui/desktop_paths.h"
#include "gui/pages/accounts/login_worker.h"
#include "gui/pages/publish/platform_card.h"
#include "publishing/account_registry.h"

namespace qc::gui {

namespace fs = std::filesystem;

namespace {

constexpr int LOGIN_TICK_MS = 5000;
// The timer stops on the tick that exceeds this limit, so the 25th tick, 125 seconds after the
// start, is the last.
constexpr int LOGIN_MAX_TICKS = 24;
// While logging out, how often and how long to wait for a login child to
// close its browser before it is killed.
constexpr int STOP_POLL_MS = 200;
// 75 polls of 200 ms give the login children 15 seconds to close by themselves.
constexpr int STOP_MAX_POLLS = 75;

// %1 takes the text colour. This lighter style is for work in progress, the strong one for
// results.
const QString STATUS_STYLE = QStringLiteral("font-size: 12px; color: %1;");
const QString STRONG_STATUS_STYLE = QStringLiteral("font-size: 12px; color: %1; font-weight: 600;");
const QString NAME_STYLE = QStringLiteral("font-size: 16px; font-weight: 600; color: %1;");

QString display_text(PublishPlatform platform) { return QString::fromStdString(display_name(platform)); }

// Matches any part of the lower-cased file name, so "Login Data" and "Cookies-journal" both count.
// Folder names are not looked at.
bool is_login_file(const fs::path& path) {
    const std::string name = ascii_lower(path.filename().string());
    for (const char* word : {"cookie", "login", "session", "token"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

// Deletes the login-related files below `folder`; returns how many went.
int delete_login_files(const fs::path& folder) {
    // The paths are collected first and deleted afterwards, so that the directory walk never runs
    // over a tree that is changing under it.
    std::vector<fs::path> doomed;
    std::error_code ec;
    // An error while stepping ends the walk, and the files found up to then are still deleted.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // A separate error code, so that one unreadable entry is passed over without ending the
        // walk.
        std::error_code entry_ec;
        if (it->is_regular_file(entry_ec) && is_login_file(it->path())) doomed.push_back(it->path());
    }
    int deleted = 0;
    for (const fs::path& file : doomed) {
        std::error_code remove_ec;
        // Only files that really went are counted; clear_login_files() relies on a zero to choose
        // its fallback.
        if (fs::remove(file, remove_ec) && !remove_ec) ++deleted;
    }
    return deleted;
}

QPushButton* card_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("secondaryButton"));
    button->setFixedHeight(30);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("font-size: 12px; padding: 4px 16px; border-radius: 6px;"));
    return button;
}

}  // namespace

QString AccountCard::icon_color(PublishPlatform platform) {
    switch (platform) {
    case PublishPlatform::BILIBILI: return QStringLiteral("#89b4fa");
    case PublishPlatform::DOUYIN: return QStringLiteral("#f38ba8");
    case PublishPlatform::KUAISHOU: return QStringLiteral("#fab387");
    case PublishPlatform::XIAOHONGSHU: return QStringLiteral("#f5c2e7");
    case PublishPlatform::WECHAT_CHANNELS: return QStringLiteral("#a6e3a1");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new platform lacks a colour.
    return QStringLiteral("#89b4fa");
}

// Builds the widgets and connects them but starts no check: the "检查中..." text stays until
// something calls set_status() or one of the actions.
AccountCard::AccountCard(PublishPlatform platform_, fs::path data_root, QWidget* parent, std::string account_)
    : QFrame(parent), platform(platform_), account(std::move(account_)), data_root_(std::move(data_root)) {
    setObjectName(QStringLiteral("accountCard"));
    // The padding is the card's only inner margin. Badge (40), status line,
    // buttons (30) and two gaps of 8 need about 104 pixels, so within the
    // fixed height of 130 the padding is 12 above and below, 16 at the sides.
    setStyleSheet(QStringLiteral("QFrame#accountCard { background-color: #2d2d41; border-radius: 12px; "
                                 "padding: 12px 16px; }"
                                 "QFrame#accountCard:hover { background-color: #3d3d5c; }"));
    setFixedHeight(130);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    icon_ = new QLabel(PlatformCard::badge_text(platform), this);
    // The radius of 20 in the style below is half this size, which makes the badge a circle;
    // change them together.
    icon_->setFixedSize(40, 40);
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setStyleSheet(QStringLiteral("background-color: %1; color: #1e1e2e; border-radius: 20px; font-size: 16px; "
                                        "font-weight: 700; padding: 0;")
                             .arg(icon_color(platform)));
    top->addWidget(icon_);
    name_label = new QLabel(card_title(), this);
    name_label->setStyleSheet(NAME_STYLE.arg(QStringLiteral("#cdd6f4")));
    top->addWidget(name_label);
    top->addStretch(1);
    layout->addLayout(top);

    status_label = new QLabel(QStringLiteral("检查中..."), this);
    status_label->setStyleSheet(STATUS_STYLE.arg(QStringLiteral("#585b70")));
    layout->addWidget(status_label);

    auto* buttons = new QHBoxLayout;
    login_btn = card_button(QStringLiteral("登录"), this);
    logout_btn = card_button(QStringLiteral("退出"), this);
    // The button's style is a list of declarations without a selector, so another one can be
    // appended. Setting the colour alone would replace the whole style.
    logout_btn->setStyleSheet(logout_btn->styleSheet() + QStringLiteral(" color: #f38ba8;"));
    logout_btn->hide();
    check_btn = card_button(QStringLiteral("检查"), this);
    buttons->addWidget(login_btn);
    buttons->addWidget(logout_btn);
    buttons->addWidget(check_btn);
    // Only a named account can be deleted; _do_remove() returns early for an empty name as well.
    if (!account.empty()) {
        remove_btn = card_button(QStringLiteral("删除"), this);
        buttons->addWidget(remove_btn);
        connect(remove_btn, &QPushButton::clicked, this, &AccountCard::_do_remove);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(login_btn, &QPushButton::clicked, this, &AccountCard::_do_login);
    connect(logout_btn, &QPushButton::clicked, this, &AccountCard::_do_logout);
    connect(check_btn, &QPushButton::clicked, this, &AccountCard::_do_check);

    login_timer_ = new QTimer(this);
    login_timer_->setInterval(LOGIN_TICK_MS);
    connect(login_timer_, &QTimer::timeout, this, &AccountCard::on_login_tick);
    // Its timeout is connected in stop_logins_then_clear(), anew for each logout.
    stop_timer_ = new QTimer(this);
    stop_timer_->setInterval(STOP_POLL_MS);
}

// Login processes are only asked to stop and are not waited for. Worker threads are waited for,
// because destroying a QThread that is still running aborts the program; this blocks until each
// check returns.
AccountCard::~AccountCard() {
    login_timer_->stop();
    stop_timer_->stop();
    for (const LoginProcess& login : logins_) login.request_stop();
    for (const QPointer<LoginWorker>& worker : workers_) {
        // Null when the worker has already finished and deleted itself.
        if (!worker) continue;
        worker->disconnect(this);
        worker->requestInterruption();
        worker->wait();
    }
}

void AccountCard::set_status_text(const QString& text, const QString& style) {
    status_label->setText(text);
    status_label->setStyleSheet(style);
}

// Puts the whole card into one of two states, with a default text when info is empty. Logged in as
// "Ann" without info it reads "✓ Ann（已登录）", and the name label becomes "Ann".
void AccountCard::set_status(bool logged_in, const QString& info, const QString& username) {
    if (logged_in) {
        const QString shown_info = info.isEmpty() ? QStringLiteral("已登录") : info;
        // Both values go into a single arg() call, so a "%2" inside a user name is not taken for a
        // placeholder.
        const QString text = username.isEmpty() ? QStringLiteral("✓ ") + shown_info
                                                : QStringLiteral("✓ %1（%2）").arg(username, shown_info);
        set_status_text(text, STRONG_STATUS_STYLE.arg(QStringLiteral("#a6e3a1")));
        login_btn->setText(QStringLiteral("重新登录"));
        logout_btn->show();
        // Without a user name the label keeps what it showed before; only the logged-out state
        // brings the card title back.
        if (!username.isEmpty()) {
            name_label->setText(username);
            name_label->setStyleSheet(NAME_STYLE.arg(QStringLiteral("#a6e3a1")));
        }
        return;
    }
    const QString shown_info = info.isEmpty() ? QStringLiteral("未登录") : info;
    set_status_text(QStringLiteral("✗ ") + shown_info, STRONG_STATUS_STYLE.arg(QStringLiteral("#f38ba8")));
    login_btn->setText(QStringLiteral("登录"));
    logout_btn->hide();
    name_label->setText(card_title());
    name_label->setStyleSheet(NAME_STYLE.arg(QStringLiteral("#cdd6f4")));
}

QString AccountCard::card_title() const {
    if (account.empty()) return display_text(platform);
    return display_text(platform) + QStringLiteral(" · ") + QString::fromStdString(account);
}

fs::path AccountCard::account_dir() const { return account_folder(data_root_, to_text(platform), account); }

void AccountCard::_do_check() {
    set_status_text(QStringLiteral("检查中..."), STATUS_STYLE.arg(QStringLiteral("#89b4fa")));
    // Finished workers delete themselves, which leaves null pointers here. They are dropped before
    // a new one is added, so the list does not grow with each login tick.
    workers_.erase(std::remove_if(workers_.begin(), workers_.end(), [](const auto& worker) { return !worker; }),
                   workers_.end());
    auto* worker = new LoginWorker(platform, data_root_, this, account);
    // With the card as context the slot runs in the card's thread, where widgets may be touched,
    // even though the signal comes from the worker's.
    connect(worker, &LoginWorker::status_result, this,
            [this](const QString&, bool logged_in, const QString& info, const QString& user_name) {
                set_status(logged_in, info, user_name);
            });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    workers_.emplace_back(worker);
    worker->start();
}

void AccountCard::_do_login() {
    set_status_text(QStringLiteral("打开登录页..."), STATUS_STYLE.arg(QStringLiteral("#89b4fa")));
    QString error;
    LoginProcess login = LoginProcess::start(data_root_, platform, &error, account);
    if (!login.started()) {
        set_status(false, QStringLiteral("启动失败: ") + error);
        return;
    }
    // Ended logins are dropped and the new one goes last, since on_login_tick() watches only the
    // back of the list. Earlier ones that still run stay listed so that logout can stop them.
    logins_.erase(std::remove_if(logins_.begin(), logins_.end(), [](const LoginProcess& p) { return !p.running(); }),
                  logins_.end());
    logins_.push_back(login);
    set_status_text(QStringLiteral("登录浏览器已打开，完成后自动检测..."), STATUS_STYLE.arg(QStringLiteral("#89b4fa")));
    // A second login starts the count and the timer afresh.
    login_ticks_ = 0;
    login_timer_->start();
}

void AccountCard::on_login_tick() {
    ++login_ticks_;
    // The check below also runs on the tick that stops the timer, so a login completed just before
    // the browser closed is still noticed.
    const bool ended = logins_.empty() || !logins_.back().running();
    if (ended || login_ticks_ > LOGIN_MAX_TICKS) login_timer_->stop();
    _do_check();
}

std::vector<LoginProcess> AccountCard::running_logins() const {
    std::vector<LoginProcess> running;
    std::copy_if(logins_.begin(), logins_.end(), std::back_inserter(running),
                 [](const LoginProcess& login) { return login.running(); });
    return running;
}

void AccountCard::_do_logout() {
    const QString text = QStringLiteral("确定要退出 %1 的登录吗？\n\n退出后需要重新扫码登录才能继续发布到该平台。")
                             .arg(card_title());
    if (QMessageBox::question(nullptr, QStringLiteral("确认退出登录"), text, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // With no login browser open there is nothing to wait for, and the files are cleared at once.
    if (running_logins().empty()) {
        clear_login_files();
        return;
    }
    stop_logins_then_clear();
}

void AccountCard::stop_logins_then_clear() {
    // The login browser writes its cookies again when it closes, so the
    // files are cleared only after it has gone.
    login_timer_->stop();
    set_status_text(QStringLiteral("正在关闭登录浏览器..."), STATUS_STYLE.arg(QStringLiteral("#89b4fa")));
    for (const LoginProcess& login : logins_) login.request_stop();
    stop_polls_ = 0;
    // Removes the slot of an earlier logout; without this each repeated logout would add another
    // one, and a single tick would run them all.
    stop_timer_->disconnect(this);
    connect(stop_timer_, &QTimer::timeout, this, [this] {
        ++stop_polls_;
        const auto running = running_logins();
        // Goes on when every login has ended or at the 75th poll; whatever is left then is killed.
        if (!running.empty() && stop_polls_ < STOP_MAX_POLLS) return;
        for (const LoginProcess& login : running) login.kill();
        stop_timer_->stop();
        logins_.clear();
        clear_login_files();
    });
    stop_timer_->start();
}

// Forgets the stored user, then removes the login files, and emits logout_finished whether the
// clearing succeeds or fails. A missing folder counts as logged out.
void AccountCard::clear_login_files() {
    const fs::path folder = account_dir();
    // The user stored for the account goes with its login.
    forget_account_identity(account_profile_dir(data_root_, to_text(platform), account));
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
        set_status(false, QStringLiteral("未登录"));
        emit logout_finished();
        return;
    }
    // Zero means that no file name matched or that none of the matches could be removed. The whole
    // folder is then emptied by deleting and recreating it.
    if (delete_login_files(folder) == 0) {
        std::error_code remove_ec;
        fs::remove_all(folder, remove_ec);
        // Skipped after a failed removal, so remove_ec still holds the first error for the message
        // below.
        if (!remove_ec) fs::create_directories(folder, remove_ec);
        if (remove_ec) {
            set_status(false, QStringLiteral("清除失败: ") + QString::fromStdString(remove_ec.message()));
            emit logout_finished();
            return;
        }
    }
    set_status(false, QStringLiteral("已退出登录"));
    // set_status() has just coloured the text as a failure; a logout the user asked for gets its
    // own colour, so this line must come second.
    status_label->setStyleSheet(STRONG_STATUS_STYLE.arg(QStringLiteral("#f9e2af")));
    emit logout_finished();
}

void AccountCard::_do_remove() {
    if (account.empty()) return;
    // The profile is not deleted under a running login browser. Unlike logout, removal does not
    // stop the browser but leaves that to the user.
    if (!running_logins().empty()) {
        QMessageBox::warning(nullptr, QStringLiteral("无法删除账号"),
                             QStringLiteral("%1 的登录浏览器仍在运行，请先关闭它再删除账号。").arg(card_title()));
        return;
    }
    const QString text = QStringLiteral("确定要删除 %1 吗？\n\n该账号的浏览器资料和登录信息会一并删除，之后需要重新添加并登录。")
                             .arg(card_title());
    if (QMessageBox::question(nullptr, QStringLiteral("确认删除账号"), text, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // On failure the error is shown and account_removed is not emitted, so listeners hear only of
    // removals that went through.
    try {
        remove_account(data_root_, platform, account, true);
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("删除账号失败"), QString::fromStdString(describe_error(error)));
        return;
    }
    emit account_removed();
}

}  // namespace qc::gui
