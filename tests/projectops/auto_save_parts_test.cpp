// What a kill in the middle of an auto-save leaves beside the project ("~temp_<name>.orv2.part"):
// the next start offers a whole newer one and removes any other, and the next Save of the
// project removes it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cstdio>

#include "support/child_run.h"
#include "projectops_support.h"
#include "tressel/works/works_writer.h"

namespace tressel::test {
namespace {

using namespace std::chrono_literals;

// What the next start offers with the settings file as it is on disk.
QString offerAtStart(const QString& configPath) {
    const auto config = AppConfig::load(configPath);
    WorksController::settleAutoSaveParts(*config);
    return WorksController::recoverableAutoSave(*config);
}

TEST_F(ProjectOpsTest, AKillBeforeTheAutoSaveTookItsNameOffersTheNewerOneAtTheNextStart) {
    if (!qEnvironmentVariableIsEmpty("TRESSEL_PART_CHILD")) {
        // The child run, which this test starts of itself: a saved project, one auto-save of a
        // first edit, then a second edit whose auto-save stops right after its record reached the
        // settings file (its text whole under the temporary name) and waits there to be killed.
        const QString saved = home.file(QStringLiteral("P/a.orv2"));
        QDir().mkpath(QFileInfo(saved).absolutePath());
        saveAt(saved);
        addPicture(QStringLiteral("media/first.png"));
        waitTask(controller()->autoSaveWorks());
        addPicture(QStringLiteral("media/second.png"));
        WorksController::autoSaveStep = [this](WorksController::AutoSaveStep step) -> QCoro::Task<> {
            if (step != WorksController::AutoSaveStep::recorded) co_return;
            std::printf("config %s\nautosave %s\nheld\n", qPrintable(configPath), qPrintable(config->autoSavePath));
            std::fflush(stdout);
            QTest::qWait(120000);
        };
        waitTask(controller()->autoSaveWorks());
        WorksController::autoSaveStep = nullptr;
        return;
    }
    ChildRun child(QStringLiteral("*.AKillBeforeTheAutoSaveTookItsNameOffersTheNewerOneAtTheNextStart"),
                   {{QStringLiteral("TRESSEL_PART_CHILD"), QStringLiteral("1")}});
    const bool held = child.waitUntil([&] { return child.seen(QStringLiteral("held")); }, 60000);
    child.kill();
    ASSERT_TRUE(held) << child.output();
    const QString childConfig = child.value(QStringLiteral("config"));
    const QString autoSave = child.value(QStringLiteral("autosave"));
    const QString part = autoSave + QStringLiteral(".part");
    ASSERT_TRUE(QFileInfo::exists(part));
    ASSERT_FALSE(readFile(autoSave).contains("second.png")) << "the kill came too late to leave the part file";

    const QString offer = offerAtStart(childConfig);
    ASSERT_EQ(offer, autoSave);
    EXPECT_TRUE(readFile(offer).contains("second.png")) << "the older auto-save is offered";
    EXPECT_FALSE(QFileInfo::exists(part)) << "the part file stays for good";
}

// Part files that are not whole or not newer go at the next start; a part file left beside a
// project goes with its next Save.
TEST_F(ProjectOpsTest, PartFilesThatAreNotTheNewestWholeAutoSaveGo) {
    const QString saved = home.file(QStringLiteral("P/a.orv2"));
    QDir().mkpath(QFileInfo(saved).absolutePath());
    addPicture(QStringLiteral("media/first.png"));
    saveAt(saved);
    addPicture(QStringLiteral("media/second.png"));
    waitTask(controller()->autoSaveWorks());
    const QString autoSave = config->autoSavePath;
    ASSERT_EQ(autoSave, WorksController::autoSavePathFor(saved));
    waitTask(config->flush());
    const QByteArray recorded = readFile(autoSave);
    addPicture(QStringLiteral("media/third.png"));
    const QByteArray whole = WorksWriter(project, resource).writeToBytes();
    const QString part = autoSave + QStringLiteral(".part");

    struct Case {
        const char* name;
        QByteArray text;
        int ageSeconds; // against the recorded auto-save; > 0 is older
    };
    const Case cases[] = {{"cut short", whole.left(whole.size() / 2), -60}, {"whole but older", whole, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(part, c.text));
        QFile file(part);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QFileInfo(autoSave).lastModified().addSecs(-c.ageSeconds), QFileDevice::FileModificationTime));
        file.close();
        EXPECT_EQ(offerAtStart(configPath), autoSave);
        EXPECT_EQ(readFile(autoSave), recorded);
        EXPECT_FALSE(QFileInfo::exists(part));
    }

    ASSERT_TRUE(writeFile(part, whole));
    saveAt(saved);
    EXPECT_EQ(QDir(QFileInfo(saved).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.orv2")})
        << "the Save left an auto-save behind";
}

} // namespace
} // namespace tressel::test
