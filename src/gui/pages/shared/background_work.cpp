/*
 * Stops an owner's direct child threads in two passes, so they wind down side by side and not one
 * after another.
 */
#include "gui/pages/shared/background_work.h"

namespace qc::gui {

void finish_background_work(QObject* owner) {
    const auto threads = owner->findChildren<QThread*>(Qt::FindDirectChildrenOnly);
    for (QThread* thread : threads) thread->requestInterruption();
    // There is no time limit, so work that ignores the interruption request holds the caller until
    // it returns.
    for (QThread* thread : threads) thread->wait();
}

}  // namespace qc::gui
