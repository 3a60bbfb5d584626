// Main of every test program: one QApplication (offscreen unless the environment says
// otherwise) on the main thread, which is the user-interface thread of the tests.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <optional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The build lists every program's tests from a shell that may name no runtime folder; Qt
    // would warn about it once per program. A listing gets a private one for its short life.
    std::optional<QTemporaryDir> listingRuntime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") &&
        std::any_of(argv, argv + argc, [](const char* arg) { return std::strcmp(arg, "--gtest_list_tests") == 0; })) {
        listingRuntime.emplace();
        if (listingRuntime->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(listingRuntime->path()));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tressel");
    QApplication::setOrganizationName("Tressel");
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
