// Materials: kinds by extension, reading each kind with its thumbnail, importing (records, WAV
// queue, a failed probe among good files), subtitle templates, removing and clearing with the
// filter, and the order that undo restores.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTransform>

#include "media_support.h"
#include "support/ffmpeg_run.h"
#include "support/png_header.h"
#include "tressel/runtime/asset_path.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/view_model/resource_model.h"
#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"
#include "tressel/undo/material_changes.h"

namespace tressel::test {
namespace {

// Reads small generated media through EditMaterialReader and imports them through ResourceModel,
// on the host that MediaTest sets up. The reader turns a path into a material, or into null when
// there is nothing to build one from. The model's import, remove and clear calls return change
// records and leave the list as it is; the list changes when the records are executed, mostly by
// the undo stack. Tests therefore check the records first and the list after running them.
QImage png(const std::optional<QByteArray>& bytes) {
    return bytes ? QImage::fromData(*bytes, "PNG") : QImage();
}

// A missing asset fails the test here but does not stop it; the caller then compares against an
// empty array.
QByteArray asset(const char* relative) {
    QFile file(assetPath(QString::fromUtf8(relative)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return file.readAll();
}

TEST(MaterialType, FollowsTheExtensionOfTheLastComponent) {
    struct Case {
        const char* path;
        EditMaterialType type;
    };
    const Case cases[] = {
        {"/films/HOLIDAY.MP4", EditMaterialType::video}, {"x.3gp", EditMaterialType::video},
        {"a/b/clip.gif", EditMaterialType::video},       {"song.wav", EditMaterialType::music},
        {"voice.M4A", EditMaterialType::music},          {"photo.JPEG", EditMaterialType::image},
        {"words.srt", EditMaterialType::subtitle},       {"notes.txt", EditMaterialType::none},
        {"README", EditMaterialType::none},              {"/home/u/.mp4", EditMaterialType::none},
        {"/some.dir/noext", EditMaterialType::none},     {"two.dots.mkv", EditMaterialType::video},
    };
    // Case is ignored and the text after the last dot counts, so two.dots.mkv is a video. Dots in
    // a folder name do not count, and a name that is nothing but a leading dot and letters, like
    // .mp4, has no extension.
    for (const Case& c : cases) EXPECT_EQ(getMaterialTypeFromFilename(c.path), c.type) << c.path;
    EXPECT_EQ(_materialTypeTable().size(), 21u);
    // Sound files map to music; no extension may lead to the audio type.
    for (const auto& [extension, type] : _materialTypeTable()) EXPECT_NE(type, EditMaterialType::audio);
}

class MaterialTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        model = ResourceModel::create();
    }
    // The scan has to end before the model goes away. The history is cleared before the model is
    // released, because the records on it were made with this model and work on its list. The base
    // class is torn down last, mirroring SetUp().
    void TearDown() override {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->isScanning(); }, 5000)) << "the sticker scan ends";
        stack.clearHistory();
        model.reset();
        MediaTest::TearDown();
    }
    EditMaterialDataPtr read(const QString& path, bool disableThumbnail = false) {
        return run(EditMaterialReader::read(path, disableThumbnail));
    }
    // Turns the typed records of an import or removal into the general list that the stack takes
    // as one undo step.
    ChangeList group(const auto& records) { return ChangeList(records.begin(), records.end()); }

    // As a member it exists before SetUp() creates the model and is destroyed after TearDown() has
    // released it.
    TempHome home;
    ResourceModelPtr model;
};

TEST_F(MaterialTest, AVideoIsAMediaMaterialWithTheHostsThumbnail) {
    auto material = std::dynamic_pointer_cast<EditMediaData>(read(mediaFiles().video));
    ASSERT_TRUE(material);
    EXPECT_EQ(material->type, EditMaterialType::video);
    EXPECT_EQ(material->path, mediaFiles().video);
    ASSERT_TRUE(material->mediaInfo);
    EXPECT_EQ(material->mediaInfo->width(), 320);
    EXPECT_GE(material->mediaInfo->duration, 990'000);
    const QImage thumbnail = png(material->thumbnail);
    ASSERT_FALSE(thumbnail.isNull());
    // Multiplying crosswise tests the ratio without integer division: 100 by 75 gives 300 on both
    // sides.
    EXPECT_EQ(thumbnail.width() * 3, thumbnail.height() * 4) << "upright 4:3";
    EXPECT_TRUE(material->uuid.startsWith('{') && material->uuid.endsWith('}'));
    EXPECT_EQ(material->uuid, material->uuid.toLower());
    // The uuid belongs to the material, not to the file, so reading the same path twice gives two.
    EXPECT_NE(material->uuid, read(mediaFiles().video)->uuid);
}

TEST_F(MaterialTest, AQuarterTurnedVideoGetsItsThumbnailTurnedClockwise) {
    const QImage upright = png(read(mediaFiles().video)->thumbnail).convertToFormat(QImage::Format_RGBA8888);
    auto turned = std::dynamic_pointer_cast<EditMediaData>(read(mediaFiles().rotatedVideo));
    ASSERT_TRUE(turned);
    const int rotate = turned->mediaInfo->rotate;
    // Either quarter turn is accepted, since both swap width and height; the pixel check below
    // follows the one that was reported.
    ASSERT_TRUE(rotate == 90 || rotate == 270) << rotate;
    const QImage thumbnail = png(turned->thumbnail).convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(thumbnail.size(), upright.size().transposed());
    // Turned clockwise by the rotation, pixel for pixel.
    const int w = upright.width(), h = upright.height();
    for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(5, h - 1), QPoint(w / 2, h / 3)}) {
        // At 90 the top left pixel (0, 0) moves to the top right, (h - 1, 0); at 270 it moves to
        // the bottom left, (0, w - 1). The size check alone could not tell the two turns apart.
        const QPoint q = rotate == 90 ? QPoint(h - 1 - p.y(), p.x()) : QPoint(p.y(), w - 1 - p.x());
        EXPECT_EQ(thumbnail.pixel(q), upright.pixel(p)) << p.x() << "," << p.y();
    }
}

TEST_F(MaterialTest, MusicShowsTheAudioPictureAndSubtitleFilesTheSubtitlePicture) {
    auto song = std::dynamic_pointer_cast<EditMediaData>(read(mediaFiles().wav));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->type, EditMaterialType::music);
    ASSERT_TRUE(song->thumbnail);
    EXPECT_EQ(*song->thumbnail, asset("assets/images/resource/thumbnail_audio.png"));
    auto subtitle = read("/texts/lines.srt");
    ASSERT_TRUE(subtitle);
    // typeid asks for exactly the base class; a dynamic cast would also accept a derived material.
    EXPECT_EQ(typeid(*subtitle), typeid(EditMaterialData));
    EXPECT_EQ(subtitle->type, EditMaterialType::subtitle);
    EXPECT_EQ(*subtitle->thumbnail, asset("assets/images/resource/thumbnail_subtitle.png"));
}

TEST_F(MaterialTest, APictureIsDecodedWithAHundredPixelWideThumbnail) {
    auto still = std::dynamic_pointer_cast<EditImageData>(read(mediaFiles().png));
    ASSERT_TRUE(still);
    ASSERT_TRUE(still->image);
    EXPECT_EQ(still->image->format(), QImage::Format_RGBA8888);
    EXPECT_EQ(still->image->size(), QSize(40, 30));
    EXPECT_EQ(QColor(still->image->pixel(5, 5)), QColor(10, 200, 30));
    const QImage thumbnail = png(still->thumbnail);
    // The 40 by 30 picture is scaled up to the fixed width: 100 * 30 / 40 = 75.
    EXPECT_EQ(thumbnail.size(), QSize(100, 75));
    // A picture whose content is not what its name says is still recognised.
    const QString misnamed = home.file("really-a-png.jpg");
    ASSERT_TRUE(QFile::copy(mediaFiles().png, misnamed));
    auto recognised = std::dynamic_pointer_cast<EditImageData>(read(misnamed));
    ASSERT_TRUE(recognised && recognised->image);
}

TEST_F(MaterialTest, AnUnreadablePictureIsAMaterialWithoutPictureOrThumbnail) {
    const QString broken = home.file("broken.png");
    ASSERT_TRUE(writeFile(broken, "not a picture"));
    // Damaged content and a missing file end alike: the reader still returns an image material,
    // just an empty one. Leaving such files out is the import's job.
    for (const QString& path : {broken, home.file("missing.bmp")}) {
        auto material = std::dynamic_pointer_cast<EditImageData>(read(path));
        ASSERT_TRUE(material) << path.toStdString();
        EXPECT_FALSE(material->image);
        EXPECT_FALSE(material->thumbnail);
    }
}

TEST_F(MaterialTest, APictureBeyondTheBoundIsReadLikeADamagedOneAndNotImported) {
    auto pictureOf = [](int width, int height) {
        QImage picture(width, height, QImage::Format_RGBA8888);
        picture.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize decoded; // empty: no picture
    };
    // The bound is 8192 pixels for each side. One pixel more fails in either direction, and
    // exactly 8192 passes. The strips are one pixel thick to keep the files small, while 30000 by
    // 30000 at 4 bytes a pixel would take 3.6 GB if it were decoded.
    const Case cases[] = {
        {"huge.png", pngHeaderOnly(30000, 30000), QSize()},
        {"too-wide.png", pictureOf(8193, 1), QSize()},
        {"too-high.png", pictureOf(1, 8193), QSize()},
        {"widest.png", pictureOf(8192, 1), QSize(8192, 1)},
    };
    QStringList paths;
    for (const Case& c : cases) {
        const QString path = home.file(QString::fromUtf8(c.name));
        ASSERT_TRUE(writeFile(path, c.bytes));
        paths.append(path);
        auto material = std::dynamic_pointer_cast<EditImageData>(read(path));
        ASSERT_TRUE(material) << c.name;
        EXPECT_EQ(material->image ? material->image->size() : QSize(), c.decoded) << c.name;
        // A thumbnail exists exactly when the picture was decoded. The widest strip is the hard
        // case: scaled to 100 pixels wide, its single row would be about 0.01 pixel high, yet it
        // must have a thumbnail.
        EXPECT_EQ(material->thumbnail.has_value(), !c.decoded.isEmpty()) << c.name;
    }
    // All four paths go in, and the one within the bound comes out; it was appended last, hence
    // paths.back().
    auto records = run(model->addMaterial(paths));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->material()->path, paths.back());
}

TEST_F(MaterialTest, DisabledThumbnailsAndFilesThatAreNoMaterial) {
    for (const QString& path : {mediaFiles().video, mediaFiles().wav, mediaFiles().png, QString("/x/a.srt")}) {
        auto material = read(path, true);
        ASSERT_TRUE(material) << path.toStdString();
        EXPECT_FALSE(material->thumbnail) << path.toStdString();
    }
    EXPECT_FALSE(read(home.file("notes.txt")));
    // The extension makes this a video, but the content yields no media information. Unlike a
    // damaged picture, such a file gives no material at all.
    const QString fakeVideo = home.file("fake.mp4");
    ASSERT_TRUE(writeFile(fakeVideo, "no video at all"));
    EXPECT_FALSE(read(fakeVideo)) << "a medium without media information";
}

TEST_F(MaterialTest, ImportGivesOneRecordPerMaterialInOrderAndQueuesMediaForWav) {
    ExtractWavSingleton& wav = ExtractWavSingleton::instance();
    // The WAV queue is one instance for the whole process and may already hold paths from earlier
    // tests, so just the part after this mark is compared.
    const qsizetype before = wav.processedPaths().size();
    EXPECT_TRUE(run(model->addMaterial({})).empty());
    const QString notes = home.file("notes.txt");
    auto records = run(model->addMaterial({mediaFiles().video, notes, mediaFiles().png, mediaFiles().wav}));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->material()->path, mediaFiles().video);
    EXPECT_EQ(records[1]->material()->path, mediaFiles().png);
    EXPECT_EQ(records[2]->material()->path, mediaFiles().wav);
    EXPECT_TRUE(model->materials.isEmpty()) << "nothing changes before the records run";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wav.isProcessing(); }, 10000));
    // The video is queued for its sound along with the music file, in import order; the picture is
    // not.
    EXPECT_EQ(wav.processedPaths().mid(before), QStringList({mediaFiles().video, mediaFiles().wav}));
    // The records have been executed once this returns, which is why the list then holds three
    // materials.
    checkGroup(group(records));
    EXPECT_EQ(model->materials.size(), 3);
}

// Sound saved under a video name is imported by what it holds: a music material with the
// audio picture, converted to WAV like any other, not a video with no picture.
TEST_F(MaterialTest, ASoundOnlyFileWithAVideoNameIsImportedAsMusic) {
    const QString sound = home.file("voice-memo.mp4");
    // Writes one second of tone into an MP4 container without a picture stream, so name and
    // content disagree.
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=500:duration=1", "-c:a", "aac", sound}));
    auto records = run(model->addMaterial({sound, mediaFiles().video}));
    ASSERT_EQ(records.size(), 2u);
    auto music = std::dynamic_pointer_cast<const EditMediaData>(records[0]->material());
    ASSERT_TRUE(music);
    EXPECT_EQ(music->type, EditMaterialType::music);
    ASSERT_TRUE(music->mediaInfo);
    // Durations are in microseconds. One second is 1'000'000, and the bound leaves some room for
    // the encoder.
    EXPECT_GE(music->mediaInfo->duration, 900'000);
    ASSERT_TRUE(music->thumbnail);
    EXPECT_EQ(*music->thumbnail, asset("assets/images/resource/thumbnail_audio.png"));
    EXPECT_EQ(records[1]->material()->type, EditMaterialType::video) << "a clip with a picture stays a video";
    ExtractWavSingleton& wav = ExtractWavSingleton::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wav.isProcessing(); }, 30000));
    EXPECT_TRUE(wav.processedPaths().contains(sound));
}

TEST_F(MaterialTest, AFailedProbeOrAPictureThatDoesNotDecodeSkipsThatFileAndTheOthersStillArrive) {
    const QString bad = home.file("bad-one.mp4");
    ASSERT_TRUE(QFile::copy(mediaFiles().video, bad));
    // The file is a good copy of the video, so the refused probe is the sole reason for it to
    // fail. CountingHost answers with an exception, which the import must catch for this file
    // alone.
    host->failProbeOf = "bad-one";
    const QString garbage = home.file("garbage.png");
    // Begins like a PNG but cannot be decoded. The reader would return an empty material for it,
    // and the import drops that.
    ASSERT_TRUE(writeFile(garbage, "\x89PNG but nothing after"));
    auto records = run(model->addMaterial({mediaFiles().video, bad, garbage, mediaFiles().wav}));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->material()->path, mediaFiles().video);
    EXPECT_EQ(records[1]->material()->path, mediaFiles().wav);
}

TEST_F(MaterialTest, SubtitleTemplatesAreNumberedByTheCounter) {
    // The counter is static and keeps its value between tests, so the expected names are built
    // from its present value: with n = 4 the unnamed templates end in -4 and -5. A template with
    // its own name uses up no number.
    const int n = ResourceModel::subtitleCounter;
    const QString label = LanguageProvider::getSubtitleLabel();
    auto first = run(model->addSubtitle(std::nullopt, std::nullopt, Qt::white, true, false, 32, false, true));
    auto second = run(model->addSubtitle(std::nullopt, QString("Serif"), Qt::red, false, true, 18, true, false));
    auto named = run(model->addSubtitle(QString("Title"), std::nullopt, Qt::blue, false, false, 20, false, false));
    EXPECT_EQ(ResourceModel::subtitleCounter, n + 2);
    auto a = std::dynamic_pointer_cast<SubtitleData>(first->material());
    auto b = std::dynamic_pointer_cast<SubtitleData>(second->material());
    auto c = std::dynamic_pointer_cast<SubtitleData>(named->material());
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->path, label + "-" + QString::number(n));
    EXPECT_EQ(b->path, label + "-" + QString::number(n + 1));
    EXPECT_EQ(c->path, "Title");
    EXPECT_EQ(a->type, EditMaterialType::subtitle);
    EXPECT_EQ(a->fontFamily, "");
    EXPECT_EQ(b->fontFamily, "Serif");
    EXPECT_TRUE(a->bold && a->strikeOut && !a->italic && !a->underline);
    EXPECT_EQ(b->fontSize, 18);
    EXPECT_EQ(b->color, QColor(Qt::red));
    EXPECT_FALSE(a->thumbnail);
}

TEST_F(MaterialTest, RemovingHonoursTheFilterAndUndoRestoresTheOrder) {
    // Default media information and a null picture are enough, because this test looks at the
    // list's order and not at the contents.
    auto video = std::make_shared<EditMediaData>(EditMaterialType::video, "/a.mp4", MediaInfo());
    auto image = std::make_shared<EditImageData>("/b.png", nullptr);
    auto music = std::make_shared<EditMediaData>(EditMaterialType::music, "/c.mp3", MediaInfo());
    stack.addGroup({std::make_shared<AddMaterialChange>(model, video), std::make_shared<AddMaterialChange>(model, image),
                    std::make_shared<AddMaterialChange>(model, music)});
    // The lists compare shared pointers, so undo has to bring back the same objects, not equal
    // ones.
    const QList<EditMaterialDataPtr> all{video, image, music};
    ASSERT_EQ(model->materials, all);

    model->setFilter(EditMaterialType::video);
    EXPECT_EQ(model->materialList(), QList<EditMaterialDataPtr>{video});
    auto list = model->materialList();
    list.clear();
    EXPECT_EQ(model->materialList().size(), 1) << "the list is a copy";
    EXPECT_TRUE(model->removeMaterials({image}).empty()) << "the filter hides the picture";
    // This call just builds the records, which are dropped here, so the three materials stay in
    // the list.
    EXPECT_EQ(model->clear().size(), 3u) << "clearing ignores the filter";

    model->setFilter(EditMaterialType::none);
    auto records = model->removeMaterials({video, music});
    ASSERT_EQ(records.size(), 2u);
    // Removing from the back keeps the lower index valid: taking out 2 does not move 0. Undo must
    // go the other way, putting the video back at 0 and then the music at 2; with the picture
    // alone in the list, index 2 would lie beyond its end.
    EXPECT_EQ(records[0]->index(), 2) << "descending index";
    EXPECT_EQ(records[1]->index(), 0);
    stack.addGroup(group(records));
    EXPECT_EQ(model->materials, QList<EditMaterialDataPtr>{image});
    stack.undo();
    EXPECT_EQ(model->materials, all);
    stack.redo();
    EXPECT_EQ(model->materials, QList<EditMaterialDataPtr>{image});
    stack.undo();

    // The preceding undo restored all three materials, so clearing starts from the full list
    // again.
    stack.addGroup(group(model->clear()));
    EXPECT_TRUE(model->materials.isEmpty());
    stack.undo();
    EXPECT_EQ(model->materials, all);
}

TEST_F(MaterialTest, RecordsNotifyAndAMaterialThatIsNotThereIsLeftAlone) {
    int notices = 0;
    QObject::connect(model.get(), &ResourceModel::changed, [&] { ++notices; });
    auto stray = std::make_shared<EditMaterialData>(EditMaterialType::subtitle, "/stray.srt");
    RemoveMaterialChange remove(model, stray);
    // The position is known as soon as the record is made, and -1 marks a material that is not in
    // the list. Executing and undoing such a record must neither remove nor insert anything.
    EXPECT_EQ(remove.index(), -1);
    remove.execute();
    remove.undo();
    EXPECT_TRUE(model->materials.isEmpty());
    AddMaterialChange add(model, stray);
    add.execute();
    // The second run puts the same material in the list twice, so the undo has two matches to
    // choose from.
    add.execute();
    add.undo();
    EXPECT_EQ(model->materials, QList<EditMaterialDataPtr>{stray}) << "undo removes the first occurrence only";
    EXPECT_EQ(notices, 4);
}

} // namespace
} // namespace tressel::test
