/*
 * Passes the title and parent to TitledPage and adds nothing more.
 */
#include "gui/pages/accounts_page.h"

namespace qc::gui {

AccountsPage::AccountsPage(QWidget* parent) : TitledPage(QStringLiteral("账号管理"), parent) {}

}  // namespace qc::gui
