// The editor started on the test display with a project file: its lower pane shows the
// timeline panel with the project's slices on their rows, the heads and the ruler. Needs a
// display: skipped when TRESSEL_TEST_DISPLAY is not set (scripts/test.sh starts one).
#include <QFile>
#include <QTemporaryDir>

#include "panel_support.h"
#include "support/editor_on_display.h"
#include "support/run_task.h"
#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/works/works_writer.h"
#include "works_support.h"

namespace tressel::test {
namespace {

int countNear(const QImage& image, const QRect& area, QColor colour) {
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 10 && std::abs(c.green() - colour.green()) < 10 &&
                std::abs(c.blue() - colour.blue()) < 10)
                ++found;
        }
    return found;
}

class EditorTimeline : public PanelTest {};

TEST_F(EditorTimeline, AnOpenedProjectShowsItsSlicesInTheLowerPane) {
    const QByteArray display = qgetenv("TRESSEL_TEST_DISPLAY");
    if (display.isEmpty()) GTEST_SKIP() << "TRESSEL_TEST_DISPLAY is not set";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A project of a clip, a picture of 10 s and a text of 10 s, written as the editor saves it.
    const MediaFiles& media = mediaFiles();
    const auto info = runTask(EmbededPlugin::parseMediaInfo(media.video));
    ASSERT_TRUE(info.has_value());
    put(project->videoTracks[0], std::make_shared<EditVideoSlice>(1000, info, media.video, 0));
    auto decoded = std::make_shared<QImage>(QImage(media.png).convertToFormat(QImage::Format_RGBA8888));
    put(project->imageTracks[0], std::make_shared<EditImageSlice>(10000, decoded, media.png, 0));
    text(0, 10000, QStringLiteral("Words"));
    const QString file = dir.filePath(QStringLiteral("timeline.orv2"));
    runTask(WorksWriter::writeFileAtomically(file, WorksWriter(project, nullptr).writeToBytes()));
    ASSERT_TRUE(QFile::exists(file));

    // The timeline view in the lower pane, right of the heads, above the horizontal scroll bar
    // and left of the vertical one. 10 s at 25.6 px/s are 256 px of body less the names and
    // thumbnails.
    const QRect pane(130, 575, 1130, 170);
    const QColor picture(0x80, 0xB7, 0xFA), words(0x96, 0xC4, 0x72);
    EditorOnDisplay editor(dir.path(), display);
    QString failure;
    // The project argument opens one second after the start; the grab waits for its slices.
    const std::optional<EditorShot> shot = editor.startAndGrab(failure, {file}, 1500, [&](const QImage& image) {
        return image.size() == QSize(1280, 760) && countNear(image, pane, picture) > 2000 &&
               countNear(image, pane, words) > 2000;
    });
    ASSERT_TRUE(shot.has_value()) << failure.toStdString();
    ASSERT_EQ(shot->image.size(), QSize(1280, 760));
    EXPECT_GT(countNear(shot->image, pane, picture), 2000) << "the picture's slice";
    EXPECT_GT(countNear(shot->image, pane, words), 2000) << "the text's slice";
    EXPECT_EQ(countNear(shot->image, pane, QColor(0xB3, 0xB3, 0xB7)), 0) << "no slice is missing";
    EXPECT_GT(countNear(shot->image, QRect(0, 480, 1280, 280), QColor(0x9B, 0x9B, 0x9B)), 40) << "the ruler";
}

} // namespace
} // namespace tressel::test
