/*
 * Builds the publishing history page as a titled page labelled "发布记录".
 */
#include "gui/pages/history_page.h"

namespace qc::gui {

HistoryPage::HistoryPage(QWidget* parent) : TitledPage(QStringLiteral("发布记录"), parent) {}

}  // namespace qc::gui
