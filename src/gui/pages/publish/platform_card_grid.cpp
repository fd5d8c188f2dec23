/*
 * A new card, a resize and a card's layout request each lead to arrange(), which works out the
 * columns for the current width and rebuilds the grid when that number differs from columns_. The
 * number follows from the widest card, so one long status text can cost the whole grid a column.
 * The event filter on each card is what brings such a change here.
 */
#include "gui/pages/publish/platform_card_grid.h"

#include <QEvent>
#include <QGridLayout>
#include <algorithm>

#include "gui/pages/publish/platform_card.h"

namespace qc::gui {

PlatformCardGrid::PlatformCardGrid(QWidget* parent) : QWidget(parent), layout_(new QGridLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(SPACING);
}

void PlatformCardGrid::add_card(PlatformCard* card) {
    if (card->parentWidget() != this) card->setParent(this);
    card->installEventFilter(this);
    cards_.push_back(card);
    // columns_for_width() returns at least 1, so 0 keeps arrange() from leaving early and the new
    // card gets its cell.
    columns_ = 0;
    arrange();
}

int PlatformCardGrid::widest_card() const {
    int widest = 0;
    for (const PlatformCard* card : cards_) widest = std::max(widest, card->minimumSizeHint().width());
    return widest;
}

int PlatformCardGrid::columns_for_width(int width) const {
    const int count = static_cast<int>(cards_.size());
    if (count == 0) return 1;
    // n cards need n - 1 gaps, so one extra SPACING on the width makes this a plain division:
    // width 630 and cards of 200 give 642 / 212 = 3.
    const int fitting = (width + SPACING) / (widest_card() + SPACING);
    return std::clamp(fitting, 1, count);
}

QSize PlatformCardGrid::minimumSizeHint() const {
    // One card's width is enough, so the page can shrink to a single column.
    return {widest_card(), QWidget::minimumSizeHint().height()};
}

void PlatformCardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

bool PlatformCardGrid::eventFilter(QObject* watched, QEvent* event) {
    // A card whose status text grew may no longer fit in its column.
    if (event->type() == QEvent::LayoutRequest) arrange();
    return QWidget::eventFilter(watched, event);
}

void PlatformCardGrid::arrange() {
    const int columns = columns_for_width(width());
    if (columns == columns_) return;
    columns_ = columns;
    for (PlatformCard* card : cards_) layout_->removeWidget(card);
    // columnCount() does not go down when items leave, so a column no longer used would keep its
    // stretch and take width.
    for (int column = 0; column < layout_->columnCount(); ++column) layout_->setColumnStretch(column, 0);
    for (int i = 0; i < static_cast<int>(cards_.size()); ++i)
        layout_->addWidget(cards_[static_cast<size_t>(i)], i / columns, i % columns);
    for (int column = 0; column < columns; ++column) layout_->setColumnStretch(column, 1);
}

}  // namespace qc::gui
