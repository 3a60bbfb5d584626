// The writer: exact bytes of an empty project and of one with a slice of every kind and a
// transition, uuids, and the cases the writer decides on its own.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <numbers>

#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_svg_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/undo/material_changes.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/works/works_writer.h"
#include "works_support.h"

namespace tressel::test {
namespace {

// The number is padded with zeros to twelve decimal digits, so uuid(3) ends in 000000000003. Fixed
// identifiers keep the expected bytes the same on each run.
QString uuid(int n) { return QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

// Items hold their rotation in radians while the file holds degrees, so the tests think in degrees
// and convert here.
double radians(double degrees) { return degrees * std::numbers::pi / 180; }

class WriterTest : public WorksTest {
protected:
    void add(EditTrackType type, const EditSlicePtr& slice) {
        stack.add(std::make_shared<AddSliceChange>(project, track(type), slice));
    }
    void addMaterial(const EditMaterialDataPtr& material) {
        stack.add(std::make_shared<AddMaterialChange>(resource, material));
    }
    // Sets the values that the writer turns into previewRect, roration and stretch. The angle is
    // given in degrees.
    static void place(const EditSlice& slice, QPointF pos, QSizeF size, double degrees, bool keepAspect) {
        slice.gsItem()->setPos(pos);
        slice.gsItem()->setSize(size);
        slice.gsItem()->setRotation(radians(degrees));
        slice.gsItem()->setKeepAspect(keepAspect);
    }
};

// An empty project still writes its five classify elements, in the order 2, 1, 16, 4, 8, with an
// empty Resource before them and an empty Trans after. The whole text is compared, so a reordered
// element or an added space fails the test.
TEST_F(WriterTest, EmptyProjectBytes) {
    EXPECT_EQ(writeText(), QStringLiteral(
                               "<DorvEdit Version=\"1.0.0\"><Render><scene><width>1280</width><height>720</height></scene>"
                               "</Render><Resource/><Timeline><classify type=\"2\" row=\"-1\"/><classify type=\"1\" "
                               "row=\"-1\"/><classify type=\"16\" row=\"-1\"/><classify type=\"4\" row=\"-1\"/>"
                               "<classify type=\"8\" row=\"-1\"/><Trans/></Timeline></DorvEdit>"));
}

TEST_F(WriterTest, ProjectWithEveryKindBytes) {
    project->resetScene(1920, 1080);
    // The length 2'510'000 is in microseconds. The video slice below writes it as an
    // originalduraion of 75 frames, since 2.51 s times 30 is 75.3.
    auto media = std::make_shared<EditMediaData>(EditMaterialType::video, QStringLiteral("/media/clip.mp4"),
                                                 MediaInfo(0, 2'510'000, 320, 240, 0, 0));
    media->uuid = uuid(1);
    addMaterial(media);
    // The text doubles as the material's name, and its ampersand and angle brackets must come out
    // escaped. Bold shows as the weight 75 in the font string.
    auto title = std::make_shared<SubtitleData>(QStringLiteral("Title & <Co>"));
    title->uuid = uuid(2);
    title->fontFamily = QStringLiteral("Noto Sans");
    title->fontSize = 24;
    title->color = QColor(255, 128, 0);
    title->bold = true;
    addMaterial(title);

    // The first number is the length and the last the start, both in milliseconds, so this slice
    // begins at frame 0 and lasts 30 frames.
    auto video = std::make_shared<EditVideoSlice>(1000, media->mediaInfo, media->path, 0);
    video->setUuid(uuid(3));
    video->setName(QStringLiteral("clip"));
    video->setOffset(133);
    video->setVolume(100);
    video->setMute(true);
    // A turn of -90 degrees is written as 270, and keepAspect true as a stretch of 1.
    place(*video, {10, -20}, {320, 240}, -90, true);
    // CropRect takes left, top, right and bottom, while the file holds position and size: 310 - 10
    // gives the width 300 and 220 - 20 the height 200.
    video->setCropRect(CropRect{10, 20, 310, 220});
    video->setTranslucent(200);
    video->setContrast(-5);
    video->setBrightness(6);
    video->setZ(5);
    add(EditTrackType::video, video);

    auto picture = std::make_shared<QImage>(64, 48, QImage::Format_RGBA8888);
    picture->fill(Qt::blue);
    auto image = std::make_shared<EditImageSlice>(2000, picture, QStringLiteral("/media/picture.png"), 0);
    image->setUuid(uuid(4));
    // Halves round away from zero, so 0.5 becomes 1 and -0.5 becomes -1. The angle 359.6 rounds to
    // 360 and is not folded back to 0.
    place(*image, {0.5, -0.5}, {64, 48}, 359.6, false);
    image->setHue(7);
    image->setZ(1000001);
    add(EditTrackType::image, image);

    // Here the height comes before the width: 48 and 64 are written as width 64, height 48. The
    // slice starts at 2000 ms, frame 60, where the picture ends, and the last argument, 66,
    // becomes an offset of 2 (1.98 rounded).
    auto sticker = EditGifSlice::create(1000, 48, 64, QStringLiteral("sticker"), QStringLiteral("/media/sticker.gif"),
                                        2000, 500, 66);
    sticker->setUuid(uuid(5));
    place(*sticker, {100, 100}, {64, 48}, 0, false);
    sticker->setCropRect(CropRect{0, 0, 64, 48});
    sticker->setZ(1000002);
    add(EditTrackType::image, sticker);

    // The argument order is the sticker's: the start 3000 gives frame 90, and the last argument,
    // 33, gives an offset of 1 (0.99 rounded).
    auto motion = EditSvgSlice::create(1000, 48, 64, QStringLiteral("anim"), QStringLiteral("/media/anim.json"), 3000,
                                       1000, 33);
    motion->setUuid(uuid(9));
    place(*motion, {-50, 20}, {32, 24}, 90, true);
    // Takes 8 off the top and the bottom of the 48 high picture: 40 - 8 leaves the written height
    // of 32.
    motion->setCropRect(CropRect{0, 8, 64, 40});
    motion->setTranslucent(128);
    motion->setZ(1000003);
    add(EditTrackType::image, motion);

    // Volume and mute are not set, so the expected text holds their defaults, 128 and false.
    auto music = std::make_shared<EditMusicSlice>(3000, QStringLiteral("/media/tone.wav"), 0);
    music->setUuid(uuid(6));
    music->setName(QStringLiteral("tone"));
    music->setOffset(1000);
    add(EditTrackType::music, music);

    auto record = std::make_shared<EditRecordSlice>(1033, QStringLiteral("/media/rec.wav"), 500);
    record->setUuid(uuid(7));
    record->setVolume(64);
    // An empty name still writes an empty name element, whereas the picture and the sticker have
    // no name element at all.
    record->setName(QString());
    add(EditTrackType::audio, record);

    EditTextSliceOptions options;
    // The carriage return must be written as a character reference while the line feed stays raw.
    // XML parsers turn a raw CR LF pair into one LF, so without the reference the text would come
    // back changed.
    options.contextText = QStringLiteral("Tom & Jerry\r\n<b>");
    auto text = EditTextSlice::create(1500, QColor(255, 255, 255), QStringLiteral("Noto Sans"), QStringLiteral("Title"),
                                      100, 30, false, true, false, true, options);
    text->setUuid(uuid(8));
    place(*text, {0, 300}, {500, 100}, 10, false);
    // A text slice writes this in its transparent element, where the video and the animation write
    // what setTranslucent was given.
    text->textAlpha = 128;
    text->enableBorder = true;
    text->borderColor = QColor(1, 2, 3);
    text->setZ(2000003);
    add(EditTrackType::text, text);

    // A length of 1000 and a start of 1500 put half a second on either side of the cut at 2000 ms,
    // where image meets sticker. That is written as frames 45 to 75, while durationframe keeps the
    // length in milliseconds, 1000.
    auto transition = EditTransitionSlice::create(1000, 1500, QStringLiteral("clip_banding"), QSizeF(1920, 1080), image,
                                                  sticker);
    stack.add(std::make_shared<AddTransitionChange>(project, transition));

    // The six untouched adjustments, shared by the sticker, the animation and the text slice. The
    // video and the picture change some of them, so theirs are spelled out in the text below.
    const QString common = QStringLiteral("<contrast>0</contrast><bright>0</bright><highlight>0</highlight><hue>0</hue>"
                                          "<temperature>0</temperature><saturation>0</saturation>");
    // The order of elements is part of the check and differs by kind: the video writes offset
    // before path, the sticker writes it after path, and music and record put name between the
    // two. Slices of one type share one classify element, so picture, sticker and animation sit
    // together under type 1.
    const QString expected =
        QStringLiteral("<DorvEdit Version=\"1.0.0\"><Render><scene><width>1920</width><height>1080</height></scene>"
                       "</Render><Resource>"
                       "<MaterialData><uuid>{00000000-0000-4000-8000-000000000001}</uuid><type>2</type><name>clip.mp4"
                       "</name><draggable>true</draggable><path>/media/clip.mp4</path></MaterialData>"
                       "<MaterialData><uuid>{00000000-0000-4000-8000-000000000002}</uuid><type>8</type><name>Title "
                       "&amp; &lt;Co&gt;</name><font>Noto Sans,24,-1,5,75,0,0,0,0,0</font><color>#FF8000</color>"
                       "</MaterialData></Resource><Timeline>"
                       "<classify type=\"2\" row=\"-1\"><sourceItem><start>0</start><duration>30</duration><offset>4"
                       "</offset><path>/media/clip.mp4</path><name>clip</name><originalduraion>75</originalduraion>"
                       "<volume>100</volume><mute>true</mute><uuid>{00000000-0000-4000-8000-000000000003}</uuid><type>2"
                       "</type><previewRect>x: 10, y: -20, width: 320, height: 240</previewRect><roration>270"
                       "</roration><stretch>1</stretch><clipRect>x: 10, y: 20, width: 300, height: 200</clipRect>"
                       "<originalSize>width: 320, height: 240</originalSize><transparent>200</transparent><z>5</z>"
                       "<contrast>-5</contrast><bright>6</bright><highlight>0</highlight><hue>0</hue><temperature>0"
                       "</temperature><saturation>0</saturation></sourceItem></classify>"
                       "<classify type=\"1\" row=\"-1\"><sourceItem><start>0</start><duration>60</duration><path>"
                       "/media/picture.png</path><uuid>{00000000-0000-4000-8000-000000000004}</uuid><type>1</type>"
                       "<previewRect>x: 1, y: -1, width: 64, height: 48</previewRect><roration>360</roration><stretch>0"
                       "</stretch><clipRect>x: 0, y: 0, width: 64, height: 48</clipRect><originalSize>width: 64, height: "
                       "48</originalSize><transparent>255</transparent><z>1000001</z><contrast>0</contrast><bright>0"
                       "</bright><highlight>0</highlight><hue>7</hue><temperature>0</temperature><saturation>0"
                       "</saturation></sourceItem>"
                       "<sourceItem><start>60</start><duration>30</duration><path>/media/sticker.gif</path><offset>2"
                       "</offset><uuid>{00000000-0000-4000-8000-000000000005}</uuid><type>1</type><previewRect>x: 100, y: "
                       "100, width: 64, height: 48</previewRect><roration>0</roration><stretch>0</stretch><clipRect>x: 0, "
                       "y: 0, width: 64, height: 48</clipRect><originalSize>width: 64, height: 48</originalSize>"
                       "<transparent>255</transparent><z>1000002</z>") +
        common +
        QStringLiteral("</sourceItem>"
                       "<sourceItem><start>90</start><duration>30</duration><path>/media/anim.json</path><offset>1"
                       "</offset><uuid>{00000000-0000-4000-8000-000000000009}</uuid><type>1</type><previewRect>x: -50, "
                       "y: 20, width: 32, height: 24</previewRect><roration>90</roration><stretch>1</stretch><clipRect>"
                       "x: 0, y: 8, width: 64, height: 32</clipRect><originalSize>width: 64, height: 48</originalSize>"
                       "<transparent>128</transparent><z>1000003</z>") +
        common +
        QStringLiteral("</sourceItem></classify>"
                       "<classify type=\"16\" row=\"-1\"><sourceItem><start>0</start><duration>90</duration><path>"
                       "/media/tone.wav</path><name>tone</name><offset>30</offset><volume>128</volume><mute>false</mute>"
                       "<uuid>{00000000-0000-4000-8000-000000000006}</uuid><type>16</type></sourceItem></classify>"
                       "<classify type=\"4\" row=\"-1\"><sourceItem><start>15</start><duration>31</duration><path>"
                       "/media/rec.wav</path><name></name><offset>0</offset><volume>64</volume><mute>false</mute>"
                       "<uuid>{00000000-0000-4000-8000-000000000007}</uuid><type>4</type></sourceItem></classify>"
                       "<classify type=\"8\" row=\"-1\"><sourceItem><start>3</start><duration>45</duration><uuid>"
                       "{00000000-0000-4000-8000-000000000008}</uuid><type>8</type><previewRect>x: 0, y: 300, width: 500, "
                       "height: 100</previewRect><roration>10</roration><stretch>0</stretch><transparent>128"
                       "</transparent><z>2000003</z>") +
        common +
        QStringLiteral("<font>Noto Sans,30,-1,5,50,1,1,0,0,0</font><color>#FFFFFF</color><backgroundcolor>#000000"
                       "</backgroundcolor><backgroundtransparent>0</backgroundtransparent><borderwidth>2</borderwidth>"
                       "<bordercolor>#010203</bordercolor><outlinewidth>1</outlinewidth><outlinetransparent>255"
                       "</outlinetransparent><outlinecolor>#000000</outlinecolor><border>true</border><outline>false"
                       "</outline><content>Tom &amp; Jerry&#13;\n&lt;b&gt;</content><subtitle>true</subtitle>"
                       "</sourceItem></classify>"
                       "<Trans><TransItem><startframe>45</startframe><endframe>75</endframe><durationframe>1000"
                       "</durationframe><name>clip_banding</name><ratio>5</ratio><fromUUid>"
                       "{00000000-0000-4000-8000-000000000004}</fromUUid><toUUid>{00000000-0000-4000-8000-000000000005}"
                       "</toUUid></TransItem></Trans></Timeline></DorvEdit>");
    EXPECT_EQ(writeText().toStdString(), expected.toStdString());
}

// Writing has a side effect: a slice without a uuid receives one and keeps it. The second write
// must therefore give the same bytes as the first.
TEST_F(WriterTest, UuidIsGivenOnceAndKept) {
    auto image = imageSlice(0, 1000);
    add(EditTrackType::image, image);
    ASSERT_TRUE(image->uuid().isEmpty());
    const QString first = writeText();
    const QString given = image->uuid();
    // The pattern is a version 4 uuid in braces and lower case: the third group starts with 4, the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\}$"))
                    .match(given)
                    .hasMatch())
        << given.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("<uuid>") + given + QStringLiteral("</uuid>")));
    EXPECT_EQ(writeText(), first);
}

TEST_F(WriterTest, GoneNeighbourAndMissingMediaInfoAndFilter) {
    auto left = imageSlice(0, 1000);
    auto right = imageSlice(1000, 1000);
    add(EditTrackType::image, right);
    // left was not put on the track and the transition does not keep it alive, so the reset below
    // leaves the transition with one neighbour. Its 500 ms start at 750 and straddle the cut at
    // 1000.
    auto transition = EditTransitionSlice::create(500, 750, QStringLiteral("clip_fade"), QSizeF(1280, 720), left, right);
    stack.add(std::make_shared<AddTransitionChange>(project, transition));
    left.reset(); // the left neighbour is gone

    auto video = std::make_shared<EditVideoSlice>(2000, std::nullopt, QStringLiteral("/gone/clip.mp4"), 0);
    add(EditTrackType::video, video);
    addMaterial(std::make_shared<EditMediaData>(EditMaterialType::music, QStringLiteral("/m/a.wav"), MediaInfo()));
    addMaterial(std::make_shared<EditImageData>(QStringLiteral("/m/b.png"), DecodedImage()));
    // The music entry does not match this filter, so finding its path in the text shows that the
    // writer goes by the whole list of materials and not by the filtered one.
    resource->setFilter(EditMaterialType::image);

    const QString text = writeText();
    // The transition is still written, with an empty fromUUid. right's uuid has to be read after
    // writeText, which is what assigned it.
    EXPECT_TRUE(text.contains(QStringLiteral("<fromUUid></fromUUid><toUUid>") + right->uuid())) << text.toStdString();
    // No media information: the slice's own length (2000 ms = 60 frames).
    EXPECT_TRUE(text.contains(QStringLiteral("<originalduraion>60</originalduraion>")));
    // No picture, no size.
    EXPECT_TRUE(text.contains(QStringLiteral("<originalSize>width: 0, height: 0</originalSize>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<path>/m/a.wav</path>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<path>/m/b.png</path>")));
}

// This entry has the subtitle type but holds a file path and is no SubtitleData, and the writer
// passes over it without failing. The image added after it shows that the rest is still written.
TEST_F(WriterTest, SubtitleFileMaterialIsLeftOutAndTheRestWritten) {
    addMaterial(std::make_shared<EditMaterialData>(EditMaterialType::subtitle, QStringLiteral("/m/words.srt")));
    addMaterial(std::make_shared<EditImageData>(QStringLiteral("/m/b.png"), DecodedImage()));
    const QString text = writeText();
    EXPECT_FALSE(text.contains(QStringLiteral("words.srt")));
    EXPECT_EQ(text.count(QStringLiteral("<MaterialData>")), 1);
}

TEST_F(WriterTest, WriteReplacesTheWholeFileThroughARename) {
    // The old content is far longer than an empty project's text, so writing over it in place
    // without cutting it would leave a tail of x behind.
    const QString path = writeHomeFile(QStringLiteral("p/project.orv2"), QByteArray(100000, 'x'));
    // The temporary writer lives to the end of this full expression and waitTask returns once the
    // task is done, so the task does not outlive its writer.
    waitTask(WorksWriter(project, resource).write(path));
    EXPECT_EQ(readFile(path), writeText().toUtf8());
    // Hidden files are listed too, so a temporary file left beside the project would fail this
    // check.
    EXPECT_EQ(QDir(home.file(QStringLiteral("p"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("project.orv2")});
    // A write that cannot happen reaches the caller and leaves the old file whole.
    const QByteArray before = readFile(path);
    // The folder does not exist and the writer does not create it. waitTask rethrows on this
    // thread what the task threw, which is how EXPECT_THROW gets to see it.
    EXPECT_THROW(waitTask(WorksWriter(project, resource).write(home.file(QStringLiteral("missing/x.orv2")))),
                 std::runtime_error);
    EXPECT_EQ(readFile(path), before);
}

} // namespace
} // namespace tressel::test
