/*
 * Starts the desktop program: creates the application, sets its identity, theme and font, shows
 * any environment warning, then runs the main window until the event loop ends.
 */
#include "gui/app.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyleFactory>

#include "gui/chinese_font.h"
#include "gui/environment_check.h"
#include "gui/font_warmup.h"
#include "gui/main_window.h"
#include "gui/theme.h"

namespace qc::gui {

namespace {

void set_identity(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Quillcast"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillcast - 多平台视频一键发布"));
    QApplication::setOrganizationName(QStringLiteral("Quillcast"));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void warn_about_environment() {
    const QString warning = environment_warning_text(check_environment());
    if (warning.isEmpty()) return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("环境检查"), warning, QMessageBox::Ok);
    box.exec();
}

}  // namespace

int run_app(int argc, char** argv) {
    FontConfigWarmup fonts;
    QApplication app(argc, argv);
    set_identity(app);
    apply_dark_theme(app);
    // The wait comes before the font choice, which reads the list of installed families.
    fonts.wait();
    prefer_chinese_font(app);
    // The warning box blocks until it is dismissed, so the main window is not built before then.
    warn_about_environment();

    MainWindow window;
    window.show();
    return QApplication::exec();
}

}  // namespace qc::gui
