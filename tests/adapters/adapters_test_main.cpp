// Test entry: a Qt application object for the simulated sites' server thread,
// and the environment switches every browser test relies on.

#include <cstdlib>
#include <filesystem>

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
void set_default(const char* name, const char* value) {
    if (!std::getenv(name)) setenv(name, value, 1);
}
}  // namespace

int main(int argc, char** argv) {
    // Fast fixed waits; the nominal counts in logs and messages stay as in production.
    set_default("PUBLISHER_TIME_SCALE", "0.02");
    set_default("PUBLISHER_BROWSER_HEADLESS", "1");
    set_default("PUBLISHER_BROWSER_ANY_OS", "1");
    if (std::filesystem::exists("/usr/bin/chromium")) set_default("PUBLISHER_BROWSER_PATH", "/usr/bin/chromium");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
