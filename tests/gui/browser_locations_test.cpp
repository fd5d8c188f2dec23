// Where Edge is looked for: variable expansion and the file checks.

#include <QtTest>
#include <fstream>

#include "gui/browser_locations.h"

using namespace qc::gui;

class BrowserLocationsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, also after a failed one, so QC_TEST_DIR never
    // carries over into the next.
    void cleanup() { qunsetenv("QC_TEST_DIR"); }

    void set_variables_expand_and_unset_ones_stay() {
        qputenv("QC_TEST_DIR", "C:\\Apps");
        qunsetenv("QC_TEST_MISSING");
        QCOMPARE(expand_windows_variables(QStringLiteral("%QC_TEST_DIR%\\Edge\\msedge.exe")),
                 QStringLiteral("C:\\Apps\\Edge\\msedge.exe"));
        // An unset variable keeps its name and percent signs, and the scan goes on behind it: the
        // set variable after the semicolon is still expanded.
        QCOMPARE(expand_windows_variables(QStringLiteral("%QC_TEST_MISSING%\\x;%QC_TEST_DIR%")),
                 QStringLiteral("%QC_TEST_MISSING%\\x;C:\\Apps"));
        QCOMPARE(expand_windows_variables(QStringLiteral("no variables")), QStringLiteral("no variables"));
    }

    void edge_install_paths_expand_the_three_variables() {
        qputenv("ProgramFiles(x86)", "X86");
        qputenv("ProgramFiles", "PF");
        // Left unset on purpose, so that the third path shows an unexpanded name while the first
        // two show the values just set.
        qunsetenv("LocalAppData");
        const auto paths = edge_install_paths();
        // QCOMPARE needs both sides to have the same type, hence the size_t around the 3.
        QCOMPARE(paths.size(), size_t(3));
        QCOMPARE(QString::fromStdString(paths[0].string()), QStringLiteral("X86\\Microsoft\\Edge\\Application\\msedge.exe"));
        QCOMPARE(QString::fromStdString(paths[1].string()), QStringLiteral("PF\\Microsoft\\Edge\\Application\\msedge.exe"));
        QVERIFY(QString::fromStdString(paths[2].string()).startsWith(QStringLiteral("%LocalAppData%\\")));
        qunsetenv("ProgramFiles(x86)");
        qunsetenv("ProgramFiles");
    }

    void any_file_exists_ignores_folders_and_missing_paths() {
        QTemporaryDir dir;
        const std::filesystem::path folder = dir.path().toStdString();
        // The folder exists, yet must not count as a file; the second path does not exist at all.
        QVERIFY(!any_file_exists({folder, folder / "missing"}));
        // The temporary stream is closed at the end of this statement, so the file is on disk
        // before the next check.
        std::ofstream(folder / "msedge") << "x";
        QVERIFY(any_file_exists({folder / "missing", folder / "msedge"}));
        QVERIFY(!any_file_exists({}));
    }
};

QTEST_GUILESS_MAIN(BrowserLocationsTest)
#include "browser_locations_test.moc"
