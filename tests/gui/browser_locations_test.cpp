// Finding browser executables: variable expansion, PUBLISHER_BROWSER_PATH and
// the file checks.

#include <QtTest>
#include <fstream>

#include "gui/browser_locations.h"

using namespace qc::gui;

class BrowserLocationsTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        qunsetenv("QC_TEST_DIR");
        qunsetenv("PUBLISHER_BROWSER_PATH");
    }

    void set_variables_expand_and_unset_ones_stay() {
        qputenv("QC_TEST_DIR", "C:\\Apps");
        qunsetenv("QC_TEST_MISSING");
        QCOMPARE(expand_windows_variables(QStringLiteral("%QC_TEST_DIR%\\Edge\\msedge.exe")),
                 QStringLiteral("C:\\Apps\\Edge\\msedge.exe"));
        QCOMPARE(expand_windows_variables(QStringLiteral("%QC_TEST_MISSING%\\x;%QC_TEST_DIR%")),
                 QStringLiteral("%QC_TEST_MISSING%\\x;C:\\Apps"));
        QCOMPARE(expand_windows_variables(QStringLiteral("no variables")), QStringLiteral("no variables"));
    }

    void browser_path_variable_names_the_chromium() {
        QTemporaryDir dir;
        const std::filesystem::path fake = std::filesystem::path(dir.path().toStdString()) / "my-chromium";
        std::ofstream(fake) << "#!/bin/sh\n";
        qputenv("PUBLISHER_BROWSER_PATH", QByteArray::fromStdString(fake.string()));
        QCOMPARE(browser_candidates(BrowserChannel::Chromium), std::vector<std::filesystem::path>{fake});
        QCOMPARE(find_browser(BrowserChannel::Chromium).value(), fake);

        qputenv("PUBLISHER_BROWSER_PATH", QByteArray::fromStdString((fake.parent_path() / "gone").string()));
        QVERIFY(!find_browser(BrowserChannel::Chromium).has_value());
    }

    void any_file_exists_ignores_folders_and_missing_paths() {
        QTemporaryDir dir;
        const std::filesystem::path folder = dir.path().toStdString();
        QVERIFY(!any_file_exists({folder, folder / "missing"}));
        std::ofstream(folder / "msedge") << "x";
        QVERIFY(any_file_exists({folder / "missing", folder / "msedge"}));
        QVERIFY(!any_file_exists({}));
    }
};

QTEST_GUILESS_MAIN(BrowserLocationsTest)
#include "browser_locations_test.moc"
