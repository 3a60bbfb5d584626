// "AppConfig.ini": the exact text flush() writes, what reading keeps and drops, the recent
// projects list and its renames.
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "support/temp_home.h"
#include "tressel/app_config/app_config.h"

using tressel::AppConfig;
using tressel::test::readFile;
using tressel::test::writeFile;

namespace {

// The error goes out through a reference to the caller's variable, which must therefore outlive
// the task; errorOf ensures this by blocking until the task has ended.
QCoro::Task<> catching(QCoro::Task<> task, std::exception_ptr& error) {
    try {
        co_await std::move(task);
    } catch (...) {
        // The exception_ptr keeps the exception alive beyond this handler, so runtimeErrorOf can
        // rethrow it later.
        error = std::current_exception();
    }
}

// Runs `task` to its end; QCoro::waitFor alone would wait forever for a task that throws.
std::exception_ptr errorOf(QCoro::Task<> task) {
    std::exception_ptr error;
    QCoro::waitFor(catching(std::move(task), error));
    return error;
}

// The text of the std::runtime_error that `task` throws, empty when it completes.
std::string runtimeErrorOf(QCoro::Task<> task) {
    const std::exception_ptr error = errorOf(std::move(task));
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::runtime_error& e) {
        return e.what()[0] ? e.what() : "(empty message)";
    } catch (...) {
        // Another exception type also yields a non-empty text, so a test that needs a particular
        // failure has to look for its message as well.
        return "(not a std::runtime_error)";
    }
}

// Each test gets a fresh fixture with its own TempHome. The helpers cover one round trip:
// project() makes files the recent list can refer to, loadText() reads a given configuration and
// flushed() returns what is written back.
class AppConfigTest : public testing::Test {
protected:
    // Asked for here because home is already constructed when SetUp runs, and the path lies inside
    // it.
    void SetUp() override { configPath = AppConfig::defaultConfigPath(); }

    // A project file that exists.
    QString project(const QString& name) {
        const QString path = home.file("home/Videos/" + name);
        EXPECT_TRUE(writeFile(path, "<DorvEdit/>"));
        return path;
    }

    std::unique_ptr<AppConfig> loadText(const QByteArray& text) {
        // Replaces whatever the file held, so a test can load several texts one after the other.
        EXPECT_TRUE(writeFile(configPath, text));
        return AppConfig::load(configPath);
    }

    QString flushed(AppConfig& config) {
        // No error here does not prove that the file was written, since flush keeps write failures
        // to itself (see FailedFlushDoesNotReachTheCaller). A failed write shows only in the text
        // the caller compares.
        EXPECT_EQ(errorOf(config.flush()), nullptr);
        return QString::fromUtf8(readFile(config.configPath));
    }

    // Must be alive for the whole test, as the project files and the configuration are located
    // through it.
    tressel::test::TempHome home;
    QString configPath;
};

} // namespace

TEST_F(AppConfigTest, LivesInTheTresselConfigFolder) {
    EXPECT_EQ(configPath, home.file("home/.config/Tressel/AppConfig.ini"));
    // Nothing has been written yet, so the folder has to exist before the first flush; flushing
    // into a missing folder produces no file.
    EXPECT_TRUE(QDir(home.file("home/.config/Tressel")).exists());
}

TEST_F(AppConfigTest, NoFileGivesDefaultsAndTheFirstFlushCreatesIt) {
    // Stops the test at once if a file is there, because the values below would then come from
    // that file and not from the defaults.
    ASSERT_FALSE(QFile::exists(configPath));
    auto config = AppConfig::load(configPath);
    EXPECT_EQ(config->configPath, configPath);
    EXPECT_TRUE(config->worksHistory.isEmpty());
    EXPECT_EQ(config->autoSavePath, "");
    EXPECT_FALSE(config->autoAlignment);
    EXPECT_FALSE(config->dontPrompt);
    EXPECT_FALSE(config->waveform);
    // Empty values keep their keys, and an empty recent list leaves a blank line below its heading
    // that a filled list does not have.
    EXPECT_EQ(flushed(*config),
              "\n"
              "[WorksHistory]\n"
              "\n"
              "[AutoSave]\n"
              "path = \n"
              "[DirHistory]\n"
              "create = \n"
              "export = \n"
              "archive = \n"
              "[Alignment]\n"
              "autoAlignment = 0\n"
              "dontPrompt = 0\n"
              "[Audio]\n"
              "InputDevice = \n"
              "Waveform = 0\n"
              "whisperModels = \n");
}

// The projects must be real files, since loading drops entries whose file is missing. One name has
// a space and non-ASCII characters to cover the UTF-8 path, and b stands before a to show that the
// list order decides the numbering, not the name.
TEST_F(AppConfigTest, FlushWritesEveryFieldInItsFixedOrder) {
    const QString a = project("a.orv2");
    const QString b = project("我的 项目.orv2");
    auto config = AppConfig::load(configPath);
    config->worksHistory = {b, a};
    config->autoSavePath = "/tmp/~temp_a.orv2";
    config->createDir = "/home/me/create";
    config->exportDir = "/home/me/export";
    config->archiveDir = "/home/me/archive";
    config->autoAlignment = true;
    config->dontPrompt = false;
    config->inputDevice = "alsa_input.usb-mic";
    config->waveform = true;
    config->whisperModels = "base;small";
    EXPECT_EQ(flushed(*config),
              "\n"
              "[WorksHistory]\n"
              "works0 = " + b + "\n"
              "works1 = " + a + "\n"
              "[AutoSave]\n"
              "path = /tmp/~temp_a.orv2\n"
              "[DirHistory]\n"
              "create = /home/me/create\n"
              "export = /home/me/export\n"
              "archive = /home/me/archive\n"
              "[Alignment]\n"
              "autoAlignment = 1\n"
              "dontPrompt = 0\n"
              "[Audio]\n"
              "InputDevice = alsa_input.usb-mic\n"
              "Waveform = 1\n"
              "whisperModels = base;small\n");

    // What flush writes reads back to the same fields.
    auto again = AppConfig::load(configPath);
    // A second object is loaded so that the values must come from the file and not from the memory
    // of the first.
    EXPECT_EQ(again->worksHistory, (QStringList{b, a}));
    EXPECT_EQ(again->autoSavePath, config->autoSavePath);
    EXPECT_EQ(again->createDir, config->createDir);
    EXPECT_EQ(again->exportDir, config->exportDir);
    EXPECT_EQ(again->archiveDir, config->archiveDir);
    EXPECT_TRUE(again->autoAlignment);
    EXPECT_FALSE(again->dontPrompt);
    EXPECT_EQ(again->inputDevice, config->inputDevice);
    EXPECT_TRUE(again->waveform);
    EXPECT_EQ(again->whisperModels, config->whisperModels);
    // Each call writes before it reads, so the two texts can be compared although both go to the
    // same file. Equal texts mean that loading and flushing again changes nothing.
    EXPECT_EQ(flushed(*again), flushed(*config));
}

// Of five entries only the existing files under b and y survive: one is missing, one is a folder
// and one is empty.
TEST_F(AppConfigTest, MissingProjectsAndFoldersAreDroppedAndKeysRenumbered) {
    const QString a = project("a.orv2");
    // The equals sign in the name checks that a line is split at its first one only.
    const QString c = project("c=1.orv2");
    QDir().mkpath(home.file("home/Videos/folder.orv2"));
    auto config = loadText(("[WorksHistory]\n"
                            "b = " + a + "\n"
                            "a = " + home.file("home/Videos/gone.orv2") + "\n"
                            "z = " + home.file("home/Videos/folder.orv2") + "\n"
                            "x = \n"
                            "y = " + c + "\n")
                               .toUtf8());
    // File order counts, not key order: b comes before a in the text, and the survivors become
    // works0 and works1.
    EXPECT_EQ(config->worksHistory, (QStringList{a, c}));
    const QString text = flushed(*config);
    EXPECT_TRUE(text.startsWith("\n[WorksHistory]\nworks0 = " + a + "\nworks1 = " + c + "\n[AutoSave]\n"))
        << text.toStdString();
}

// The value is compared as text after trimming: " 1 " is true, while "01" and "2" are false
// although they are non-zero numbers.
TEST_F(AppConfigTest, FlagsAreTrueOnlyForOne) {
    const struct {
        const char* value;
        bool expected;
    } cases[] = {{"1", true}, {" 1 ", true}, {"0", false}, {"true", false}, {"yes", false},
                 {"01", false}, {"", false}, {"2", false}};
    for (const auto& c : cases) {
        // Names the value in a failure message, which would otherwise not tell which round of the
        // loop failed.
        SCOPED_TRACE(c.value);
        // One file sets all three flags to the same text, so each case covers every flag.
        auto config = loadText(QByteArray("[Alignment]\nautoAlignment = ") + c.value + "\ndontPrompt = " + c.value +
                               "\n[Audio]\nWaveform = " + c.value + "\n");
        EXPECT_EQ(config->autoAlignment, c.expected);
        EXPECT_EQ(config->dontPrompt, c.expected);
        EXPECT_EQ(config->waveform, c.expected);
    }
}

// Only known keys are written back, so an unknown section, an unknown key in a known section and
// both comment styles vanish. The comment inside [AutoSave] must not stop the path after it from
// being read.
TEST_F(AppConfigTest, CommentsAndUnknownSectionsAreNotWrittenAgain) {
    auto config = loadText("; written by hand\n"
                           "[Extra]\nkey = value\n"
                           "[AutoSave]\n# the last auto-save\npath = /tmp/~temp_x.orv2\nold = 1\n"
                           "[Audio]\nWaveform = 1\n");
    const QString text = flushed(*config);
    EXPECT_FALSE(text.contains("Extra"));
    EXPECT_FALSE(text.contains("written by hand"));
    EXPECT_FALSE(text.contains("old"));
    // The path is followed directly by the next heading, which shows that nothing extra was kept
    // in between.
    EXPECT_TRUE(text.contains("[AutoSave]\npath = /tmp/~temp_x.orv2\n[DirHistory]\n"));
    EXPECT_TRUE(text.contains("Waveform = 1\n"));
}

TEST_F(AppConfigTest, DamagedLinesCostNothingButThemselves) {
    // A strict reader would take this file for a broken one and start from defaults, and the
    // next flush would wipe the recent projects for good.
    const QString a = project("a.orv2");
    const QString b = project("b.orv2");
    auto config = loadText(("\n[WorksHistory]\nworks0 = " + a + "\n<<<<<<< merge left-over\nworks1 = " + b +
                            "\n[Audio]\nWaveform = 1\n[Audio]\nInputDevice = mic\n")
                               .toUtf8());
    // The entry after the damaged line is still read, so parsing goes on at the next line.
    EXPECT_EQ(config->worksHistory, (QStringList{a, b}));
    // [Audio] occurs twice and the sections add up: Waveform comes from the first and InputDevice
    // from the second.
    EXPECT_TRUE(config->waveform);
    EXPECT_EQ(config->inputDevice, "mic");
    const QString text = flushed(*config);
    EXPECT_TRUE(text.contains("works0 = " + a + "\nworks1 = " + b + "\n"));
    EXPECT_FALSE(text.contains("merge"));
}

TEST_F(AppConfigTest, AddAndRemoveWorks) {
    // Five files give distinct positions, so moving one to the front can be told from swapping it
    // with the first.
    const QStringList five{project("0.orv2"), project("1.orv2"), project("2.orv2"), project("3.orv2"),
                           project("4.orv2")};
    auto config = AppConfig::load(configPath);
    config->worksHistory = five;
    QSignalSpy spy(config.get(), &AppConfig::changed);

    config->addWorks(five[3]);
    // A listed path moves to the front instead of being added twice; the others keep their
    // relative order.
    EXPECT_EQ(config->worksHistory, (QStringList{five[3], five[0], five[1], five[2], five[4]}));
    // No such file exists: adding does not check the disk, unlike loading.
    config->addWorks("/new/project.orv2");
    EXPECT_EQ(config->worksHistory.size(), 6);
    EXPECT_EQ(config->worksHistory.front(), "/new/project.orv2");
    config->addWorks("/NEW/project.orv2"); // paths are compared with case
    EXPECT_EQ(config->worksHistory.size(), 7);

    config->removeWorks(five[0]);
    config->removeWorks("/not/listed.orv2");
    EXPECT_FALSE(config->worksHistory.contains(five[0]));
    EXPECT_EQ(config->worksHistory.size(), 6);
    // Three additions and two removals make five signals, so removing an unlisted path notifies
    // too. The size went 5, 5, 6, 7, 6, 6.
    EXPECT_EQ(spy.count(), 5);
    EXPECT_FALSE(QFile::exists(configPath)) << "only flush writes the file";
}

TEST_F(AppConfigTest, RenameWorksRenamesTheFileAndTheEntry) {
    const QString a = project("a.orv2");
    const QString b = project("b.orv2");
    auto config = AppConfig::load(configPath);
    config->worksHistory = {a, b};
    QSignalSpy spy(config.get(), &AppConfig::changed);

    const QString renamed = home.file("home/Videos/renamed.orv2");
    EXPECT_EQ(errorOf(config->renameWorks(a, renamed)), nullptr);
    // The entry is replaced where it stands and does not move to the front as with addWorks.
    EXPECT_EQ(config->worksHistory, (QStringList{renamed, b}));
    EXPECT_FALSE(QFile::exists(a));
    // The content is compared as well, to show that the file was moved and not created anew.
    EXPECT_EQ(readFile(renamed), "<DorvEdit/>");
    EXPECT_EQ(spy.count(), 1);
}

// An unlisted path is no error: the task completes and one signal is sent, but the list and the
// disk stay as they are. The source file exists, so a rename on disk would have been possible.
TEST_F(AppConfigTest, RenameWorksOfAnUnlistedPathTouchesNoFileButNotifies) {
    const QString a = project("a.orv2");
    const QString unlisted = project("unlisted.orv2");
    auto config = AppConfig::load(configPath);
    config->worksHistory = {a};
    QSignalSpy spy(config.get(), &AppConfig::changed);

    EXPECT_EQ(errorOf(config->renameWorks(unlisted, home.file("home/Videos/x.orv2"))), nullptr);
    EXPECT_TRUE(QFile::exists(unlisted));
    EXPECT_FALSE(QFile::exists(home.file("home/Videos/x.orv2")));
    EXPECT_EQ(config->worksHistory, QStringList{a});
    EXPECT_EQ(spy.count(), 1);
}

// A POSIX rename would silently replace the target, so the refusal has to come from renameWorks
// itself. The target has its own content to make an overwrite visible.
TEST_F(AppConfigTest, RenameWorksNeverReplacesAnExistingFile) {
    const QString a = project("a.orv2");
    const QString other = home.file("home/Videos/other.orv2");
    ASSERT_TRUE(writeFile(other, "someone else's project"));
    auto config = AppConfig::load(configPath);
    config->worksHistory = {a};
    QSignalSpy spy(config.get(), &AppConfig::changed);

    const std::string error = runtimeErrorOf(config->renameWorks(a, other));
    EXPECT_NE(error, "");
    // The wording is checked so that a failure for some other reason does not pass for this
    // refusal.
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    EXPECT_EQ(readFile(other), "someone else's project");
    EXPECT_EQ(readFile(a), "<DorvEdit/>");
    // After a refusal the entry still names the old file and no signal is sent, so list and disk
    // stay in step.
    EXPECT_EQ(config->worksHistory, QStringList{a});
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(AppConfigTest, RenameWorksThatTheFileSystemRefusesLeavesTheList) {
    const QString gone = home.file("home/Videos/gone.orv2"); // listed, but deleted meanwhile
    const QString a = project("a.orv2");
    auto config = AppConfig::load(configPath);
    config->worksHistory = {gone, a};
    QSignalSpy spy(config.get(), &AppConfig::changed);

    // Two different refusals: first the source is missing, then the target's folder. In both the
    // error must reach the caller and the list must stay unchanged.
    EXPECT_NE(runtimeErrorOf(config->renameWorks(gone, home.file("home/Videos/new.orv2"))), "");
    EXPECT_NE(runtimeErrorOf(config->renameWorks(a, home.file("home/no/such/folder/a.orv2"))), "");
    EXPECT_FALSE(QFile::exists(home.file("home/Videos/new.orv2")));
    EXPECT_EQ(config->worksHistory, (QStringList{gone, a}));
    EXPECT_TRUE(QFile::exists(a));
    // A failed rename does not notify, in contrast to the unlisted path above, which completes and
    // does.
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(AppConfigTest, OverlappingFlushesLeaveTheLaterText) {
    auto config = AppConfig::load(configPath);
    // How the two writes overlap depends on timing, so one round could pass by luck; each round
    // has its own text so that a leftover from an earlier one is noticed.
    for (int round = 0; round < 20; ++round) {
        config->createDir = "/first/" + QString::number(round);
        QCoro::Task<> first = config->flush();
        config->createDir = "/second/" + QString::number(round);
        // Taken before the second flush starts, so it is the text that this flush has to leave in
        // the file.
        const QString expected = config->toIniText();
        QCoro::Task<> second = config->flush();
        // The later flush is awaited first. The file is compared only when both have ended, so a
        // first flush that finishes late would be caught overwriting the newer text.
        EXPECT_EQ(errorOf(std::move(second)), nullptr);
        EXPECT_EQ(errorOf(std::move(first)), nullptr);
        ASSERT_EQ(QString::fromUtf8(readFile(configPath)), expected) << "round " << round;
    }
    // Hidden files are counted too, so a temporary file with a leading dot would also raise the
    // count above one.
    EXPECT_TRUE(QDir(QFileInfo(configPath).absolutePath()).entryList(QDir::Files | QDir::Hidden).size() == 1)
        << "no temporary file is left behind";
}

TEST_F(AppConfigTest, FailedFlushDoesNotReachTheCaller) {
    // Constructed directly with an empty document, because the path only has to point into a
    // folder that does not exist.
    auto config = std::make_unique<AppConfig>(tressel::IniDocument{}, home.file("no/such/folder/AppConfig.ini"));
    EXPECT_EQ(errorOf(config->flush()), nullptr);
    EXPECT_FALSE(QFile::exists(config->configPath));
}

TEST_F(AppConfigTest, ValuesWithLineBreaksCannotForgeSettings) {
    // A file name may hold a line break; written as it is, its tail would be read back as
    // settings of its own.
    const QString sneaky = project("x.orv2\n[AutoSave]\npath = /etc/passwd");
    const QString plain = project("plain.orv2");
    auto config = AppConfig::load(configPath);
    config->worksHistory = {sneaky, plain};
    config->exportDir = "/a\n[Alignment]\nautoAlignment = 1";
    flushed(*config);
    auto again = AppConfig::load(configPath);
    EXPECT_EQ(again->worksHistory, QStringList{plain});
    EXPECT_EQ(again->autoSavePath, "");
    // Had the value been cut at its break, "/a" would come back; the empty text shows that no part
    // of it is kept.
    EXPECT_EQ(again->exportDir, "");
    // The tail of exportDir holds this very setting, so a true value would mean that it was read
    // as a line of its own.
    EXPECT_FALSE(again->autoAlignment);
}
