// Renders the main window to PNG files, to look at the layout by eye:
//   gui_screenshot OUTPUT_DIR
// writes publish-WxH.png (a filled form mid-run), publish-log-WxH.png
// (scrolled to the log) and accounts-WxH.png for 1100x700 and 1280x800.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>

#include "gui/main_window.h"
#include "gui/pages/platform_card.h"
#include "gui/pages/publish_page.h"
#include "gui/theme.h"

using namespace qc::gui;

namespace {

void fill_sample(PublishPage& page) {
    page.video_edit()->setText(QStringLiteral("/home/user/视频/青芜集 第3季/3.10.mp4"));
    page.title_edit()->setText(QStringLiteral("青芜集·番茄种植实验 第十集：第一次收获"));
    page.description_edit()->setPlainText(QStringLiteral("这一集我们记录了番茄从开花到结果的全过程。\n欢迎留言交流种植经验！"));
    page.tags_edit()->setText(QStringLiteral("青芜集,番茄种植,实验,阳台,收获"));
    page.cards()[1]->set_status(QStringLiteral("published"), 42.3);
    page.cards()[2]->set_status(QStringLiteral("failed"), 3.1);
    page.cards()[3]->checkbox()->setChecked(false);
    page.progress_bar()->setValue(40);
    page.progress_bar()->show();
    page.stop_button()->show();
    page._log(QStringLiteral("开始发布到 4 个平台..."));
    page._log(QStringLiteral("正在发布到 B站..."));
    page._log(QStringLiteral("[OK] 抖音 发布成功 (42.3s)"));
}

void save(QWidget& window, const QString& path) {
    QCoreApplication::processEvents();
    window.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    apply_dark_theme(app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    for (const QSize size : {QSize(1100, 700), QSize(1280, 800)}) {
        MainWindow window;
        window.resize(size);
        window.show();
        auto* page = qobject_cast<PublishPage*>(window.page(QStringLiteral("publish")));
        fill_sample(*page);
        const QString suffix = QStringLiteral("-%1x%2.png").arg(size.width()).arg(size.height());
        save(window, out + QStringLiteral("/publish") + suffix);
        auto* scroll = page->findChild<QScrollArea*>();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        save(window, out + QStringLiteral("/publish-log") + suffix);
        window._switch_page(QStringLiteral("accounts"));
        save(window, out + QStringLiteral("/accounts") + suffix);
    }
    return 0;
}
