#pragma once
// The platform accounts page "账号管理": for each platform's accounts (the
// default one and any named ones, each with its own browser profile) whether
// a login is stored (estimated from its profile folder), a browser to log in
// (the program's own command line in a child process), logout, and adding
// and removing named accounts.

#include <QWidget>
#include <filesystem>
#include <map>
#include <vector>

#include "core/platform.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace qc::gui {

class AccountCard;

class AccountsPage : public QWidget {
    Q_OBJECT
public:
    explicit AccountsPage(QWidget* parent = nullptr);

    // The data root, fixed when the page is built: PUBLISHER_LOCAL_HOME when
    // set, else the desktop data root.
    const std::filesystem::path& data_root() const { return data_root_; }

    // The default accounts' cards in platform order.
    std::map<PublishPlatform, AccountCard*> cards;
    // The named accounts' cards, in platform order and by name.
    std::vector<AccountCard*> named_cards;
    QLabel* status_hint = nullptr;
    QPushButton* add_account_btn = nullptr;

    // Reads the accounts again and checks every account.
    void refresh();

    void _check_all();
    void _login_all();
    void _update_status_hint();
    // The "添加账号" dialog; a named account that is added gets its card.
    void _add_account();
    // Adds `name` to `platform` and shows its card; a refused name is shown
    // in a warning box. Returns whether the account was added.
    bool add_named_account(PublishPlatform platform, const std::string& name);

private:
    QWidget* build_hint_frame();
    QLayout* build_action_row();
    // The cards' grid inside a scroll area.
    QWidget* build_card_area();
    // Places every card: each platform's default card, then its named ones.
    void place_cards();
    // Makes the named accounts' cards anew from the workspace's account lists.
    void reload_named_cards();
    // Every card: default and named, in grid order.
    std::vector<AccountCard*> all_cards() const;
    QWidget* card_area_ = nullptr;
    QGridLayout* grid_ = nullptr;

    std::filesystem::path data_root_;
};

}  // namespace qc::gui
