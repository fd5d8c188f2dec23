// The WebSocket transport runs Qt networking on its own thread, which needs
// an application object; the tests run on the main thread as the CLI does.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "test_support.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    pagedriver_test::install_environment();
    return RUN_ALL_TESTS();
}
