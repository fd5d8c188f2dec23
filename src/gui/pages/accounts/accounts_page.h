#pragma once
// The platform accounts page "账号管理": for each platform whether a login is
// stored (estimated from its profile folder), a browser to log in (the
// program's own command line in a child process) and logout.

#include <QWidget>
#include <filesystem>
#include <map>

#include "core/platform.h"

class QLabel;

namespace qc::gui {

class AccountCard;

class AccountsPage : public QWidget {
    Q_OBJECT
public:
    explicit AccountsPage(QWidget* parent = nullptr);

    // The data root, fixed when the page is built: PUBLISHER_LOCAL_HOME when
    // set, else the desktop data root.
    const std::filesystem::path& data_root() const { return data_root_; }

    // The cards in platform order.
    std::map<PublishPlatform, AccountCard*> cards;
    QLabel* status_hint = nullptr;

    // Checks every platform again.
    void refresh() { _check_all(); }

    void _check_all();
    void _login_all();
    void _update_status_hint();

private:
    QWidget* build_hint_frame();
    QLayout* build_action_row();
    QLayout* build_card_grid();

    std::filesystem::path data_root_;
};

}  // namespace qc::gui
