// The desktop's data root: D:\Tarrowfield where that drive exists, the user's
// profile folder where it does not, and the start-up box saying which.

#include <QtTest>

#include "core/asset_path.h"
#include "core/local_paths.h"
#include "gui/desktop_paths.h"
#include "gui/main_window.h"

using namespace qc::gui;

class DesktopPathsTest : public QObject {
    Q_OBJECT
private slots:
    void the_d_drive_is_kept_where_it_exists() {
        const WindowsDataRoot chosen = choose_windows_data_root(true, std::filesystem::path("profile"));
        QCOMPARE(QString::fromStdString(qc::path_text(chosen.root)), QStringLiteral("D:\\Tarrowfield"));
        QVERIFY(!chosen.fallback);
    }

    void without_a_d_drive_the_profile_folder_is_used() {
        const std::filesystem::path profile = qc::path_from_text("C:\\Users\\李雷");
        const WindowsDataRoot chosen = choose_windows_data_root(false, profile);
        QCOMPARE(chosen.root, profile / "Tarrowfield");
        QVERIFY(chosen.fallback);
    }

    void the_running_system_uses_the_chosen_root() {
        // Under Wine there is no D: drive unless one is mapped; on Linux the
        // workspace's default root is used and nothing is said.
        const QString notice = data_root_fallback_notice();
        if (!qc::is_windows()) {
            QVERIFY(notice.isEmpty());
            QCOMPARE(desktop_data_root(), qc::default_root());
            return;
        }
        std::error_code error;
        const bool has_d = std::filesystem::is_directory(std::filesystem::path(u8"D:\\"), error);
        QCOMPARE(desktop_data_root(), choose_windows_data_root(has_d, qc::home_dir()).root);
        QCOMPARE(notice.isEmpty(), has_d);
        if (!has_d) QVERIFY(notice.endsWith(QString::fromStdString(qc::path_text(qc::home_dir() / "Tarrowfield"))));
    }

    void the_welcome_box_carries_the_notice_once() {
        const QString notice = QStringLiteral("这台电脑没有 D: 盘，数据保存在：C:\\Users\\x\\Tarrowfield");
        const QString text = MainWindow::welcome_text(true, notice);
        QCOMPARE(text.count(notice), 1);
        QVERIFY(text.contains(QStringLiteral("五大平台。\n\n") + notice + QStringLiteral("\n\n快速上手")));
        QCOMPARE(MainWindow::welcome_text(true, QString()), MainWindow::welcome_text(true));
    }
};

QTEST_MAIN(DesktopPathsTest)
#include "desktop_paths_test.moc"
