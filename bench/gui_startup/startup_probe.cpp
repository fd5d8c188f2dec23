// Linked into each program the benchmark starts. When the Qt application is
// created it starts watching; when the first exposure of a top-level window
// that is not a dialog has been handled, which paints the window's first
// frame and hands it to the display, it prints "shown <CLOCK_MONOTONIC ns>"
// and ends the program. Work a program leaves for after its first frame is
// not counted; work it does before that frame is.
// Message boxes shown before that (the environment warning) are closed at once
// and counted on standard error, so a run needs no one at the keyboard.
// An instruction count cuts the run where startup_probe_window_shown is
// entered (valgrind --dump-before, see run.sh).

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ctime>

namespace {

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

extern "C" __attribute__((noinline)) void startup_probe_window_shown(long long shown_ns) {
    std::printf("shown %lld\n", shown_ns);
    std::fflush(stdout);
}

namespace {

QWidget* widget_of(QObject* object) {
    auto* window = qobject_cast<QWindow*>(object);
    if (!window) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == window) return widget;
    return nullptr;
}

class StartupProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Expose) return false;
        QWidget* widget = widget_of(watched);
        if (!widget || !static_cast<QWindow*>(watched)->isExposed()) return false;
        if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            std::fprintf(stderr, "closed dialog: %s\n", qPrintable(dialog->windowTitle()));
            QTimer::singleShot(0, dialog, &QDialog::accept);
            return false;
        }
        done_ = true;
        // Handled here, so that the time is taken once the frame is painted.
        watched->event(event);
        startup_probe_window_shown(monotonic_ns());
        QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
        return true;
    }

private:
    bool done_ = false;
};

void install_probe() { qApp->installEventFilter(new StartupProbe); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_probe)
