#pragma once
// One-shot work off the GUI thread: a function runs on a thread of its own
// and its result is handed to a callback on the owner's (GUI) thread.
//
// The thread is a child of `owner`. An owner that may be destroyed while its
// work runs calls finish_background_work() first in its destructor; the work
// sees QThread::isInterruptionRequested() and a result that arrives after the
// owner is gone is dropped by Qt with the owner's queued events.

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

namespace qc::gui {

template <typename Work, typename Done>
QThread* run_in_background(QObject* owner, Work work, Done done) {
    QThread* thread = QThread::create([owner, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            owner, [done, result = std::move(result)]() mutable { done(std::move(result)); }, Qt::QueuedConnection);
    });
    thread->setParent(owner);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

// True when the calling thread was asked to stop early.
inline bool background_work_cancelled() { return QThread::currentThread()->isInterruptionRequested(); }

// Asks every thread owned by `owner` to stop and waits for each to end.
void finish_background_work(QObject* owner);

}  // namespace qc::gui
