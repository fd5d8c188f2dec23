// Test entry: a Qt application object for the simulated sites' server thread,
// and the environment switches every browser test relies on.

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "site_server.h"

int main(int argc, char** argv) {
    // Fast fixed waits; the nominal counts in logs and messages stay as in production.
    sites::set_browser_test_defaults();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
