// The reader's rules: what each element kind needs, what is dropped, what is listed as
// missing, and the files it refuses without touching the open project.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../media/counting_host.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/works/works_reader.h"
#include "tressel/works/works_writer.h"
#include "support/png_header.h"
#include "works_support.h"

namespace tressel::test {
namespace {

// Wraps the parts in the smallest project the tests need, with a 640 x 360 canvas. The resource
// part fills the first placeholder though it is the second parameter. Both go in through one arg
// call, so a percent sign followed by a digit inside either text is not taken for a placeholder.
QString document(const QString& timeline, const QString& resource = QString()) {
    return QStringLiteral("<DorvEdit Version=\"1.0.0\"><Render><scene><width>640</width><height>360</height></scene>"
                          "</Render><Resource>%1</Resource><Timeline>%2</Timeline></DorvEdit>")
        .arg(resource, timeline);
}

// Every test works on the project, resource and undo stack of WorksTest. Opening a readable file
// replaces what the project held, so a loop can open one document after another and count from
// zero each time.
class ReaderTest : public WorksTest {
protected:
    // Goes through a real file because the name takes part in the decision: the same text under
    // another ending is refused. An empty result means that the file was refused; an item that was
    // merely dropped still gives a result.
    std::optional<WorksInfo> openText(const QString& text, const QString& name = QStringLiteral("p.orv2")) {
        return open(writeHomeFile(name, text.toUtf8()));
    }
    std::vector<EditSlicePtr> slices() const { return project->allSlices(); }
};

// Placeholders in the items: @VIDEO@, @PNG@, @GIF@, @LOTTIE@, @WAV@ are files that exist, @NOTLOTTIE@ a
// ".json" file that is no animation; @GONE@ one that does not exist; @BIGPNG@ and @BIGLOTTIE@
// files declaring pictures beyond the bound, @BADPNG@ one that does not decode.
struct DropCase {
    const char* name;
    // It is also the type the item itself carries, except in the rows about an unknown or absent
    // item type.
    int type;           // classify type
    const char* item;   // the sourceItem's children
    bool kept;
    // Independent of kept: an item can be dropped for a bad child and still have its absent file
    // listed.
    int missing;        // paths listed in missingFiles
};

// Strictness differs by kind. A z that is not an integer drops a video but not an image, and a bad
// volume drops music but not a recording. A file that exists and can be read needs a previewRect
// if it is a picture, sticker or video, while an absent or undecodable one is kept without it. The
// huge start is near 10^18 frames, which times 1000 would pass the range of 64 bits. Rows pair a
// complete item with variants that differ in one child, so a changed result points to one rule.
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
    {"Lottie sticker complete", 1, "<start>0</start><duration>30</duration><path>@LOTTIE@</path><type>1</type><previewRect>x: 0, y: 0, width: 64, height: 48</previewRect>", true, 0},
    {"Lottie sticker readable without previewRect", 1, "<start>0</start><duration>30</duration><path>@LOTTIE@</path><type>1</type>", false, 0},
    {"Lottie sticker of a missing file is kept and listed", 1, "<start>0</start><duration>30</duration><path>@GONE@.json</path><type>1</type><previewRect>x: 0, y: 0, width: 64, height: 48</previewRect>", true, 1},
    {"Lottie sticker that is no animation is kept and listed", 1, "<start>0</start><duration>30</duration><path>@NOTLOTTIE@</path><type>1</type>", true, 1},
    {"image declaring 30000 x 30000 is kept and listed", 1, "<start>0</start><duration>30</duration><path>@BIGPNG@</path><type>1</type><previewRect>x: 0, y: 0, width: 64, height: 48</previewRect>", true, 1},
    {"image that does not decode is kept and listed", 1, "<start>0</start><duration>30</duration><path>@BADPNG@</path><type>1</type><previewRect>x: 0, y: 0, width: 64, height: 48</previewRect>", true, 1},
    {"sticker declaring 100000 x 100000 is kept and listed", 1, "<start>0</start><duration>30</duration><path>@BIGLOTTIE@</path><type>1</type><previewRect>x: 0, y: 0, width: 64, height: 48</previewRect>", true, 1},
    {"sticker extension in capitals is an image", 1, "<start>0</start><duration>30</duration><path>@GONE@.GIF</path><type>1</type>", true, 1},
    {"Lottie ending in capitals is a picture", 1, "<start>0</start><duration>30</duration><path>@GONE@.JSON</path><type>1</type>", true, 1},
    {"video negative start", 2, "<start>-3</start><duration>30</duration><offset>0</offset><path>@VIDEO@</path><type>2</type><previewRect>x: 0, y: 0, width: 320, height: 240</previewRect>", false, 0},
    {"video zero duration", 2, "<start>0</start><duration>0</duration><offset>0</offset><path>@VIDEO@</path><type>2</type><previewRect>x: 0, y: 0, width: 320, height: 240</previewRect>", false, 0},
    {"image negative duration", 1, "<start>0</start><duration>-30</duration><path>@PNG@</path><type>1</type><previewRect>x: 0, y: 0, width: 64, height: 48</previewRect>", false, 0},
    {"sticker a frame before the start", 1, "<start>-1</start><duration>30</duration><path>@GIF@</path><type>1</type><previewRect>x: 0, y: 0, width: 64, height: 48</previewRect>", false, 0},
    {"music zero duration", 16, "<start>0</start><duration>0</duration><path>@WAV@</path><type>16</type>", false, 0},
    {"recording negative start", 4, "<start>-30</start><duration>30</duration><path>@WAV@</path><type>4</type>", false, 0},
    {"text zero duration", 8, "<start>0</start><duration>0</duration><type>8</type><previewRect>x: 0, y: 0, width: 500, height: 100</previewRect><roration>0</roration><font>DejaVu Sans,20,-1,5,50,0,0,0,0,0</font><color>#FFFFFF</color><content>Hi</content><backgroundcolor>#000000</backgroundcolor><backgroundtransparent>0</backgroundtransparent>", false, 0},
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

// Puts one item at a time into an otherwise empty timeline, so the slice count says directly
// whether that item survived.
TEST_F(ReaderTest, DropRules) {
    const MediaFiles& media = mediaFiles();
    // The target names matter as much as the contents, since the ending decides how a picture item
    // is read: ".gif" and ".json" in small letters make stickers.
    const QString video = copyMedia(media.video, QStringLiteral("m/clip.mp4"));
    const QString png = copyMedia(media.png, QStringLiteral("m/picture.png"));
    const QString gif = copyMedia(media.gif, QStringLiteral("m/sticker.gif"));
    const QString lottie = copyMedia(media.lottie, QStringLiteral("m/anim.json"));
    const QString notLottie = writeHomeFile(QStringLiteral("m/broken.json"), "{ no animation");
    const QString wav = copyMedia(media.wav, QStringLiteral("m/tone.wav"));
    // Nothing is written at this path. The rows add their own ending, so one marker serves for
    // absent videos, pictures, stickers and sounds.
    const QString gone = home.file(QStringLiteral("m/gone"));
    // A header is enough here, because the declared 900 million pixels must rule the picture out
    // without any pixel data to decode.
    const QString bigPng = writeHomeFile(QStringLiteral("m/big.png"), pngHeaderOnly(30000, 30000));
    const QString badPng = writeHomeFile(QStringLiteral("m/bad.png"), QByteArrayLiteral("\x89PNG and no more"));
    // Well-formed, unlike broken.json, so that its declared width and height are what is wrong
    // with it.
    const QString bigLottie = writeHomeFile(
        QStringLiteral("m/big.json"), R"({"v":"5.5.2","fr":30,"ip":0,"op":10,"w":100000,"h":100000,"layers":[]})");
    for (const DropCase& c : kDropCases) {
        QString item = QString::fromUtf8(c.item);
        // The order of these replacements is free: the leading @ keeps @PNG@ from matching inside
        // @BIGPNG@, and @LOTTIE@ inside @NOTLOTTIE@.
        item.replace(QStringLiteral("@BIGPNG@"), bigPng).replace(QStringLiteral("@BADPNG@"), badPng);
        item.replace(QStringLiteral("@BIGLOTTIE@"), bigLottie);
        item.replace(QStringLiteral("@VIDEO@"), video).replace(QStringLiteral("@PNG@"), png);
        item.replace(QStringLiteral("@GIF@"), gif).replace(QStringLiteral("@WAV@"), wav).replace(QStringLiteral("@GONE@"), gone);
        item.replace(QStringLiteral("@NOTLOTTIE@"), notLottie).replace(QStringLiteral("@LOTTIE@"), lottie);
        const auto info = openText(document(QStringLiteral("<classify type=\"%1\" row=\"-1\"><sourceItem>%2</sourceItem></classify>")
                                                .arg(c.type)
                                                .arg(item)));
        // Dropping an item must never refuse the file, so a result is required in the rows with
        // kept set to false as well.
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(slices().size(), c.kept ? 1u : 0u) << c.name;
        EXPECT_EQ(info->missingFiles.size(), c.missing) << c.name;
        EXPECT_CONSISTENT(project);
    }
}

// One document combines the defaults, the clamping of values and the placing of rows on tracks,
// and the checks below read them off in the same order. Row 5 stands before row 0 in the text,
// which shows that tracks follow the row number and not the order of the elements.
TEST_F(ReaderTest, ValuesDefaultsAndTracks) {
    const QString gif = copyMedia(mediaFiles().gif, QStringLiteral("m/sticker.gif"));
    const QString gone = home.file(QStringLiteral("m/gone"));
    // The absent file appears as a video and as sounds through one placeholder with different
    // endings. Of the three transitions, the first knows one of its two sides, the second neither,
    // and the third has empty uuids, which must not match items that carry no uuid.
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
    // No resource part is given, so the items stand on their own paths alone.
    const auto info = openText(document(timeline));
    ASSERT_TRUE(info);
    EXPECT_CONSISTENT(project);
    // Rows 0 and 5 become the second and third image tracks; the row "x" is skipped; two
    // main-track elements both fill the main track.
    ASSERT_EQ(project->imageTracks.size(), 3u);
    // A row without items still gets its track, which keeps the later rows in place.
    EXPECT_TRUE(project->imageTracks[1]->slices.empty());
    ASSERT_EQ(project->imageTracks[2]->slices.size(), 1u);
    EXPECT_TRUE(project->musicTracks[0]->slices.empty());
    // Their items start at frames 0 and 3 and last 3 frames, so they join end to end.
    EXPECT_EQ(project->audioTracks[0]->slices.size(), 2u);

    auto sticker = std::dynamic_pointer_cast<EditGifSlice>(project->imageTracks[2]->slices[0]);
    ASSERT_TRUE(sticker);
    // Frame 3 at 30 frames a second is 3 * 1000 / 30 = 100 ms.
    EXPECT_EQ(sticker->start(), 100);
    // The file says 999; values above the range are cut to 255 and do not drop the item.
    EXPECT_EQ(sticker->translucent(), 255);
    // The item has no name of its own, so it takes that of the file without folder or ending.
    EXPECT_EQ(sticker->name(), QStringLiteral("sticker"));
    // No clipRect: the whole picture, not an empty crop.
    EXPECT_EQ(sticker->cropRect(), (CropRect{0, 0, 64, 48}));
    auto record = std::dynamic_pointer_cast<EditRecordSlice>(project->audioTracks[0]->slices[0]);
    ASSERT_TRUE(record);
    // 500 is cut to the largest volume. The second recording has no volume element and is loaded
    // as well.
    EXPECT_EQ(record->volume(), 128);
    auto video = std::dynamic_pointer_cast<EditVideoSlice>(project->videoTracks[0]->slices.at(0));
    ASSERT_TRUE(video);
    // The file says -6.
    EXPECT_EQ(video->offset(), 0);
    EXPECT_EQ(video->name(), QStringLiteral("gone"));
    // A transition needs at least one side that exists; the two without one are gone.
    ASSERT_EQ(project->transitions.size(), 1u);
    EXPECT_EQ(project->transitions[0]->duration(), 1500);
    // The start is given in frames, 15 * 1000 / 30 = 500, but the duration is in milliseconds
    // already and passes unchanged.
    EXPECT_EQ(project->transitions[0]->start(), 500);
    EXPECT_EQ(project->transitions[0]->leftSlice(), video);
    // The unknown uuid leaves this side empty instead of dropping the transition.
    EXPECT_EQ(project->transitions[0]->rightSlice(), nullptr);
    // Both recordings name the same path, so this list counts an entry for each item and does not
    // merge equal paths.
    EXPECT_EQ(info->missingFiles.size(), 3); // the video and both recordings; the skipped row is not read
}

// The four kinds that read an offset from a file must all treat one below zero as zero, without
// dropping the item or moving its start.
TEST_F(ReaderTest, NegativeOffsetsBecomeZero) {
    const MediaFiles& media = mediaFiles();
    const QString video = copyMedia(media.video, QStringLiteral("m/clip.mp4"));
    const QString gif = copyMedia(media.gif, QStringLiteral("m/sticker.gif"));
    const QString wav = copyMedia(media.wav, QStringLiteral("m/tone.wav"));
    // Given to the sounds too, so that one template serves for the four kinds.
    const QString rect = QStringLiteral("<previewRect>x: 0, y: 0, width: 64, height: 48</previewRect>");
    const struct {
        int type;
        QString path;
    } cases[] = {{2, video}, {1, gif}, {16, wav}, {4, wav}};
    // The first arg call fills the type in both of its places; the second puts in path and
    // rectangle together.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto info = openText(document(QStringLiteral("<classify type=\"%1\" row=\"-1\"><sourceItem><start>3</start>"
                                                           "<duration>30</duration><offset>-6</offset><path>%2</path>"
                                                           "<type>%1</type>%3</sourceItem></classify>")
                                                .arg(c.type)
                                                .arg(c.path, rect)));
        ASSERT_TRUE(info);
        // Asserted before the slice is indexed, since a dropped item would leave the vector empty.
        ASSERT_EQ(slices().size(), 1u);
        EXPECT_EQ(slices()[0]->offset(), 0);
        EXPECT_EQ(slices()[0]->start(), 100);
    }
}

// The project's length is where its last item or transition ends; beyond 24 hours the file is
// refused before anything of the open project changes.
TEST_F(ReaderTest, AProjectLongerThanADayIsRefused) {
    const QString gone = home.file(QStringLiteral("m/gone.png"));
    // Names an absent picture, which is kept without a previewRect, so the item's times alone
    // decide the outcome. They are passed as text to allow numbers beyond the range of int.
    const auto item = [&](const QString& start, const QString& duration) {
        return QStringLiteral("<classify type=\"1\" row=\"-1\"><sourceItem><start>%1</start><duration>%2</duration>"
                              "<path>%3</path><type>1</type><uuid>{a}</uuid></sourceItem></classify>")
            .arg(start, duration, gone);
    };
    // 24 * 3600 * 30 = 2592000 frames. An item from 0 of this length ends exactly on the bound and
    // is allowed; the same length from frame 1 is not.
    const QString day = QString::number(24 * 60 * 60 * 30); // frames
    // The dropped item shows that length is measured over what is kept: its start of -1 removes
    // it, so its enormous duration has no say. In the last row the item is short, and the
    // transition that starts at 24 hours and runs 1000 ms is what passes the bound.
    const struct {
        const char* name;
        QString timeline;
        bool opens;
    } cases[] = {
        {"ending at 24 h", item(QStringLiteral("0"), day), true},
        {"ending a frame later", item(QStringLiteral("1"), day), false},
        {"a century long", item(QStringLiteral("0"), QStringLiteral("100000000000")), false},
        {"a dropped item does not count", item(QStringLiteral("-1"), QStringLiteral("100000000000")), true},
        {"a transition ending beyond", item(QStringLiteral("0"), QStringLiteral("30")) +
             QStringLiteral("<Trans><TransItem><startframe>%1</startframe><durationframe>1000</durationframe><name>clip_fade"
                            "</name><fromUUid>{a}</fromUUid><toUUid></toUUid></TransItem></Trans>").arg(day),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the open project content of its own, so a refusal that had already cleared it
        // would show in the comparison below.
        stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::image), imageSlice(0, 1000)));
        const QString before = writeText();
        const auto info = openText(document(c.timeline));
        EXPECT_EQ(info.has_value(), c.opens);
        // Compared on refusal alone, because a file that opens replaces the project and its text.
        if (!c.opens) {
            EXPECT_EQ(writeText(), before);
        }
    }
}

TEST_F(ReaderTest, TransitionsWithoutALengthOrBeforeTheStartAreDropped) {
    const QString gone = home.file(QStringLiteral("m/gone.png"));
    // The left side exists and the right uuid is empty, which is enough to keep a transition, so
    // its times are the one thing that varies.
    const auto timeline = [&](const char* start, const char* duration) {
        return QStringLiteral("<classify type=\"1\" row=\"-1\"><sourceItem><start>0</start><duration>30</duration>"
                              "<path>%1</path><type>1</type><uuid>{a}</uuid></sourceItem></classify><Trans><TransItem>"
                              "<startframe>%2</startframe><durationframe>%3</durationframe><name>clip_fade</name>"
                              "<fromUUid>{a}</fromUUid><toUUid></toUUid></TransItem></Trans>")
            .arg(gone, QString::fromUtf8(start), QString::fromUtf8(duration));
    };
    // The start may be zero or more, the duration must be above zero. The first row shows that the
    // same transition is kept when both hold.
    const struct {
        const char* start;
        const char* duration;
        bool kept;
    } cases[] = {{"15", "500", true}, {"-3", "500", false}, {"15", "0", false}, {"15", "-500", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.duration);
        // A bad transition is left out on its own; the file and its item still open.
        ASSERT_TRUE(openText(document(timeline(c.start, c.duration))));
        EXPECT_EQ(project->transitions.size(), c.kept ? 1u : 0u);
    }
}

// One bound for the canvas, whoever asks for it: a size beyond it leaves the canvas as it was.
TEST_F(ReaderTest, TheCanvasSizeIsBounded) {
    // 8192 is the largest side and 1 the smallest. 4294967936 is 2^32 + 640: cut to 32 bits it
    // would read as 640 and pass, so it proves that the number is judged at full width. Where 1280
    // x 720 is expected, the size in the file was turned down.
    const struct {
        const char* width;
        const char* height;
        QSizeF canvas;
    } cases[] = {
        {"8192", "8192", QSizeF(8192, 8192)}, {"8193", "360", QSizeF(1280, 720)}, {"640", "0", QSizeF(1280, 720)},
        {"-640", "360", QSizeF(1280, 720)},   {"4294967936", "360", QSizeF(1280, 720)}, {"1", "1", QSizeF(1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        // Starts from a size that differs from the one in the document and from the accepted ones,
        // so a canvas left alone can be told from one that was set.
        ASSERT_TRUE(project->resetScene(1280, 720));
        // The timeline is empty, as the canvas alone matters here.
        QString text = document(QString());
        text.replace(QStringLiteral("<width>640</width><height>360</height>"),
                     QStringLiteral("<width>%1</width><height>%2</height>").arg(QString::fromUtf8(c.width), QString::fromUtf8(c.height)));
        ASSERT_TRUE(openText(text));
        // A size beyond the bound does not refuse the file, it is just not applied.
        EXPECT_EQ(project->gsScene()->size(), c.canvas);
        // The same bound, and its answer, for a direct call.
        const auto scene = project->gsScene();
        // 64 bits, to hand the large width over unshortened.
        const std::int64_t width = QString::fromUtf8(c.width).toLongLong();
        const std::int64_t height = QString::fromUtf8(c.height).toLongLong();
        // The expected canvas doubles as the expected answer: 1280 x 720 stands for refusal, since
        // no accepted row uses that size.
        EXPECT_EQ(project->resetScene(width, height), c.canvas != QSizeF(1280, 720));
        if (c.canvas == QSizeF(1280, 720)) {
            EXPECT_EQ(project->gsScene(), scene);
        }
    }
}

// Seven elements go in and four come out. Those dropped are the title whose font has nine fields
// instead of ten, the one with type 32 and the one without a type.
TEST_F(ReaderTest, MaterialsAndTheirUuids) {
    const QString wav = copyMedia(mediaFiles().wav, QStringLiteral("m/tone.wav"));
    const QString gone = home.file(QStringLiteral("m/gone.mp4"));
    // The same sound file is listed twice with different uuids, and both entries stay: materials
    // are not merged by path.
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
    // A uuid given in the file is kept as written, even one that does not have the usual form.
    EXPECT_EQ(resource->materials[0]->uuid, QStringLiteral("{keep}"));
    EXPECT_EQ(resource->materials[0]->type, EditMaterialType::music); // probed by its extension
    // An empty uuid counts as none: a new one.
    EXPECT_EQ(resource->materials[1]->uuid.size(), 38);
    // A material whose file is absent remains as an entry without media information, with the type
    // taken from the file since nothing can be probed.
    auto placeholder = std::dynamic_pointer_cast<EditMediaData>(resource->materials[2]);
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->mediaInfo.has_value());
    EXPECT_EQ(placeholder->type, EditMaterialType::video);
    auto title = std::dynamic_pointer_cast<SubtitleData>(resource->materials[3]);
    ASSERT_TRUE(title);
    // A title has no file, so its path field carries the name, with the entity already resolved.
    EXPECT_EQ(title->path, QStringLiteral("A & B"));
    // In the font text, weight 75 means bold, and the next three fields are italic 1, underline 0
    // and strike-out 1.
    EXPECT_TRUE(title->bold && title->italic && !title->underline && title->strikeOut);
    EXPECT_EQ(title->color, QColor(0x10, 0x20, 0x30));
    // Absent materials are not listed here, although gone.mp4 is one; the list comes from timeline
    // items.
    EXPECT_TRUE(info->missingFiles.isEmpty());

    // A type that is not an integer ends the read with an error.
    EXPECT_THROW(openText(document(QString(), QStringLiteral("<MaterialData><type>two</type></MaterialData>"))),
                 std::exception);
}

// Ten clips of which one exists but cannot be probed: the project opens with the other nine
// playing, and the bad one is kept without sound or picture and listed.
TEST_F(ReaderTest, MediaThatCannotBeProbedAreListedAndTheOthersPlay) {
    // Three ways to fail: the file cannot be opened, it opens but holds no media, or it is intact
    // and the probe itself fails.
    enum class Spoil { unreadable, damaged, probeFails };
    struct Case {
        const char* name;
        int type;
        Spoil spoil;
    };
    // The three ways are tried for both kinds, because videos and music become different slice
    // types with media information of their own.
    const Case cases[] = {
        {"video without read permission", 2, Spoil::unreadable}, {"music without read permission", 16, Spoil::unreadable},
        {"damaged video", 2, Spoil::damaged},                    {"damaged music", 16, Spoil::damaged},
        {"video gone before its probe", 2, Spoil::probeFails},   {"music gone before its probe", 16, Spoil::probeFails},
    };
    // The platform object is shared by the whole process. The destructor puts the former
    // connection back even when an ASSERT leaves the test early.
    struct Restore {
        HostConnection previous = EmbededPlatform::instance().connection();
        ~Restore() { EmbededPlatform::instance().connect(previous); }
    } restore;
    // Wraps the real connection, so the intact clips are still probed properly.
    auto host = std::make_shared<CountingHost>(restore.previous);
    EmbededPlatform::instance().connect(host);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool video = c.type == 2;
        // A folder for each case, named after it, keeps the files of one round apart from those of
        // the next.
        const QString folder = QStringLiteral("m/%1/").arg(QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        QStringList paths;
        QString materials, items;
        // Ten clips of 30 frames laid end to end, clip i from frame i * 30, so none overlaps
        // another and their number on the track can be checked exactly.
        for (int i = 0; i < 10; ++i) {
            paths << copyMedia(video ? mediaFiles().video : mediaFiles().wav,
                               folder + QStringLiteral("clip%1").arg(i) + (video ? QStringLiteral(".mp4") : QStringLiteral(".wav")));
            // Each path is listed as a material as well as used by an item, so the bad file is met
            // twice in one read.
            materials += QStringLiteral("<MaterialData><type>%1</type><path>%2</path></MaterialData>").arg(c.type).arg(paths[i]);
            items += QStringLiteral("<sourceItem><start>%1</start><duration>30</duration><offset>0</offset><path>%2</path>"
                                    "<type>%3</type><previewRect>x: 0, y: 0, width: 320, height: 240</previewRect></sourceItem>")
                         .arg(i * 30).arg(paths[i]).arg(c.type);
        }
        // One from the middle, frames 120 to 150, so that good clips come both before and after
        // it.
        const QString bad = paths[4];
        QFile spoiled(bad);
        if (c.spoil == Spoil::unreadable) {
            ASSERT_TRUE(spoiled.setPermissions(QFileDevice::Permissions()));
            // A user whom permissions do not bind (root) reads the file all the same.
            if (QFile(bad).open(QIODevice::ReadOnly)) {
                // Permissions are given back before the case is skipped, since without the
                // intended failure its expectations would not hold.
                spoiled.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                continue;
            }
        } else if (c.spoil == Spoil::damaged) {
            // The file keeps its name and its place but now has 4096 equal bytes, which are no
            // video or sound.
            ASSERT_TRUE(spoiled.open(QIODevice::WriteOnly | QIODevice::Truncate));
            spoiled.write(QByteArray(4096, '\x5a'));
            spoiled.close();
        } else {
            // Nothing on disk changes in this case; the host fails the probe of this one path.
            host->failProbeOf = bad;
        }

        const auto info = openText(document(QStringLiteral("<classify type=\"%1\" row=\"-1\">%2</classify>").arg(c.type).arg(items),
                                            materials));
        // Both are undone before the ASSERT below, which would leave the test at once, and before
        // the next case runs with the same host.
        host->failProbeOf.clear();
        spoiled.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(info);
        // Compared as a whole list: the bad path appears once, despite being both a material and
        // an item, and no good path is with it.
        EXPECT_EQ(info->missingFiles, QStringList{bad});
        const EditTrackPtr& filled = video ? project->videoTracks[0] : project->musicTracks[0];
        // The bad clip keeps its slot, so the timeline has its full length and order.
        ASSERT_EQ(filled->slices.size(), 10u);
        for (const auto& slice : filled->slices) {
            // Slices are held by their base type, so both casts are tried and the one that
            // succeeds supplies the path and the media information.
            const auto* audio = dynamic_cast<const EditAudioSlice*>(slice.get());
            const auto* clip = dynamic_cast<const EditVideoSlice*>(slice.get());
            ASSERT_TRUE(clip || audio);
            const QString path = clip ? clip->path() : audio->path();
            // Absent media information is how a slice shows that it cannot play.
            const bool playable = clip ? clip->mediaInfo().has_value() : audio->mediaInfo().has_value();
            EXPECT_EQ(playable, path != bad) << path.toStdString();
        }
        EXPECT_CONSISTENT(project);
    }
}

// Slices of a file that the resource part does not list share one probe: opening a project
// of many cuts of one clip costs one probe, not one a slice.
TEST_F(ReaderTest, SlicesOfOneUnlistedFileShareOneProbe) {
    struct Restore {
        HostConnection previous = EmbededPlatform::instance().connection();
        ~Restore() { EmbededPlatform::instance().connect(previous); }
    } restore;
    // Counts the probes it passes on, and also those whose answers are still to come.
    auto host = std::make_shared<CountingHost>(restore.previous);
    EmbededPlatform::instance().connect(host);
    const QString clip = copyMedia(mediaFiles().video, QStringLiteral("shared/clip.mp4"));
    // Opens a project with the given number of cuts of one clip and returns how many probes that
    // took. The resource part stays empty, because a listed material could supply the media
    // information and hide the sharing.
    auto probesFor = [&](int slices) {
        QString items;
        for (int i = 0; i < slices; ++i)
            items += QStringLiteral("<sourceItem><start>%1</start><duration>30</duration><offset>0</offset><path>%2</path>"
                                    "<type>2</type><previewRect>x: 0, y: 0, width: 320, height: 240</previewRect></sourceItem>")
                         .arg(i * 30).arg(clip);
        // Set back before every open, so a count covers a single project.
        host->probes = 0;
        const auto info = openText(document(QStringLiteral("<classify type=\"2\" row=\"-1\">%1</classify>").arg(items), QString()));
        EXPECT_TRUE(info && info->missingFiles.isEmpty());
        // The slices must really be there, otherwise a low count of probes would prove nothing.
        EXPECT_EQ(project->videoTracks[0]->slices.size(), std::size_t(slices));
        // Sharing must not leave later slices without information: each one has to have received
        // the result.
        for (const auto& slice : project->videoTracks[0]->slices)
            EXPECT_TRUE(std::dynamic_pointer_cast<EditVideoSlice>(slice)->mediaInfo().has_value());
        return host->probes;
    };
    // The cost of one slice is measured and not assumed to be one probe. The larger project must
    // then cost exactly the same.
    const int one = probesFor(1);
    // Rules out equality by two zeros, which would mean that the host was never asked.
    EXPECT_GE(one, 1);
    EXPECT_EQ(probesFor(20), one);
    // Later calls go to the real host; the counting host's answers under way come back first.
    EmbededPlatform::instance().connect(restore.previous);
    // Runs the event loop while it waits, up to 20 seconds, so that pending answers can be
    // delivered before the test ends.
    QTRY_COMPARE_WITH_TIMEOUT(host->unanswered, 0, 20000);
}

// A project file is read whole up to the limit and refused beyond it; a missing one gives nothing.
TEST(ReadWholeFile, ReadsUpToTheLimitAndRefusesMore) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.orv2"));
    // The limit is inclusive: 10 bytes pass a limit of 10 and 11 do not. An empty file is a
    // successful read of nothing, which differs from having no result. The large sizes repeat the
    // same edge from both sides.
    const struct {
        qint64 size, limit;
        bool read;
    } cases[] = {{0, 10, true}, {10, 10, true}, {11, 10, false}, {300000, 300001, true}, {300001, 300000, false}};
    for (const auto& c : cases) {
        QByteArray bytes(qsizetype(c.size), Qt::Uninitialized);
        // A running alphabet instead of one repeated byte, so that a piece lost or misplaced
        // inside the file shows in the comparison.
        for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 26);
        QFile file(path);
        // The same path serves for all sizes, so it is emptied before each write.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        const auto read = readWholeFile(path, c.limit);
        ASSERT_EQ(read.has_value(), c.read) << c.size << " bytes, limit " << c.limit;
        if (read) {
            EXPECT_EQ(*read, bytes);
        }
    }
    EXPECT_FALSE(readWholeFile(dir.filePath(QStringLiteral("none.orv2")), 10));
}

// Tries damaged contents first and unsuitable names after them, and checks that neither reaches
// the open project.
TEST_F(ReaderTest, BadFilesLeaveTheOpenProjectUntouched) {
    // With a slice and a step of history in place, clearing either the project or the undo stack
    // would be noticed.
    stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::image), imageSlice(0, 1000)));
    const QString before = writeText();
    const std::size_t history = stack.undoCount();
    const QString good = document(QString());
    // In order: an empty file, one cut in half, mismatched tags, another root element, nested
    // entities, an entity naming an outside file, 100000 elements opened and not closed, and a
    // byte pair that is not valid UTF-8. The entity documents are small and complete, so they are
    // refused for what they declare and not for their size.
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
        // The text alone would miss a stack that was cleared or grew while the project stayed the
        // same.
        EXPECT_EQ(stack.undoCount(), history);
    }
    EXPECT_FALSE(open(home.file(QStringLiteral("none.orv2"))));
    // The contents are good, so the name is the reason: the ending is matched with its case, and
    // XML under another ending is not accepted.
    EXPECT_FALSE(open(writeHomeFile(QStringLiteral("p.ORV2"), good.toUtf8())));
    EXPECT_FALSE(open(writeHomeFile(QStringLiteral("p.xml"), good.toUtf8())));
    EXPECT_EQ(writeText(), before);
}

// Unlike a damaged file, one with another version gives a result. The caller learns the reason
// from its type, and the open project is closed rather than kept.
TEST_F(ReaderTest, OtherVersionIsRefusedWithAnEmptyProject) {
    stack.add(std::make_shared<AddSliceChange>(project, track(EditTrackType::image), imageSlice(0, 1000)));
    // The item and its absent picture would show up as a slice and a missing file if the timeline
    // were read in spite of the version.
    QString text = document(QStringLiteral("<classify type=\"1\" row=\"-1\"><sourceItem><start>0</start><duration>3</duration>"
                                           "<path>/x.png</path><type>1</type></sourceItem></classify>"));
    // Changed after the fact because document() writes a fixed version.
    text.replace(QStringLiteral("Version=\"1.0.0\""), QStringLiteral("Version=\"1.0.1\""));
    const auto info = openText(text);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, WorksType::versionIsUnsupported);
    // No path is handed back for a project that was not loaded.
    EXPECT_TRUE(info->path.isEmpty());
    EXPECT_TRUE(info->missingFiles.isEmpty());
    EXPECT_TRUE(project->allSlices().empty());
    // The history goes with the project, so undo has nothing left of the slice added above.
    EXPECT_EQ(stack.undoCount(), 0u);
    EXPECT_EQ(toString(info->type), QStringLiteral("WorksType.versionIsUnsupported"));
}

} // namespace
} // namespace tressel::test
