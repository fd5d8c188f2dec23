/*
 * Supplies only the heading text; TitledPage builds everything the page shows.
 */
#include "gui/pages/settings_page.h"

namespace qc::gui {

SettingsPage::SettingsPage(QWidget* parent) : TitledPage(QStringLiteral("设置"), parent) {}

}  // namespace qc::gui
