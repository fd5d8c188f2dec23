// Where the desktop application's start-up time goes: runs the start-up
// steps of run_app one by one in a fresh process, in the same order, and
// prints per step the processor milliseconds of the GUI thread (steady on a
// busy machine), the wall milliseconds and the page faults of the process
// (each costs microseconds of system time: touching new memory, code or font
// files), up to the main window's first frame painted. The window builds only the page on screen before that
// frame; the others follow after it and are not counted.
//   gui_startup_phases          (run under Xvfb, see run.sh)

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStyleFactory>
#include <QWindow>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

#include "gui/chinese_font.h"
#include "gui/environment_check.h"
#include "gui/font_warmup.h"
#include "gui/main_window.h"
#include "gui/theme.h"

using namespace qc::gui;

namespace {

QElapsedTimer phase_clock;
double phase_cpu_start = 0;

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long faults_start = 0;

long process_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void report(const char* phase) {
    const double cpu = thread_cpu_ms();
    const long faults = process_faults();
    std::printf("%-28s %8.1f %8.1f %8ld\n", phase, cpu - phase_cpu_start,
                static_cast<double>(phase_clock.nsecsElapsed()) / 1e6, faults - faults_start);
    faults_start = faults;
    std::fflush(stdout);
    phase_clock.restart();
    phase_cpu_start = thread_cpu_ms();
    faults_start = process_faults();
}

// Reports once the window's first exposure has been handled, which paints
// its first frame, and ends the program.
class FirstFrameWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Expose || !static_cast<QWindow*>(watched)->isExposed()) return false;
        done_ = true;
        report("show until exposed");
        watched->event(event);
        report("first frame painted");
        QApplication::quit();
        return true;
    }

private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::printf("%-28s %8s %8s %8s\n", "step", "cpu ms", "wall ms", "faults");
    phase_clock.start();
    phase_cpu_start = thread_cpu_ms();
    FontConfigWarmup fonts;
    QApplication app(argc, argv);
    report("QApplication");
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    apply_dark_theme(app);
    report("Fusion style, dark theme");
    fonts.wait();
    report("font configuration");
    prefer_chinese_font(app);
    report("Chinese font");
    environment_warning_text(check_environment());
    report("environment check");

    MainWindow window;
    report("window with the publish page");
    FirstFrameWatcher watcher;
    window.show();
    report("show");
    window.windowHandle()->installEventFilter(&watcher);
    return QApplication::exec();
}
