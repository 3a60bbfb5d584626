// Main of every test program: one QApplication (offscreen unless the environment says
// otherwise) on the main thread, which is the user-interface thread of the tests.
#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tressel");
    QApplication::setOrganizationName("Tressel");
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
