/*
 * Passes a fixed title to the TitledPage base and adds nothing more.
 */
#include "gui/pages/materials_page.h"

namespace qc::gui {

MaterialsPage::MaterialsPage(QWidget* parent) : TitledPage(QStringLiteral("素材库"), parent) {}

}  // namespace qc::gui
