/*
 * Lays out a page as a heading above a stretch, in a vertical layout that derived classes reach
 * through page_layout().
 */
#include "gui/pages/shared/titled_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qc::gui {

TitledPage::TitledPage(const QString& title, QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(32, 24, 32, 24);
    layout_->setSpacing(16);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("pageHeading"));
    heading->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700; color: #cdd6f4;"));
    layout_->addWidget(heading);
    // Takes up the spare height and so keeps the heading at the top; a widget appended later lands
    // below this stretch.
    layout_->addStretch(1);
}

}  // namespace qc::gui
