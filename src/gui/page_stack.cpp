/*
 * Keeps size hints and styling work to the page on screen. When the current page changes,
 * updateGeometry() makes the parent layout ask for hints again.
 */
#include "gui/page_stack.h"

#include <QCoreApplication>
#include <QEvent>

namespace qc::gui {

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) {
    // A new page on screen brings its own hints.
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

void PageStack::insert_page(int index, QWidget* page) {
    page->setGeometry(contentsRect());
    insertWidget(index, page);
    // A page put into an empty stack becomes current at once and keeps its requests.
    if (page != currentWidget()) drop_polish_requests(page);
}

void PageStack::drop_polish_requests(QWidget* page) {
    QCoreApplication::removePostedEvents(page, QEvent::PolishRequest);
    // findChildren() searches all levels but leaves out the page itself, hence the separate call
    // above.
    for (QWidget* widget : page->findChildren<QWidget*>())
        QCoreApplication::removePostedEvents(widget, QEvent::PolishRequest);
}

QSize PageStack::sizeHint() const {
    const QWidget* page = currentWidget();
    return page ? page->sizeHint() : QSize(0, 0);
}

QSize PageStack::minimumSizeHint() const {
    const QWidget* page = currentWidget();
    return page ? page->minimumSizeHint() : QSize(0, 0);
}

}  // namespace qc::gui
