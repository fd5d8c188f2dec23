// Shows every dialog of the desktop application over the main window under a
// real X server and saves what the screen shows, so an area a dialog leaves
// unpainted appears as the page behind it (a grab of the widget would paint
// it afresh). Not a test; for looking by eye:
//   xvfb-run -s "-screen 0 1920x1080x24" gui_dialog_screenshot OUTPUT_DIR
// writes welcome.png, welcome-no-browser.png, environment.png, import.png,
// material-picker.png, result-detail.png, confirm-delete.png, confirm-logout.png.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <functional>

#include "gui/chinese_font.h"
#include "gui/environment_check.h"
#include "gui/main_window.h"
#include "gui/pages/history/result_detail_dialog.h"
#include "gui/pages/materials/import_dialog.h"
#include "gui/pages/publish/material_picker.h"
#include "gui/theme.h"

using namespace qc::gui;

namespace {

QString out_dir;

// Saves the screen around the dialog on top once it has been on screen a
// while, then closes it.
void grab_when_shown(const QString& name) {
    QTimer::singleShot(700, [name] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) dialog = QApplication::activeWindow();
        if (!dialog) return;
        const QRect area = dialog->frameGeometry().adjusted(-20, -20, 20, 20);
        QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .save(out_dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (auto* box = qobject_cast<QDialog*>(dialog)) box->reject();
    });
}

void shoot(const QString& name, const std::function<void()>& open_modal) {
    grab_when_shown(name);
    open_modal();
    QTest::qWait(100);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    apply_dark_theme(app);
    prefer_chinese_font(app);
    out_dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out_dir);
    // Welcomed already, so that the window's own welcome does not come first.
    QDir home(QDir::homePath());
    home.mkpath(QStringLiteral(".quillcast"));
    QFile(home.filePath(QStringLiteral(".quillcast/.welcomed"))).open(QIODevice::WriteOnly);

    MainWindow window;
    window.resize(1280, 800);
    window.move(0, 0);
    window.show();
    QTest::qWait(1500);  // every page built
    home.remove(QStringLiteral(".quillcast/.welcomed"));

    shoot(QStringLiteral("welcome"), [&] { window._show_startup_messages(); });
    home.remove(QStringLiteral(".quillcast/.welcomed"));
    qputenv("PUBLISHER_BROWSER_PATH", "/nonexistent/chromium");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", "/nonexistent");
    shoot(QStringLiteral("welcome-no-browser"), [&] { window._show_startup_messages(); });
    shoot(QStringLiteral("environment"), [] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("环境检查"),
                        environment_warning_text(check_environment()), QMessageBox::Ok);
        box.exec();
    });
    qputenv("PATH", path);
    qunsetenv("PUBLISHER_BROWSER_PATH");
    shoot(QStringLiteral("import"), [&] {
        ImportDialog dialog(QDir::tempPath().toStdString(), &window);
        dialog.exec();
    });
    shoot(QStringLiteral("material-picker"), [&] {
        MaterialPickerDialog dialog({}, &window);
        dialog.exec();
    });
    shoot(QStringLiteral("result-detail"), [&] {
        ResultDetailDialog dialog(qc::OrderedJson{{"task_id", "gui-douyin-1700000001"},
                                              {"platform", "douyin"},
                                              {"status", "failed"},
                                              {"error", "TimeoutError: 等待上传表单超时（60000 ms）"}},
                                  &window);
        dialog.exec();
    });
    shoot(QStringLiteral("confirm-delete"), [&] {
        QMessageBox::question(&window, QStringLiteral("确认删除"), QStringLiteral("确定删除 3.1 的素材文件吗？"),
                              QMessageBox::Yes | QMessageBox::No);
    });
    shoot(QStringLiteral("confirm-logout"), [] {
        QMessageBox::question(nullptr, QStringLiteral("确认退出登录"), QStringLiteral("确定退出 B站 的登录吗？"),
                              QMessageBox::Yes | QMessageBox::No);
    });
    return 0;
}
