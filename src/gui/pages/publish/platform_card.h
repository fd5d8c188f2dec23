#pragma once
// One platform's card on the publish page: badge, name, status, tick box and,
// when the platform has named accounts, the account that publishes.

#include <QFrame>
#include <QString>
#include <string>
#include <vector>

#include "core/platform.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace qc::gui {

class PlatformCard : public QFrame {
    Q_OBJECT
public:
    explicit PlatformCard(PublishPlatform platform, QWidget* parent = nullptr);

    PublishPlatform platform() const { return platform_; }
    QCheckBox* checkbox() const { return checkbox_; }
    QLabel* status_label() const { return status_; }
    QString status_text() const;
    // The account choice; null until the platform first has named accounts.
    QComboBox* account_box() const { return account_box_; }

    // The platform's named accounts: the choice shows "默认账号" and these
    // (hidden when there are none). The chosen account stays chosen while it
    // is still there; otherwise the default account is chosen.
    void set_accounts(const std::vector<std::string>& names);
    // The account chosen to publish; empty: the default account.
    std::string account() const;

    // "publishing", "published", "failed", "ready"; any other key is shown as
    // it is. `elapsed_seconds` is shown for published and failed.
    void set_status(const QString& key, double elapsed_seconds = 0.0);

    // The badge letter of a platform ("?" for one without a badge).
    static QString badge_text(PublishPlatform platform);

private:
    void make_account_box();

    PublishPlatform platform_;
    QLabel* status_ = nullptr;
    QCheckBox* checkbox_ = nullptr;
    QComboBox* account_box_ = nullptr;
};

}  // namespace qc::gui
