// The reader's rules: what each element kind needs, what is dropped, what is listed as
// missing, and the files it refuses without touching the open project.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/works/works_writer.h"
#include "works_support.h"

namespace tressel::test {
namespace {

QString document(const QString& timeline, const QString& resource = QString()) {
    return QStringLiteral("<DorvEdit Version=\"1.0.0\"><Render><scene><width>640</width><height>360</height></scene>"
                          "</Render><Resource>%1</Resource><Timeline>%2</Timeline></DorvEdit>")
        .arg(resource, timeline);
}

class ReaderTest : public WorksTest {
protected:
    std::optional<WorksInfo> openText(const QString& text, const QString& name = QStringLiteral("p.orv2")) {
        return open(writeHomeFile(name, text.toUtf8()));
    }
    std::vector<EditSlicePtr> slices() const { return project->allSlices(); }
};

// Placeholders in the items: @VIDEO@, @PNG@, @GIF@, @WAV@ are files that exist; @GONE@ one that does not.
struct DropCase {
    const char* name;
    int type;           // classify type
    const char* item;   // the sourceItem's children
    bool kept;
    int missing;        // paths listed in missingFiles
};

const DropCase kDropCases[] = {
    {"video complete", 2, "<start>0</start><duration>30</duration><offset>0</offset><path>@VIDEO@</path><type>2</type><previewRect>x: 0, y: 0, width: 320, height: 240</previewRect>", true, 0},
    {"video without offset", 2, "<start>0</start><duration>30</duration><path>@VIDEO@</path><type>2</type><previewRect>x: 0, y: 0, width: 320, height: 240</previewRect>", false, 0},
    {"video without path", 2, "<start>0</start><duration>30</duration><offset>0</offset><type>2</type>", false, 0},
    {"video of a file that exists needs a previewRect", 2, "<start>0</start><duration>30</duration><offset>0</offset><path>@VIDEO@</path><type>2</type>", false, 0},
    {"video of a missing file is kept and listed", 2, "<start>0</start><duration>30</duration><offset>0</offset><path>@GONE@.mp4</path><type>2</type>", true, 1},
    {"video mute other than true or false", 2, "<start>0</start><duration>30</duration><offset>0</offset><path>@GONE@.mp4</path><type>2</type><mute>yes</mute>", false, 1},
    {"video z not an integer", 2, "<start>0</start><duration>30</duration><offset>0</offset><path>@GONE@.mp4</path><type>2</type><z>top</z>", false, 1},
    {"video lenient values", 2, "<start>0</start><duration>30</duration><offset>0</offset><path>@GONE@.mp4</path><type>2</type><stretch>x</stretch><transparent>x</transparent><hue>x</hue>", true, 1},
    {"video huge start", 2, "<start>999999999999999999</start><duration>30</duration><offset>0</offset><path>@GONE@.mp4</path><type>2</type>", false, 1},
    {"image complete", 1, "<start>0</start><duration>30</duration><path>@PNG@</path><type>1</type><previewRect>x: 0, y: 0, width: 64, height: 48</previewRect>", true, 0},
    {"image z not an integer is lenient", 1, "<start>0</start><duration>30</duration><path>@PNG@</path><type>1</type><z>top</z><previewRect>x: 0, y: 0, width: 64, height: 48</previewRect>", true, 0},
    {"image of a missing file", 1, "<start>0</start><duration>30</duration><path>@GONE@.png</path><type>1</type>", true, 1},
    {"image that is a video", 1, "<start>0</start><duration>30</duration><path>@VIDEO@</path><type>1</type><previewRect>x: 0, y: 0, width: 64, height: 48</previewRect>", false, 1},
    {"sticker of a missing file", 1, "<start>0</start><duration>30</duration><path>@GONE@.gif</path><type>1</type>", true, 1},
    {"sticker readable without previewRect", 1, "<start>0</start><duration>30</duration><path>@GIF@</path><type>1</type>", false, 0},
    {"sticker extension in capitals is an image", 1, "<start>0</start><duration>30</duration><path>@GONE@.GIF</path><type>1</type>", true, 1},
    {"music without offset", 16, "<start>0</start><duration>30</duration><path>@WAV@</path><type>16</type>", true, 0},
    {"music volume not an integer", 16, "<start>0</start><duration>30</duration><path>@WAV@</path><type>16</type><volume>loud</volume>", false, 0},
    {"music of a missing file", 16, "<start>0</start><duration>30</duration><path>@GONE@.wav</path><type>16</type>", true, 1},
    {"recording lenient volume", 4, "<start>0</start><duration>30</duration><path>@WAV@</path><type>4</type><volume>loud</volume>", true, 0},
    {"recording of a missing file", 4, "<start>0</start><duration>30</duration><path>@GONE@.wav</path><type>4</type>", true, 1},
    {"text complete", 8, "<start>0</start><duration>30</duration><type>8</type><previewRect>x: 0, y: 0, width: 500, height: 100</previewRect><roration>0</roration><font>DejaVu Sans,20,-1,5,50,0,0,0,0,0</font><color>#FFFFFF</color><content>Hi</content><backgroundcolor>#000000</backgroundcolor><backgroundtransparent>0</backgroundtransparent>", true, 0},
    {"text without roration", 8, "<start>0</start><duration>30</duration><type>8</type><previewRect>x: 0, y: 0, width: 500, height: 100</previewRect><font>DejaVu Sans,20,-1,5,50,0,0,0,0,0</font><color>#FFFFFF</color><content>Hi</content><backgroundcolor>#000000</backgroundcolor><backgroundtransparent>0</backgroundtransparent>", false, 0},
    {"text font of nine fields", 8, "<start>0</start><duration>30</duration><type>8</type><previewRect>x: 0, y: 0, width: 500, height: 100</previewRect><roration>0</roration><font>DejaVu Sans,20,-1,5,50,0,0,0,0</font><color>#FFFFFF</color><content>Hi</content><backgroundcolor>#000000</backgroundcolor><backgroundtransparent>0</backgroundtransparent>", false, 0},
    {"text colour not hexadecimal", 8, "<start>0</start><duration>30</duration><type>8</type><previewRect>x: 0, y: 0, width: 500, height: 100</previewRect><roration>0</roration><font>DejaVu Sans,20,-1,5,50,0,0,0,0,0</font><color>white</color><content>Hi</content><backgroundcolor>#000000</backgroundcolor><backgroundtransparent>0</backgroundtransparent>", false, 0},
    {"text of a size no screen holds", 8, "<start>0</start><duration>30</duration><type>8</type><previewRect>x: 0, y: 0, width: 100000, height: 100000</previewRect><roration>0</roration><font>DejaVu Sans,20,-1,5,50,0,0,0,0,0</font><color>#FFFFFF</color><content>Hi</content><backgroundcolor>#000000</backgroundcolor><backgroundtransparent>0</backgroundtransparent>", false, 0},
    {"item type not a code", 2, "<start>0</start><duration>30</duration><offset>0</offset><path>@GONE@.mp4</path><type>99</type>", false, 0},
    {"item without type", 2, "<start>0</start><duration>30</duration><offset>0</offset><path>@GONE@.mp4</path>", false, 0},
};

TEST_F(ReaderTest, DropRules) {
    const MediaFiles& media = mediaFiles();
    const QString video = copyMedia(media.video, QStringLiteral("m/clip.mp4"));
    const QString png = copyMedia(media.png, QStringLiteral("m/picture.png"));
    const QString gif = copyMedia(media.gif, QStringLiteral("m/sticker.gif"));
    const QString wav = copyMedia(media.wav, QStringLiteral("m/tone.wav"));
    const QString gone = home.file(QStringLiteral("m/gone"));
    for (const DropCase& c : kDropCases) {
        QString item = QString::fromUtf8(c.item);
        item.replace(QStringLiteral("@VIDEO@"), video).replace(QStringLiteral("@PNG@"), png);
        item.replace(QStringLiteral("@GIF@"), gif).replace(QStringLiteral("@WAV@"), wav).replace(QStringLiteral("@GONE@"), gone);
        const auto info = openText(document(QStringLiteral("<classify type=\"%1\" row=\"-1\"><sourceItem>%2</sourceItem></classify>")
                                                .arg(c.type)
                                                .arg(item)));
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(slices().size(), c.kept ? 1u : 0u) << c.name;
        EXPECT_EQ(info->missingFiles.size(), c.missing) << c.name;
        EXPECT_CONSISTENT(project);
    }
}

TEST_F(ReaderTest, ValuesDefaultsAndTracks) {
    const QString gif = copyMedia(mediaFiles().gif, QStringLiteral("m/sticker.gif"));
    const QString gone = home.file(QStringLiteral("m/gone"));
    const QString timeline = QStringLiteral(
        "<classify type=\"1\" row=\"5\"><sourceItem><start>3</start><duration>30</duration><path>%1</path><uuid>{g}</uuid>"
        "<type>1</type><previewRect>x: 1, y: 2, width: 64, height: 48</previewRect><transparent>999</transparent></sourceItem></classify>"
        "<classify type=\"1\" row=\"0\"/>"
        "<classify type=\"16\" row=\"x\"><sourceItem><start>0</start><duration>30</duration><path>%2.wav</path><type>16</type></sourceItem></classify>"
        "<classify type=\"4\" row=\"-1\"><sourceItem><start>0</start><duration>3</duration><path>%2.wav</path><type>4</type><volume>500</volume></sourceItem></classify>"
        "<classify type=\"4\" row=\"-1\"><sourceItem><start>3</start><duration>3</duration><path>%2.wav</path><type>4</type></sourceItem></classify>"
        "<classify type=\"2\" row=\"-1\"><sourceItem><start>0</start><duration>30</duration><offset>-6</offset><path>%2.mp4</path><type>2</type><uuid>{v}</uuid></sourceItem></classify>"
        "<Trans><TransItem><startframe>15</startframe><durationframe>1500</durationframe><name>clip_fade</name><fromUUid>{v}</fromUUid><toUUid>{nobody}</toUUid></TransItem>"
        "<TransItem><startframe>15</startframe><durationframe>500</durationframe><name>clip_fade</name><fromUUid>{x}</fromUUid><toUUid>{y}</toUUid></TransItem>"
        "<TransItem><startframe>15</startframe><durationframe>500</durationframe><name>clip_fade</name><fromUUid></fromUUid><toUUid></toUUid></TransItem></Trans>")
                                 .arg(gif, gone);
    const auto info = openText(document(timeline));
    ASSERT_TRUE(info);
    EXPECT_CONSISTENT(project);
    // Rows 0 and 5 become the second and third image tracks; the row "x" is skipped; two
    // main-track elements both fill the main track.
    ASSERT_EQ(project->imageTracks.size(), 3u);
    EXPECT_TRUE(project->imageTracks[1]->slices.empty());
    ASSERT_EQ(project->imageTracks[2]->slices.size(), 1u);
    EXPECT_TRUE(project->musicTracks[0]->slices.empty());
    EXPECT_EQ(project->audioTracks[0]->slices.size(), 2u);

    auto sticker = std::dynamic_pointer_cast<EditGifSlice>(project->imageTracks[2]->slices[0]);
    ASSERT_TRUE(sticker);
    EXPECT_EQ(sticker->start(), 100);
    EXPECT_EQ(sticker->translucent(), 255);
    EXPECT_EQ(sticker->name(), QStringLiteral("sticker"));
    // No clipRect: the whole picture, not an empty crop.
    EXPECT_EQ(sticker->cropRect(), (CropRect{0, 0, 64, 48}));
    auto record = std::dynamic_pointer_cast<EditRecordSlice>(project->audioTracks[0]->slices[0]);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->volume(), 128);
    auto video = std::dynamic_pointer_cast<EditVideoSlice>(project->videoTracks[0]->slices.at(0));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->offset(), 0);
    EXPECT_EQ(video->name(), QStringLiteral("gone"));
    ASSERT_EQ(project->transitions.size(), 1u);
    EXPECT_EQ(project->transitions[0]->duration(), 1500);
    EXPECT_EQ(project->transitions[0]->start(), 500);
    EXPECT_EQ(project->transitions[0]->leftSlice(), video);
    EXPECT_EQ(project->transitions[0]->rightSlice(), nullptr);
    EXPECT_EQ(info->missingFiles.size(), 3); // the video and both recordings; the skipped row is not read
}

TEST_F(ReaderTest, MaterialsAndTheirUuids) {
    const QString wav = copyMedia(mediaFiles().wav, QStringLiteral("m/tone.wav"));
    const QString gone = home.file(QStringLiteral("m/gone.mp4"));
    const QString materials = QStringLiteral(
        "<MaterialData><uuid>{keep}</uuid><type>4</type><path>%1</path></MaterialData>"
        "<MaterialData><uuid></uuid><type>16</type><path>%1</path></MaterialData>"
        "<MaterialData><uuid>{p}</uuid><type>2</type><path>%2</path></MaterialData>"
        "<MaterialData><type>8</type><name>A &amp; B</name><font>Sans,20,-1,5,75,1,0,1,0,0</font><color>#102030</color></MaterialData>"
        "<MaterialData><type>8</type><name>bad</name><font>Sans,20,-1,5,75,1,0,1,0</font><color>#102030</color></MaterialData>"
        "<MaterialData><type>32</type><path>%1</path></MaterialData><MaterialData><path>%1</path></MaterialData>")
                                  .arg(wav, gone);
    const auto info = openText(document(QString(), materials));
    ASSERT_TRUE(info);
    ASSERT_EQ(resource->materials.size(), 4);
    EXPECT_EQ(resource->materials[0]->uuid, QStringLiteral("{keep}"));
    EXPECT_EQ(resource->materials[0]->type, EditMaterialType::music); // probed by its extension
    // An empty uuid counts as none: a new one.
    EXPECT_EQ(resource->materials[1]->uuid.size(), 38);
    auto placeholder = std::dynamic_pointer_cast<EditMediaData>(resource->materials[2]);
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->mediaInfo.has_value());
    EXPECT_EQ(placeholder->type, EditMaterialType::video);
    auto title = std::dynamic_pointer_cast<SubtitleData>(resource->materials[3]);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->path, QStringLiteral("A & B"));
    EXPECT_TRUE(title->bold && title->italic && !title->underline && title->strikeOut);
    EXPECT_EQ(title->color, QColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(info->missingFiles.isEmpty());

    // A type that is not an integer ends the read with an error.
    EXPECT_THROW(openText(document(QString(), QStringLiteral("<MaterialData><type>two</type></MaterialData>"))),
                 std::exception);
}

TEST_F(ReaderTest, BadFilesLeaveTheOpenProjectUntouched) {
    stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::image), imageSlice(0, 1000)));
    const QString before = writeText();
    const std::size_t history = stack.undoCount();
    const QString good = document(QString());
    const QByteArray hostile[] = {
        QByteArray(),
        good.toUtf8().left(good.size() / 2),
        "<DorvEdit Version=\"1.0.0\"><Timeline></DorvEdit>",
        "<Other Version=\"1.0.0\"/>",
        "<!DOCTYPE DorvEdit [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
        "<DorvEdit Version=\"1.0.0\">&b;</DorvEdit>",
        "<!DOCTYPE DorvEdit [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><DorvEdit Version=\"1.0.0\">&x;</DorvEdit>",
        QByteArray("<DorvEdit Version=\"1.0.0\">") + QByteArray("<a>").repeated(100000),
        "<DorvEdit Version=\"1.0.0\">\xc3\x28</DorvEdit>",
    };
    for (const QByteArray& bytes : hostile) {
        EXPECT_FALSE(open(writeHomeFile(QStringLiteral("bad.orv2"), bytes))) << bytes.left(80).toStdString();
        EXPECT_EQ(writeText(), before);
        EXPECT_EQ(stack.undoCount(), history);
    }
    EXPECT_FALSE(open(home.file(QStringLiteral("none.orv2"))));
    EXPECT_FALSE(open(writeHomeFile(QStringLiteral("p.ORV2"), good.toUtf8())));
    EXPECT_FALSE(open(writeHomeFile(QStringLiteral("p.xml"), good.toUtf8())));
    EXPECT_EQ(writeText(), before);
}

TEST_F(ReaderTest, OtherVersionIsRefusedWithAnEmptyProject) {
    stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::image), imageSlice(0, 1000)));
    QString text = document(QStringLiteral("<classify type=\"1\" row=\"-1\"><sourceItem><start>0</start><duration>3</duration>"
                                           "<path>/x.png</path><type>1</type></sourceItem></classify>"));
    text.replace(QStringLiteral("Version=\"1.0.0\""), QStringLiteral("Version=\"1.0.1\""));
    const auto info = openText(text);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, WorksType::versionIsUnsupported);
    EXPECT_TRUE(info->path.isEmpty());
    EXPECT_TRUE(info->missingFiles.isEmpty());
    EXPECT_TRUE(project->allSlices().empty());
    EXPECT_EQ(stack.undoCount(), 0u);
    EXPECT_EQ(toString(info->type), QStringLiteral("WorksType.versionIsUnsupported"));
}

} // namespace
} // namespace tressel::test
