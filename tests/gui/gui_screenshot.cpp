// Renders the main window to PNG files, to look at the layout by eye:
//   gui_screenshot OUTPUT_DIR
// writes publish-WxH.png (a filled form mid-run), publish-platforms-WxH.png
// (scrolled to the platforms), publish-log-WxH.png (scrolled to the log) and one PNG per other page for 1100x700 and
// 1280x800. With SAMPLE_ROOT set, that folder is filled with sample
// materials and results and used as the workspace.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTableWidget>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>

#include "gui/chinese_font.h"
#include "gui/main_window.h"
#include "gui/pages/publish/platform_card.h"
#include "gui/pages/history/history_page.h"
#include "gui/pages/materials/materials_page.h"
#include "gui/pages/publish/publish_page.h"
#include "gui/pages/history/result_detail_dialog.h"
#include "gui/theme.h"

using namespace qc::gui;

namespace {

// Gives the page the look of a run in progress without starting one: the fields, card states,
// progress and log lines are all set by hand.
void fill_sample(PublishPage& page) {
    page.video_edit()->setText(QStringLiteral("/home/user/视频/青芜集 第3季/3.10.mp4"));
    page.title_edit()->setText(QStringLiteral("青芜集·番茄种植实验 第十集：第一次收获"));
    page.description_edit()->setPlainText(QStringLiteral("这一集我们记录了番茄从开花到结果的全过程。\n欢迎留言交流种植经验！"));
    page.tags_edit()->setText(QStringLiteral("青芜集,番茄种植,实验,阳台,收获"));
    // Cards are picked by position, so the page needs at least four of them. Card 0 is left as it
    // was built, 1 succeeded, 2 failed and 3 is unticked.
    page.cards()[1]->set_status(QStringLiteral("published"), 42.3);
    page.cards()[2]->set_status(QStringLiteral("failed"), 3.1);
    page.cards()[3]->checkbox()->setChecked(false);
    page.progress_bar()->setValue(40);
    // No run is started that could reveal the bar and the stop button, so both are shown
    // explicitly.
    page.progress_bar()->show();
    page.stop_button()->show();
    page._log(QStringLiteral("开始发布到 4 个平台..."));
    page._log(QStringLiteral("正在发布到 B站..."));
    page._log(QStringLiteral("[OK] 抖音 发布成功 (42.3s)"));
}

// Makes the parent folders first, because QFile::open does not create them. A file that cannot be
// opened is passed over silently.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
}

// Episodes (one broken), a video, a cover and results with screenshots.
void fill_sample_workspace(const QString& root) {
    // In the JSON text %1 stands twice and one arg() call fills both: episode 7 becomes
    // materials/3.7.json with video_id "3.7" and 第7集 in its title.
    for (int episode = 1; episode <= 12; ++episode)
        write(QStringLiteral("%1/materials/3.%2.json").arg(root).arg(episode),
              QStringLiteral("{\"video_id\": \"3.%1\", \"title\": \"青芜集·番茄种植实验 第%1集：从育苗到移栽的全过程记录\", "
                             "\"description\": \"这一集我们记录了番茄从开花到结果的全过程，包括浇水、施肥、搭架和授粉的细节。欢迎留言交流种植经验！\", "
                             "\"tags\": [\"青芜集\", \"番茄种植\", \"实验\", \"阳台\", \"收获\"]}")
                  .arg(episode)
                  .toUtf8());
    // Breaks off after the key, so this one episode is not valid JSON.
    write(root + QStringLiteral("/materials/3.13.json"), "{\"title\": ");
    // Video and cover are one-byte files: they exist under the right names but cannot be decoded.
    write(root + QStringLiteral("/videos/3.1.mp4"), "x");
    write(root + QStringLiteral("/covers/3.2.jpg"), "x");
    // Unlike the cover, the screenshot is a real image, and each result below lists its path under
    // evidence_paths.
    QImage shot(1920, 1080, QImage::Format_RGB32);
    shot.fill(QColor(40, 90, 140));
    QDir().mkpath(root + QStringLiteral("/platforms/douyin/screenshots"));
    const QString shot_path = root + QStringLiteral("/platforms/douyin/screenshots/gui-douyin-1-opened.png");
    shot.save(shot_path);
    // Read in parallel with the platforms below: entry i of both tables describes result i, so
    // they must stay equally long and match the loop bound.
    const char* statuses[] = {"published", "failed", "waiting_user", "published", "drafted", "cancelled"};
    const char* platforms[] = {"bilibili", "douyin", "kuaishou", "xiaohongshu", "wechat_channels", "douyin"};
    // The index also goes into the date as a single digit, so it must stay below 10: i = 1 gives
    // task gui-douyin-170000001, created 2026-06-21T10:01:00. That one carries an error text, the
    // others null.
    for (int i = 0; i < 6; ++i)
        write(QStringLiteral("%1/results/gui-%2-17000000%3.result.json").arg(root, platforms[i]).arg(i),
              QStringLiteral("{\"task_id\": \"gui-%1-17000000%2\", \"platform\": \"%1\", \"status\": \"%3\", "
                             "\"created_at\": \"2026-06-2%2T10:0%2:00+00:00\", \"error\": %4, "
                             "\"evidence_paths\": [\"%5\", \"%6/logs/step.jsonl\"]}")
                  .arg(platforms[i]).arg(i).arg(statuses[i])
                  .arg(i == 1 ? QStringLiteral("\"TimeoutError: 等待上传表单超时（60000 ms）\"") : QStringLiteral("null"))
                  .arg(shot_path, root)
                  .toUtf8());
}

// Pending layout and show events are handled first, otherwise the picture could show the state
// before the last change. grab() renders the widget itself, so nothing covering the window gets
// into the file.
void save(QWidget& window, const QString& path) {
    QCoreApplication::processEvents();
    window.grab().save(path);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    apply_dark_theme(app);
    prefer_chinese_font(app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    const QString sample_root = qEnvironmentVariable("SAMPLE_ROOT");
    if (!sample_root.isEmpty()) {
        fill_sample_workspace(sample_root);
        // Set before the first MainWindow is built, so that no page looks for the workspace too
        // early.
        qputenv("PUBLISHER_LOCAL_HOME", sample_root.toUtf8());
    }

    // Each size gets a new window, so the second round starts unscrolled and its log does not hold
    // the sample lines twice.
    for (const QSize size : {QSize(1100, 700), QSize(1280, 800)}) {
        MainWindow window;
        window.resize(size);
        window.show();
        auto* page = qobject_cast<PublishPage*>(window.page(QStringLiteral("publish")));
        fill_sample(*page);
        const QString suffix = QStringLiteral("-%1x%2.png").arg(size.width()).arg(size.height());
        save(window, out + QStringLiteral("/publish") + suffix);
        auto* scroll = page->findChild<QScrollArea*>();
        // Scrolls just far enough to bring the widget into view with 120 pixels to spare above or
        // below it.
        scroll->ensureWidgetVisible(page->parallel_choice(), 0, 120);
        save(window, out + QStringLiteral("/publish-platforms") + suffix);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        save(window, out + QStringLiteral("/publish-log") + suffix);
        for (const char* id : {"accounts", "materials", "history", "help", "settings"}) {
            window._switch_page(QString::fromLatin1(id));
            // Let the pages' workers deliver what they read.
            QTest::qWait(500);
            save(window, out + QLatin1Char('/') + QString::fromLatin1(id) + suffix);
        }
        auto* history = qobject_cast<HistoryPage*>(window.page(QStringLiteral("history")));
        if (!history->records().empty()) {
            ResultDetailDialog dialog(history->records()[1], &window);
            // show() returns at once, where exec() would block until somebody closed the dialog.
            // The wait then runs the event loop before the picture is taken.
            dialog.show();
            QTest::qWait(500);
            save(dialog, out + QStringLiteral("/history-detail") + suffix);
        }
    }
    return 0;
}
