// Where the desktop application's start-up time goes: runs the start-up
// steps one by one in a fresh process and prints, per step, the processor
// milliseconds of the GUI thread (steady on a busy machine) and the wall
// milliseconds.
//   gui_startup_phases          (run under Xvfb, see run.sh)
// The pages are built once on their own in window order (the first ones pay
// for loading fonts), then the window is built again, with warm fonts, and
// shown until its first exposure. The window builds only the publish page
// before its first frame; the others follow after it.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStyleFactory>
#include <QWindow>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include "gui/chinese_font.h"
#include "gui/environment_check.h"
#include "gui/font_warmup.h"
#include "gui/main_window.h"
#include "gui/pages/accounts/accounts_page.h"
#include "gui/pages/help/help_page.h"
#include "gui/pages/history/history_page.h"
#include "gui/pages/materials/materials_page.h"
#include "gui/pages/publish/publish_page.h"
#include "gui/pages/settings/settings_page.h"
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

void report(const char* phase) {
    const double cpu = thread_cpu_ms();
    std::printf("%-24s %8.1f %8.1f\n", phase, cpu - phase_cpu_start,
                static_cast<double>(phase_clock.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
    phase_clock.restart();
    phase_cpu_start = thread_cpu_ms();
}

template <typename Page>
void build_page(const char* name) {
    auto page = std::make_unique<Page>();
    report(name);
}

class ExposeWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            report("show until exposed");
            QApplication::quit();
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::printf("%-24s %8s %8s\n", "step", "cpu ms", "wall ms");
    phase_clock.start();
    phase_cpu_start = thread_cpu_ms();
    FontConfigWarmup fonts;
    QApplication app(argc, argv);
    report("QApplication");
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    report("Fusion style");
    apply_dark_theme(app);
    report("dark theme");
    fonts.wait();
    report("font configuration");
    prefer_chinese_font(app);
    report("Chinese font");
    environment_warning_text(check_environment());
    report("environment check");

    build_page<PublishPage>("publish page");
    build_page<AccountsPage>("accounts page");
    build_page<MaterialsPage>("materials page");
    build_page<HistoryPage>("history page");
    build_page<HelpPage>("help page");
    build_page<SettingsPage>("settings page");

    MainWindow window;
    report("window, publish page");
    ExposeWatcher watcher;
    window.show();
    window.windowHandle()->installEventFilter(&watcher);
    return QApplication::exec();
}
