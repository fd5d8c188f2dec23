// The settings page: size texts, folder sizes summed by the worker, the
// folder rows and the data root, cleaning old logs and all screenshots with
// their boxes, and reading the system facts from wmic's output.

#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <optional>

#include "core/file_lock.h"
#include "gui/pages/settings/disk_usage.h"
#include "gui/pages/settings/settings_page.h"
#include "gui/pages/settings/system_info.h"
#include "gui/pages/settings/workspace_cleaning.h"
#include "gui/environment_check.h"
#include "gui/theme.h"
#include "pagedriver/launch_options.h"
#include "modal_catcher.h"
#include "test_workspace.h"

using namespace qc::gui;
namespace fs = std::filesystem;

namespace {

// QTRY_VERIFY runs the event loop while it polls, so the worker's sums can reach the labels.
// Several tests also call it last, so that the worker is done before the workspace it reads goes
// away.
void wait_sizes(const SettingsPage& page) { QTRY_VERIFY_WITH_TIMEOUT(!page.disk_usage_running(), 10000); }

void age_file(const fs::path& path, std::chrono::hours age) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

QString text_of(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

// A test opens its TestWorkspace before the page, since the page starts summing folders as soon as
// it is made. Cleaning goes through a ModalCatcher that answers the boxes with the button given to
// it and keeps their titles and texts. The functions that read wmic and meminfo text take plain
// strings, so they are tested without a page or the command.
class SettingsPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apply_dark_theme(*qApp); }

    void size_texts() {
        // The unit is picked before rounding, so 1048575 is still KB and shows 1024 KB. KB has no
        // decimals and a half goes to the even number: 1536 is 1.5 KB and shows 2, and 2560 is 2.5
        // KB and shows 2 as well. MB and GB have one decimal.
        const std::pair<double, const char*> cases[] = {
            {0, "0 B"},          {1023, "1023 B"},       {1024, "1 KB"},         {1536, "2 KB"},
            {2560, "2 KB"},      {1048575, "1024 KB"},   {1048576, "1.0 MB"},    {1572864, "1.5 MB"},
            {1073741824, "1.0 GB"}, {5368709120.0, "5.0 GB"},
        };
        for (const auto& [bytes, text] : cases) QCOMPARE(SettingsPage::_fmt_size(bytes), QString::fromUtf8(text));
    }

    void dir_size_counts_files_at_any_depth() {
        TestWorkspace workspace;
        workspace.make_file("videos/a.mp4", 100);
        workspace.make_file("videos/season/deeper/b.mp4", 50);
        // An empty folder adds nothing, and a missing one counts as 0 and is no error.
        fs::create_directories(workspace.root() / "videos" / "empty");
        QCOMPARE(dir_size(workspace.root() / "videos"), qint64(150));
        QCOMPARE(dir_size(workspace.root() / "missing"), qint64(0));
    }

    void storage_rows_show_the_workers_sums() {
        TestWorkspace workspace;
        workspace.make_file("videos/1.1.mp4", 3000);
        workspace.make_file("materials/1.1.json", 100);
        workspace.make_file("platforms/bilibili/logs/a.jsonl", 10);
        workspace.make_file("platforms/douyin/logs/b.jsonl", 20);
        workspace.make_file("platforms/douyin/screenshots/s.png", 2048);
        workspace.make_file("platforms/douyin/profiles/Default/Cookies", 1048576);
        workspace.make_file("platforms/notes.txt", 999);  // not a platform folder
        workspace.make_file("other/x.bin", 5000);  // outside the counted folders

        SettingsPage page;
        // The constructor has started the worker, but no event loop has run since, so its results
        // cannot be on the labels yet however fast it was.
        for (const QString& key : STORAGE_KEYS) QCOMPARE(page.size_label(key)->text(), QStringLiteral("计算中..."));
        wait_sizes(page);
        const std::pair<const char*, const char*> expected[] = {
            {"videos", "3 KB"}, {"materials", "100 B"},   {"covers", "0 B"},
            {"logs", "30 B"},   {"screenshots", "2 KB"}, {"profiles", "1.0 MB"},
        };
        for (const auto& [key, text] : expected)
            QCOMPARE(page.size_label(QString::fromLatin1(key))->text(), QString::fromUtf8(text));
        // 3000 + 100 + 30 + 2048 + 1048576 = 1053754 bytes, which reads 1.0 MB. Covers adds 0.
        QCOMPARE(page.total_label()->text(), SettingsPage::_fmt_size(3000 + 100 + 30 + 2048 + 1048576));
        QVERIFY(page.free_label()->text().contains(QStringLiteral(" 可用 ")));

        // A later computation replaces the values without "计算中..." again.
        workspace.make_file("covers/1.1.jpg", 1024);
        // The call returns before the new sum is in: the row keeps its old 0 B until the worker
        // reports, then shows 1 KB.
        page._calc_disk_usage();
        QCOMPARE(page.size_label(QStringLiteral("covers"))->text(), QStringLiteral("0 B"));
        wait_sizes(page);
        QCOMPARE(page.size_label(QStringLiteral("covers"))->text(), QStringLiteral("1 KB"));
    }

    void folder_rows_and_data_root_follow_the_workspace_variable() {
        TestWorkspace workspace;
        SettingsPage page;
        const fs::path root = workspace.root();
        QStringList fields;
        for (QLineEdit* field : page.folder_fields()) {
            QVERIFY(field->isReadOnly());
            fields << field->text();
        }
        QCOMPARE(fields, (QStringList{text_of(root), text_of(root / "videos"), text_of(root / "materials"),
                                      text_of(root / "covers"), text_of(root / "platforms")}));
        // The system facts are loaded apart from the sizes, so both have to be waited for;
        // system_entries() is read once loading has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!page.system_info_loading(), 30000);
        QCOMPARE(page.system_entries().back().label, QStringLiteral("数据目录:"));
        QCOMPARE(page.system_entries().back().value, text_of(root));
        QCOMPARE(page.system_entries().front().label, QStringLiteral("操作系统:"));
        wait_sizes(page);
    }

    void cleaning_logs_removes_only_week_old_files() {
        TestWorkspace workspace;
        const fs::path old_log = workspace.make_file("platforms/bilibili/logs/old.jsonl", 1000);
        const fs::path recent = workspace.make_file("platforms/bilibili/logs/recent.jsonl", 1000);
        const fs::path nested_old = workspace.make_file("platforms/douyin/logs/run/old.jsonl", 500);
        // Eight and thirty days lie beyond the seven-day limit, six days within it. The thirty-day
        // file sits one folder deeper, so depth below logs must not matter.
        age_file(old_log, std::chrono::hours(24 * 8));
        age_file(recent, std::chrono::hours(24 * 6));
        age_file(nested_old, std::chrono::hours(24 * 30));
        SettingsPage page;
        wait_sizes(page);
        ModalCatcher catcher(QMessageBox::Yes);
        page._clean_logs();
        QCOMPARE(catcher.boxes.size(), size_t(2));
        QCOMPARE(catcher.boxes[0].title, QStringLiteral("确认清理"));
        // The 2 here counts platform folders with logs, bilibili and douyin; the 2 in the closing
        // box counts deleted files. The freed 1000 + 500 = 1500 bytes round down to 0.0 MB.
        QCOMPARE(catcher.boxes[0].text,
                 QStringLiteral("将清理 2 个平台的日志文件。\n\n日志保留最近7天，更早的日志将被删除。\n是否继续？"));
        QCOMPARE(catcher.boxes[1].title, QStringLiteral("清理完成"));
        QCOMPARE(catcher.boxes[1].text, QStringLiteral("已删除 2 个日志文件\n释放 0.0 MB 空间"));
        QVERIFY(!fs::exists(old_log));
        QVERIFY(!fs::exists(nested_old));
        QVERIFY(fs::exists(recent));
        // Cleaning deletes files and leaves the folders, even one that is now empty.
        QVERIFY(fs::is_directory(workspace.root() / "platforms/douyin/logs/run"));
        // Cleaning starts a new summing by itself, so the test waits again and finds just the 1000
        // bytes of recent.jsonl.
        wait_sizes(page);
        QCOMPARE(page.size_label(QStringLiteral("logs"))->text(), QStringLiteral("1000 B"));
    }

    // The same cleaning clears what killed commands left: stale temporary
    // record files and hour-old lock files that nobody holds.
    void cleaning_logs_also_removes_stale_leftovers_but_no_held_lock() {
        TestWorkspace workspace;
        age_file(workspace.make_file("platforms/bilibili/logs/old.jsonl", 10), std::chrono::hours(24 * 8));
        const fs::path temp = workspace.make_file("tasks/t.json.tmp", 10);
        const fs::path free_lock = workspace.make_file("tasks/t.json.lock", 0);
        const fs::path held_lock = workspace.make_file("platforms/bilibili/tasks/queue.lock", 0);
        // held lives to the end of the test, so the lock is still taken during the cleaning. What
        // spares queue.lock is that hold and not its age, as the free lock file is made just as
        // old.
        std::optional<qc::FileLock> held = qc::FileLock::try_acquire(held_lock);
        QVERIFY(held.has_value());
        for (const fs::path& file : {temp, free_lock, held_lock}) age_file(file, std::chrono::hours(2));
        SettingsPage page;
        wait_sizes(page);
        ModalCatcher catcher(QMessageBox::Yes);
        page._clean_logs();
        QCOMPARE(catcher.boxes.size(), size_t(2));
        QCOMPARE(catcher.boxes[1].text,
                 QStringLiteral("已删除 1 个日志文件\n释放 0.0 MB 空间\n另删除 2 个残留的临时文件和锁文件"));
        QVERIFY(!fs::exists(temp));
        QVERIFY(!fs::exists(free_lock));
        QVERIFY(fs::exists(held_lock));
        wait_sizes(page);
    }

    void cleaning_logs_asks_first_and_needs_log_folders() {
        TestWorkspace workspace;
        SettingsPage page;
        {
            // The inner block ends this catcher before the next one is made. With no log folder
            // there is nothing to confirm, so a notice is the one box.
            ModalCatcher catcher(QMessageBox::Yes);
            page._clean_logs();
            QCOMPARE(catcher.boxes.size(), size_t(1));
            QCOMPARE(catcher.boxes[0].text, QStringLiteral("未找到日志目录"));
        }
        const fs::path old_log = workspace.make_file("platforms/kuaishou/logs/old.jsonl");
        age_file(old_log, std::chrono::hours(24 * 10));
        // Answering No ends it after the question: no closing box appears and the ten-day-old file
        // is kept.
        ModalCatcher catcher(QMessageBox::No);
        page._clean_logs();
        QCOMPARE(catcher.boxes.size(), size_t(1));
        QVERIFY(fs::exists(old_log));
        wait_sizes(page);
    }

    void cleaning_screenshots() {
        TestWorkspace workspace;
        SettingsPage page;
        {
            ModalCatcher catcher(QMessageBox::Yes);
            page._clean_screenshots();
            QCOMPARE(catcher.boxes.size(), size_t(1));
            QCOMPARE(catcher.boxes[0].text, QStringLiteral("未找到截图目录"));
        }
        // An empty folder is told apart from a missing one and gets its own notice, still without
        // a question.
        fs::create_directories(workspace.root() / "platforms/bilibili/screenshots");
        {
            ModalCatcher catcher(QMessageBox::Yes);
            page._clean_screenshots();
            QCOMPARE(catcher.boxes.size(), size_t(1));
            QCOMPARE(catcher.boxes[0].title, QStringLiteral("提示"));
            QCOMPARE(catcher.boxes[0].text, QStringLiteral("截图目录为空，无需清理"));
        }
        // 1048576 + 524288 = 1572864 bytes, the 1.5 MB in the boxes. Both files are new: unlike
        // logs, screenshots are deleted whatever their age.
        const fs::path shot = workspace.make_file("platforms/bilibili/screenshots/a.png", 1048576);
        workspace.make_file("platforms/xiaohongshu/screenshots/run/b.png", 524288);
        {
            ModalCatcher catcher(QMessageBox::No);
            page._clean_screenshots();
            QCOMPARE(catcher.boxes.size(), size_t(1));
            QCOMPARE(catcher.boxes[0].text,
                     QStringLiteral("共 2 个截图文件，占用 1.5 MB\n\n截图用于发布故障排查，如无近期问题可安全删除。\n是否全部删除？"));
            QVERIFY(fs::exists(shot));
        }
        ModalCatcher catcher(QMessageBox::Yes);
        page._clean_screenshots();
        QCOMPARE(catcher.boxes.size(), size_t(2));
        QCOMPARE(catcher.boxes[1].title, QStringLiteral("清理完成"));
        QCOMPARE(catcher.boxes[1].text, QStringLiteral("已删除 2 个截图文件，释放 1.5 MB"));
        QVERIFY(!fs::exists(shot));
        QVERIFY(fs::is_directory(workspace.root() / "platforms/xiaohongshu/screenshots/run"));
        wait_sizes(page);
        QCOMPARE(page.size_label(QStringLiteral("screenshots"))->text(), QStringLiteral("0 B"));
    }

    void free_memory_from_wmic_output() {
        // The number is in KB and is divided by 1024 with the rest dropped: 8388608 gives 8192,
        // 1500 gives 1. The \r\r\n ends are how wmic's lines arrive through a pipe. A header
        // alone, a word in place of the number, or no output gives 未知.
        const std::pair<std::optional<QString>, const char*> cases[] = {
            {QStringLiteral("FreePhysicalMemory  \r\r\n8388608  \r\r\n\r\r\n"), "8192 MB"},
            {QStringLiteral("FreePhysicalMemory\n1500\n"), "1 MB"},
            {QStringLiteral("FreePhysicalMemory\n"), "未知"},
            {QStringLiteral("FreePhysicalMemory\nlots\n"), "未知"},
            {std::nullopt, "未知"},
        };
        for (const auto& [output, text] : cases) QCOMPARE(free_memory_text(output), QString::fromUtf8(text));
    }

    void available_memory_from_meminfo() {
        // MemAvailable is the line that counts. MemFree alone gives 未知 and is not used in its
        // place, as it leaves out memory that caches could give back.
        const std::pair<std::optional<QString>, const char*> cases[] = {
            {QStringLiteral("MemTotal:       16316412 kB\nMemFree:         1418820 kB\n"
                            "MemAvailable:    8388608 kB\nBuffers:          364120 kB\n"),
             "8192 MB"},
            {QStringLiteral("MemAvailable: 1500 kB"), "1 MB"},
            {QStringLiteral("MemTotal:       16316412 kB\nMemFree:         1418820 kB\n"), "未知"},
            {QStringLiteral("MemAvailable:    lots kB\n"), "未知"},
            {std::nullopt, "未知"},
        };
        for (const auto& [meminfo, text] : cases) QCOMPARE(available_memory_text(meminfo), QString::fromUtf8(text));
    }

#ifdef __linux__
    // Off Windows the memory comes from the system, with or without wmic.
    void memory_off_windows_comes_from_the_system() {
        const auto entries = gather_system_info(QStringLiteral("/data"), false);
        QCOMPARE(entries[1].label, QStringLiteral("可用内存:"));
        QVERIFY2(entries[1].value.endsWith(QStringLiteral(" MB")), qPrintable(entries[1].value));
        bool ok = false;
        // chopped(3) cuts off " MB". The left side of && runs first and sets ok, so ok is valid
        // when it is read.
        QVERIFY(entries[1].value.chopped(3).toLongLong(&ok) > 0 && ok);
    }
#endif

    // Off Windows the browser entry names the browser publishing will use, or
    // says that there is none and what to install; it never asks for Edge.
    void browser_entry_off_windows() {
        if (pagedriver::resolve_executable(pagedriver::Channel::Chrome) ||
            pagedriver::resolve_executable(pagedriver::Channel::Msedge))
            QSKIP("Chrome or Edge is installed here and comes first");
        QTemporaryDir dir;
        const QString chromium = dir.filePath(QStringLiteral("chromium"));
        QFile file(chromium);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("PUBLISHER_BROWSER_PATH", chromium.toUtf8());
        const QString found = browser_text(false);
        qputenv("PUBLISHER_BROWSER_PATH", dir.filePath(QStringLiteral("gone")).toUtf8());
        const QString missing = browser_text(false);
        // The variable is removed before the checks: a failed check returns at once and would
        // leave it set for the tests that follow.
        qunsetenv("PUBLISHER_BROWSER_PATH");
        QCOMPARE(found, QStringLiteral("Chromium（已安装：") + chromium + QStringLiteral("）"));
        QVERIFY(missing.startsWith(QStringLiteral("未找到 Chrome、Chromium 或 Edge，发布功能无法使用（")));
        QVERIFY(missing.contains(browser_install_text()));
    }

    void drives_from_wmic_output() {
        // Two of the five rows count. C: has 53687091200 / 1073741824 = 50 GB free of 238, and E:
        // has 1 of 2. D: has no numbers, F: has a letter for its free space, and G: has a size of
        // one byte; these three are left out.
        const QString output = QStringLiteral(
            "Caption  FreeSpace     Size           \r\r\n"
            "C:       53687091200   255550554112   \r\r\n"
            "D:                                    \r\r\n"
            "E:       1073741824    2147483648     \r\r\n"
            "F:       x             1              \r\r\n"
            "G:       1             1              \r\r\n");
        const auto entries = drive_entries(output);
        QCOMPARE(entries.size(), size_t(2));
        QCOMPARE(entries[0].label, QStringLiteral("磁盘 C::"));
        QCOMPARE(entries[0].value, QStringLiteral("50 GB 可用 / 238 GB"));
        QCOMPARE(entries[1].label, QStringLiteral("磁盘 E::"));
        QCOMPARE(entries[1].value, QStringLiteral("1 GB 可用 / 2 GB"));
        QVERIFY(drive_entries(std::nullopt).empty());
    }

    // wmic's output as a pipe carries it: the code page, or UTF-16 after its mark.
    void wmic_output_in_either_encoding() {
        const QString text = QStringLiteral("FreePhysicalMemory  \r\r\n4194304  \r\r\n");
        QCOMPARE(wmic_text(text.toLocal8Bit()), text);
        // The length 2 is given with the FF FE mark, which says low byte first. The characters
        // follow as the machine holds them, two bytes for each QChar, so the sample matches its
        // mark on a little-endian machine.
        QByteArray utf16("\xFF\xFE", 2);
        utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        QCOMPARE(wmic_text(utf16), text);
        QCOMPARE(free_memory_text(wmic_text(utf16)), QStringLiteral("4096 MB"));
    }

#ifdef _WIN32
    // The system's own wmic gives the memory and at least the system drive.
    void system_info_reads_wmic_when_present() {
        const auto entries = gather_system_info(QStringLiteral("C:\\data"), true);
        QStringList lines;
        for (const auto& entry : entries) lines << entry.label + QLatin1Char(' ') + entry.value;
        QVERIFY2(lines.size() >= 5, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(lines[1].endsWith(QStringLiteral(" MB")), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(QStringLiteral("磁盘 C:: ")), qPrintable(lines[2]));
        QCOMPARE(lines.last(), QStringLiteral("数据目录: C:\\data"));
    }
#else
    // A stand-in wmic on PATH answers both queries the way Windows prints them.
    void system_info_reads_wmic_when_present() {
        QTemporaryDir bin;
        QFile script(bin.filePath(QStringLiteral("wmic")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script looks at its first argument: os gets the memory table, anything else the
        // drive table. In the drive table D: has no numbers, so it gives no entry.
        script.write("#!/bin/sh\n"
                     "if [ \"$1\" = os ]; then printf 'FreePhysicalMemory  \\r\\r\\n4194304  \\r\\r\\n'; exit 0; fi\n"
                     "printf 'Caption  FreeSpace  Size\\r\\r\\nC:  10737418240  107374182400\\r\\r\\nD:\\r\\r\\n'\n");
        // Closed before it is run, since Linux refuses to execute a file still open for writing.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        const QByteArray saved_path = qgetenv("PATH");
        // The folder goes first, so this wmic wins over an installed one, and the old PATH stays
        // behind it for other commands. PATH is put back before the checks, which return at once
        // on failure.
        qputenv("PATH", bin.path().toUtf8() + ':' + saved_path);
        const auto entries = gather_system_info(QStringLiteral("/data"), true);
        qputenv("PATH", saved_path);
        QStringList lines;
        for (const auto& entry : entries) lines << entry.label + QLatin1Char(' ') + entry.value;
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[1], QStringLiteral("可用内存: 4096 MB"));
        QCOMPARE(lines[2], QStringLiteral("磁盘 C:: 10 GB 可用 / 100 GB"));
        QCOMPARE(lines[4], QStringLiteral("数据目录: /data"));
    }
#endif

    void without_wmic_memory_is_unknown_and_no_drives_are_listed() {
        if (!QStandardPaths::findExecutable(QStringLiteral("wmic")).isEmpty()) QSKIP("wmic is installed here");
        // Passing true asks for the wmic way on a machine without it. The memory entry stays and
        // reads 未知, while the drives vanish from the list, so the browser moves up to index 2 and
        // the data root to 3.
        const auto entries = gather_system_info(QStringLiteral("/data"), true);
        QStringList labels;
        for (const auto& entry : entries) labels << entry.label;
        QCOMPARE(labels, (QStringList{QStringLiteral("操作系统:"), QStringLiteral("可用内存:"),
                                      QStringLiteral("浏览器:"), QStringLiteral("数据目录:")}));
        QCOMPARE(entries[1].value, QStringLiteral("未知"));
        QCOMPARE(entries[3].value, QStringLiteral("/data"));
        QCOMPARE(entries[0].value.split(QLatin1Char(' ')).size(), 3);
    }
};

QTEST_MAIN(SettingsPageTest)
#include "settings_page_test.moc"
