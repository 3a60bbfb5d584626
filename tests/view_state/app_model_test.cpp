// Application state: the project title, the one-second status text, the default path of
// an unsaved project, and the other fields the views follow.
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "tressel/ui/view_model/ai_subtitle_model.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/font_data.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/view_model/resource_page_index.h"

using namespace tressel;

// The title is chosen afresh from what is set: a status text wins over the file name, and the file
// name over the untitled word. The steps below add these one at a time, so each step shows one
// rank winning over the rank below it.
TEST(AppModel, TitleIsStatusThenFileNameThenUntitled) {
    AppModel model({});
    EXPECT_EQ(model.worksInfo(), LanguageProvider::getUntitle());
    EXPECT_FALSE(model.worksInfo().isEmpty());

    model.setWorksPath("/home/me/videos/My.Clip.orv2");
    // Only the last suffix is dropped, so a dot inside the name stays: "My.Clip.orv2" gives
    // "My.Clip", where a cut at the first dot would give "My".
    EXPECT_EQ(model.worksInfo(), "My.Clip");

    model.setWorksInfo("Saved");
    EXPECT_EQ(model.worksInfo(), "Saved");
    EXPECT_EQ(model.statusText(), "Saved");

    // Taking the path away while a status shows must leave the title alone. The event loop is not
    // run between the two calls, so the status cannot time out here.
    model.setWorksPath("");
    EXPECT_EQ(model.worksInfo(), "Saved");
}

TEST(AppModel, SecondStatusTextRestartsTheSecond) {
    AppModel model({});
    model.setWorksPath("/tmp/Project.orv2");
    QSignalSpy spy(&model, &AppModel::changed);
    spy.clear();

    QElapsedTimer clock;
    model.setWorksInfo("first");
    clock.start();
    QTest::qWait(500);
    model.setWorksInfo("second");
    const qint64 secondAt = clock.elapsed();
    EXPECT_EQ(model.worksInfo(), "second");
    EXPECT_TRUE(model.statusPending());
    // One notice for each text. The 500 ms between them is shorter than the status second, so no
    // clear has been counted yet.
    EXPECT_EQ(spy.count(), 2);

    // Had the first text's timer survived, the text would be gone half a second after the
    // second text; it must stay its whole second instead.
    ASSERT_TRUE(spy.wait(5000));
    const qint64 clearedAt = clock.elapsed();
    EXPECT_GE(clearedAt - secondAt, 1000);
    EXPECT_EQ(model.statusText(), "");
    EXPECT_EQ(model.worksInfo(), "Project");
    EXPECT_FALSE(model.statusPending());
    // The third notice is the clear itself, which brings the title back to the file name of the
    // path set at the start.
    EXPECT_EQ(spy.count(), 3);

    QTest::qWait(700); // no stray clear follows
    EXPECT_EQ(spy.count(), 3);
}

TEST(AppModel, DefaultPathOfAnUnsavedProjectIsNamedAfterItsCreation) {
    // The creation time is passed in, so the name does not hang on the machine's clock. Its
    // one-digit parts check the padding: 9:05:03 must give "090503".
    const QDateTime createdAt(QDate(2026, 12, 14), QTime(9, 5, 3));
    AppModel model({}, createdAt);
    EXPECT_EQ(model.worksTempPath(), QDir(QDir::tempPath()).filePath("20261214_090503.orv2"));
    EXPECT_EQ(worksTempFileName(QDateTime(QDate(2027, 1, 2), QTime(23, 59, 0))), "20270102_235900.orv2");
}

TEST(AppModel, NotifyingSettersAndPlainFields) {
    const QList<FontData> fonts{{"Serif", kAnsiCharSet}, {"WenQuanYi Micro Hei", kGb2312CharSet}};
    AppModel model(fonts);
    EXPECT_EQ(model.resourcePage(), ResourcePageIndex::material);
    EXPECT_FALSE(model.previewMaximized());
    EXPECT_FALSE(model.worksArchived());
    EXPECT_EQ(model.worksPath(), "");
    EXPECT_EQ(model.fontFamilies(), fonts);

    QSignalSpy spy(&model, &AppModel::changed);
    model.setResourcePage(ResourcePageIndex::works);
    model.setPreviewMaximized(true);
    model.setWorksPath("/x/a.orv2");
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(model.resourcePage(), ResourcePageIndex::works);
    EXPECT_TRUE(model.previewMaximized());

    model.setWorksArchived(true);
    model.setWorksTempPath("/tmp/other.orv2");
    // The getter hands out the model's own list, so removing an entry through it leaves one family
    // of two in the model, and no notice is sent.
    model.fontFamilies().removeFirst();
    EXPECT_EQ(spy.count(), 3);
    EXPECT_TRUE(model.worksArchived());
    EXPECT_EQ(model.worksTempPath(), "/tmp/other.orv2");
    EXPECT_EQ(model.fontFamilies().size(), 1);
}

TEST(ResourcePageIndex, TextForm) {
    EXPECT_EQ(toString(ResourcePageIndex::material), "ResourcePageIndex.material");
    EXPECT_EQ(toString(ResourcePageIndex::transition), "ResourcePageIndex.transition");
    EXPECT_EQ(toString(ResourcePageIndex::gif), "ResourcePageIndex.gif");
    EXPECT_EQ(toString(ResourcePageIndex::works), "ResourcePageIndex.works");
    // The number is checked beside the texts, so a reordering of the enum that keeps its names
    // still fails here.
    EXPECT_EQ(static_cast<int>(ResourcePageIndex::works), 3);
}

TEST(FontData, SystemFamiliesAreUniqueAndHaveNoVerticalFaces) {
    const QList<FontData> families = enumSystemFamilies();
    // Without this check an empty list would pass the loop below with nothing tested.
    ASSERT_FALSE(families.isEmpty());
    QSet<QString> names;
    for (const FontData& f : families) {
        EXPECT_FALSE(f.name.startsWith('@')) << f.name.toStdString();
        EXPECT_FALSE(names.contains(f.name)) << "listed twice: " << f.name.toStdString();
        names.insert(f.name);
    }
    // The CI machine has a CJK family; it must be marked as simplified Chinese.
    const auto cjk = std::find_if(families.begin(), families.end(),
                                  [](const FontData& f) { return f.name.contains("WenQuanYi"); });
    if (cjk != families.end()) {
        EXPECT_EQ(cjk->charSet, kGb2312CharSet);
    }
}

TEST(AISubtitleModel, NoSliceIsCaptioned) {
    AISubtitleModel model;
    EXPECT_TRUE(model.captions().isEmpty());
    EXPECT_TRUE(model.otherCaptions().isEmpty());
    // A null slice is a valid question, and the answer is no.
    EXPECT_FALSE(model.containSlice(nullptr));
}
