// The older format opened: converted beside the old file under a free name and loaded; a
// conversion that fails leaves nothing behind.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "orv1_fixture.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "works_support.h"

namespace tressel::test {
namespace {

class ConverterTest : public WorksTest {};

TEST_F(ConverterTest, ConvertsToTheIndentedTextAndOpensIt) {
    // Two earlier conversions took the first names.
    writeHomeFile(QStringLiteral("old/p.orv2"), "x");
    writeHomeFile(QStringLiteral("old/p (1).orv2"), "x");
    const QString orv = writeHomeFile(QStringLiteral("old/p.orv"), QByteArray(kOrv1));
    const auto info = open(orv);
    const QString target = home.file(QStringLiteral("old/p (2).orv2"));
    EXPECT_EQ(readFile(target).toStdString(), std::string(kExpected));
    EXPECT_EQ(readFile(orv), QByteArray(kOrv1)); // never changed
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, WorksType::local);
    EXPECT_EQ(info->path, target);
    EXPECT_EQ(project->gsScene()->size(), QSizeF(1280, 720));
    EXPECT_CONSISTENT(project);
    // The image, the text and the music; the media files are not on this machine.
    ASSERT_EQ(project->allSlices().size(), 3u);
    EXPECT_EQ(info->missingFiles, (QStringList{QStringLiteral("/m/a.png"), QStringLiteral("/m/s.mp3")}));
    auto text = std::dynamic_pointer_cast<EditTextSlice>(project->textTracks[0]->slices.at(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->contextText, QStringLiteral("Hi & bye"));
    EXPECT_EQ(text->textAlpha, 200);
    EXPECT_EQ(project->textTracks.size(), 2u);
    // Transitions link only to pictures and videos: the one to the text keeps its left side.
    ASSERT_EQ(project->transitions.size(), 1u);
    EXPECT_EQ(project->transitions[0]->start(), 4300);
    EXPECT_EQ(project->transitions[0]->duration(), 1000);
    EXPECT_TRUE(project->transitions[0]->leftSlice());
    EXPECT_FALSE(project->transitions[0]->rightSlice());
    ASSERT_EQ(resource->materials.size(), 2);
}

TEST_F(ConverterTest, FailedConversionLeavesNothingBehind) {
    for (const QByteArray& bytes : {QByteArray("<Other/>"), QByteArray("<DorvMVEditor>"), QByteArray("\xff\xfe")}) {
        const QString orv = writeHomeFile(QStringLiteral("bad/b.orv"), bytes);
        EXPECT_FALSE(open(orv));
        EXPECT_EQ(QDir(home.file(QStringLiteral("bad"))).entryList(QDir::Files), QStringList{QStringLiteral("b.orv")});
    }
    EXPECT_FALSE(open(home.file(QStringLiteral("bad/none.orv"))));
}

} // namespace
} // namespace tressel::test
