/*
 * A titled page that passes its heading to TitledPage.
 */
#include "gui/pages/help_page.h"

namespace qc::gui {

HelpPage::HelpPage(QWidget* parent) : TitledPage(QStringLiteral("帮助与说明"), parent) {}

}  // namespace qc::gui
