// The host's log file, the machine identity of the "sorbel" calls, and the channel id.
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "platform/dorv_host/host_services.h"
#include "platform/sorbel_host/sorbel_host.h"
#include "support/temp_home.h"

using namespace tressel::test;

// Levels are passed as numbers and come back as words: 1 as fatal, 2 as error, 4 as info.
TEST(HostLog, AppendsTimestampLevelAndTextUnderTheApplicationDataFolder) {
    // TempHome has to exist before the path is asked for. The assertion after it ends the test
    // before anything is written outside the temporary home.
    TempHome home;
    const QString path = dorv::HostLog::logFilePath();
    ASSERT_TRUE(path.startsWith(home.path())) << path.toStdString();
    {
        dorv::HostServices host;
        host.writeLog({2, "save works error: disk full"});
        host.writeLog({1, "uncaught: boom"});
        host.writeLog({4, "started"});
        host.flushLog();
    }
    {
        dorv::HostServices again; // a later run appends
        again.writeLog({4, "second run"});
        again.flushLog();
    }
    // The file ends in a newline, so a plain split would give a fifth, empty piece. Skipping empty
    // parts leaves one string per record, three from the first run and one from the second.
    const QStringList lines = QString::fromUtf8(readFile(path)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    const QRegularExpression shape(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} \[(error|fatal|info)\] .+$)");
    for (const QString& line : lines) EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(lines[0].endsWith("[error] save works error: disk full"));
    EXPECT_TRUE(lines[1].endsWith("[fatal] uncaught: boom"));
    EXPECT_TRUE(lines[2].endsWith("[info] started"));
    EXPECT_TRUE(lines[3].endsWith("[info] second run"));
}

TEST(HostLog, AnUnwritableLogFolderIsNoError) {
    TempHome home;
    const QString path = dorv::HostLog::logFilePath();
    // A file where the logs folder should be.
    ASSERT_TRUE(writeFile(QFileInfo(path).absolutePath(), "not a folder"));
    dorv::HostServices host;
    // The path of the logs folder is taken by a plain file, so no log file can be made below it.
    // Both the write and the flush have to pass quietly.
    EXPECT_NO_THROW(host.writeLog({2, "nowhere to go"}));
    host.flushLog();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SorbelHost, MachineCodeAndMacAddress) {
    TempHome home;
    EXPECT_EQ(sorbel::machineCodeFrom(home.file("none")), std::nullopt);
    ASSERT_TRUE(writeFile(home.file("machine-id"), "0123456789abcdef0123456789abcdef\n"));
    EXPECT_EQ(sorbel::machineCodeFrom(home.file("machine-id")), QString("0123456789abcdef0123456789abcdef"));
    ASSERT_TRUE(writeFile(home.file("empty"), "\n"));
    // A file holding just a newline counts like an absent one, so callers never get an empty code.
    EXPECT_EQ(sorbel::machineCodeFrom(home.file("empty")), std::nullopt);
    // A machine may report no address, and the checks are then skipped. An address that is given
    // must be upper-case pairs and not all zeros.
    if (auto mac = sorbel::getMacAddress()) {
        EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2}:){5}[0-9A-F]{2}$").match(*mac).hasMatch()) << mac->toStdString();
        EXPECT_NE(*mac, "00:00:00:00:00:00");
    }
}

TEST(HostChannel, ShowInFileManagerRefusesAPathThatIsNowhere) {
    dorv::HostServices host;
    EXPECT_THROW(host.showFileInExplorer("/nonexistent-folder/x.mp4"), dorv::HostError);
    EXPECT_FALSE(host.getChannelId().has_value()) << "this build belongs to no distribution channel";
}
