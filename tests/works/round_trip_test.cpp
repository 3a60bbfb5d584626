// Writing and reading back: every field the file keeps survives, a second write gives the same
// bytes, and an archive moved elsewhere opens with all its media.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <numbers>

#include "tressel/ui/view_model/edit_gif_slice.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/view_model/edit_svg_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/undo/material_changes.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/undo/value_changes.h"
#include "tressel/works/works_def.h"
#include "tressel/works/works_writer.h"
#include "works_support.h"

namespace tressel::test {
namespace {

// Scene items take their rotation in radians, while the file and describe() use whole degrees, so
// the project below is written in degrees and converted here. For example, 30 becomes about
// 0.5236.
double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// One line per field the file keeps. Left out by design: the names of images, stickers and
// text slices (an image's name is kept only when the user gave it one, see below; a text
// slice's never), the uuid of subtitle templates (a new
// one on every read), text slices' keep-aspect and colour adjustments (not read back), the
// natural sizes and full media lengths (written, never read), selection and hover flags,
// thumbnails, and z values of 0 or less (an item keeps the z it was made with). Rotations are
// kept as whole degrees in 0..360, so they are compared that way.
QStringList describe(const EditProject& project, const ResourceModel& resource) {
    // The result is a flat list of text lines in a fixed order: materials, then each track
    // followed by its slices, then transitions. Order is part of the comparison, so two projects
    // with the same slices in a different sequence give different lists.
    QStringList lines;
    for (const auto& material : resource.materials) {
        QString line = QStringLiteral("material %1 %2").arg(int(material->type)).arg(material->path);
        // Subtitle templates are described by their look alone. The other materials also show
        // their uuid, which has to be the same after reading.
        if (auto* subtitle = dynamic_cast<const SubtitleData*>(material.get())) {
            line += QStringLiteral(" %1 %2 %3%4%5%6 %7")
                        .arg(subtitle->fontFamily)
                        .arg(subtitle->fontSize)
                        .arg(subtitle->bold)
                        .arg(subtitle->italic)
                        .arg(subtitle->underline)
                        .arg(subtitle->strikeOut)
                        .arg(colorToHexString(subtitle->color));
        } else {
            line += QLatin1Char(' ') + material->uuid;
            // These flags record whether the media was probed or the picture decoded, not what was
            // found. A material that comes back with its path but without its content therefore
            // still shows up as a difference.
            if (auto* media = dynamic_cast<const EditMediaData*>(material.get())) line += QStringLiteral(" info=%1").arg(media->mediaInfo.has_value());
            if (auto* image = dynamic_cast<const EditImageData*>(material.get())) line += QStringLiteral(" image=%1").arg(bool(image->image));
        }
        lines << line;
    }
    for (const auto& track : project.tracks()) {
        lines << QStringLiteral("track %1 main=%2").arg(int(track->type)).arg(track->isMain);
        for (const auto& slice : track->slices) {
            // The type is printed as a number and start, duration and offset as stored, so a slice
            // that comes back as another kind or slightly shifted in time changes its line.
            QString line = QStringLiteral("  slice %1 %2+%3 offset=%4 uuid=%5 z=%6")
                               .arg(int(slice->type()))
                               .arg(slice->start())
                               .arg(slice->duration())
                               .arg(slice->offset())
                               .arg(slice->uuid())
                               .arg(slice->z());
            // A slice with no scene item has a null gsItem() and gets no geometry. The rotation is
            // rounded and then wrapped twice because % keeps the sign of a negative number: -45 %
            // 360 is -45, adding 360 gives 315, and the last % 360 leaves 315, while a full turn
            // of 360 ends as 0.
            if (const auto* item = slice->gsItem()) {
                line += QStringLiteral(" at %1,%2 %3x%4 rot=%5")
                            .arg(item->pos().x())
                            .arg(item->pos().y())
                            .arg(item->size().width())
                            .arg(item->size().height())
                            .arg((std::lround(item->rotation() * 180 / std::numbers::pi) % 360 + 360) % 360);
            }
            const auto* text = dynamic_cast<const EditTextSlice*>(slice.get());
            // Text slices are graphics slices too, so they have to be excluded here by name. Their
            // opacity is reported from textAlpha in the text branch further down.
            if (auto* graphics = dynamic_cast<const EditGraphicsSlice*>(slice.get()); graphics && !text) {
                const CropRect& crop = graphics->cropRect();
                line += QStringLiteral(" keep=%1 crop=%2,%3,%4,%5 alpha=%6 adj=%7,%8,%9,%10,%11,%12")
                            .arg(graphics->gsItem()->isKeepAspect())
                            .arg(crop.left).arg(crop.top).arg(crop.right).arg(crop.bottom)
                            .arg(graphics->translucent())
                            .arg(graphics->contrast()).arg(graphics->brightness()).arg(graphics->highlight())
                            .arg(graphics->hue()).arg(graphics->temperature()).arg(graphics->saturation());
            }
            if (auto* video = dynamic_cast<const EditVideoSlice*>(slice.get())) {
                // Passing path and name in one arg() call fills both markers in a single pass.
                // With two chained calls, a percent sign followed by a digit in the path could be
                // taken for the marker of the name.
                line += QStringLiteral(" video %1 %2 vol=%3 mute=%4 info=%5").arg(video->path(), video->name())
                            .arg(video->volume()).arg(video->mute()).arg(video->mediaInfo().has_value());
            } else if (auto* image = dynamic_cast<const EditImageSlice*>(slice.get())) {
                line += QStringLiteral(" image %1 picture=%2").arg(image->path()).arg(bool(image->image()));
            } else if (auto* sticker = dynamic_cast<const EditGifSlice*>(slice.get())) {
                // EditSvgSlice derives from EditGifSlice, so both kinds of sticker reach this
                // branch and the inner cast tells them apart. Testing for the GIF type alone would
                // label a Lottie sticker as a GIF.
                line += QStringLiteral(" %1 %2 %3x%4 loop=%5")
                            .arg(dynamic_cast<const EditSvgSlice*>(sticker) ? QStringLiteral("lottie") : QStringLiteral("gif"))
                            .arg(sticker->path()).arg(sticker->width())
                            .arg(sticker->height()).arg(sticker->animationDuration());
            } else if (auto* audio = dynamic_cast<const EditAudioSlice*>(slice.get())) {
                line += QStringLiteral(" sound %1 %2 vol=%3 mute=%4 info=%5").arg(audio->path(), audio->name())
                            .arg(audio->volume()).arg(audio->mute()).arg(audio->mediaInfo().has_value());
            } else if (text) {
                // The square brackets mark where the text begins and ends, so a lost or added
                // space or line break at either end is visible when the comparison fails.
                line += QStringLiteral(" text [%1] %2 %3 %4%5%6%7 %8 bg=%9/%10")
                            .arg(text->contextText, text->fontFamily)
                            .arg(text->fontSize)
                            .arg(text->bold).arg(text->italic).arg(text->underline).arg(text->strikeout)
                            .arg(colorToHexString(text->color))
                            .arg(colorToHexString(text->defaultBackgroundColor))
                            .arg(text->defaultBackgroundAlpha);
                line += QStringLiteral(" alpha=%1 border=%2/%3/%4 outline=%5/%6/%7/%8")
                            .arg(text->textAlpha)
                            .arg(text->enableBorder).arg(text->borderWidth).arg(colorToHexString(text->borderColor))
                            .arg(text->enableOutline).arg(text->outlineWidth).arg(text->outlineAlpha)
                            .arg(colorToHexString(text->outlineColor));
            }
            lines << line;
        }
    }
    for (const auto& transition : project.transitions) {
        // The two ends are named by uuid instead of by address, so lines taken before and after
        // reading can be compared. An end that is not set prints as a dash.
        lines << QStringLiteral("transition %1+%2 %3 %4 -> %5")
                     .arg(transition->start())
                     .arg(transition->duration())
                     .arg(transition->shader())
                     .arg(transition->leftSlice() ? transition->leftSlice()->uuid() : QStringLiteral("-"))
                     .arg(transition->rightSlice() ? transition->rightSlice()->uuid() : QStringLiteral("-"));
    }
    return lines;
}

// `expected` with the uuid of its subtitle template replaced by the one in `actual`: a template
// gets a new uuid on every read, everything else is written the same.
QString withTemplateUuidOf(QString expected, const QString& actual) {
    // The search finds the first material of type 8 and then goes backwards to the nearest uuid
    // tag before it. The 6 skips the tag itself, and 38 is the length of a uuid with its braces:
    // 36 characters plus 2. This relies on the text holding exactly one subtitle template, as
    // buildProject() creates.
    const auto uuidOf = [](const QString& text) {
        const qsizetype at = text.indexOf(QStringLiteral("<type>8</type><name>"));
        return text.mid(text.lastIndexOf(QStringLiteral("<uuid>"), at) + 6, 38);
    };
    // Every occurrence of the old uuid is replaced, not just the one in the template. Both uuids
    // are taken out before the replacement changes the text.
    return expected.replace(uuidOf(expected), uuidOf(actual));
}

// The fixture fills the project through the undo stack, as an editing session would, then lets
// each test write it, open it again and compare. open() loads into the same project and resource
// objects, so whatever a test needs from the earlier state must be captured before that call.
class RoundTripTest : public WorksTest {
protected:
    void add(const EditTrackPtr& target, const EditSlicePtr& slice) {
        // The tests count on the change being applied as soon as it is added: the slice is
        // expected on its track right afterwards.
        stack.add(std::make_shared<AddSliceChange>(project, target, slice));
    }
    EditMaterialDataPtr importMaterial(const QString& path) {
        auto records = waitTask(resource->addMaterial(QStringList{path}));
        // EXPECT is used because ASSERT compiles only in functions returning void. A failed import
        // is therefore reported here, and the null result lets the caller stop, without calling
        // front() on an empty list.
        EXPECT_EQ(records.size(), 1u) << path.toStdString();
        if (records.empty()) return nullptr;
        stack.add(records.front());
        return records.front()->material();
    }

    // A project using every kind of slice and material, with media under `folder` of the home.
    void buildProject(const QString& folder) {
        const MediaFiles& media = mediaFiles();
        const QString video = copyMedia(media.video, folder + QStringLiteral("/clips/clip.mp4"));
        // A second file of the same name from another folder.
        const QString otherVideo = copyMedia(media.video, folder + QStringLiteral("/other/clip.mp4"));
        // Appending leaves the start of the MP4 as it was, and the clip must still be readable
        // further down. The changed bytes stop the archive from treating the two files as one, so
        // the second has to be stored as clip1.mp4.
        QFile other(otherVideo);
        ASSERT_TRUE(other.open(QIODevice::Append));
        other.write("tail"); // different content, same name
        other.close();
        const QString wav = copyMedia(media.wav, folder + QStringLiteral("/tone.wav"));
        const QString png = copyMedia(media.png, folder + QStringLiteral("/picture.png"));
        const QString gif = copyMedia(media.gif, folder + QStringLiteral("/sticker.gif"));
        const QString lottie = copyMedia(media.lottie, folder + QStringLiteral("/anim.json"));

        project->resetScene(640, 360);
        auto videoMaterial = std::dynamic_pointer_cast<EditMediaData>(importMaterial(video));
        auto imageMaterial = std::dynamic_pointer_cast<EditImageData>(importMaterial(png));
        auto musicMaterial = std::dynamic_pointer_cast<EditMediaData>(importMaterial(wav));
        ASSERT_TRUE(videoMaterial && imageMaterial && musicMaterial);
        // The ampersand in the name has to be escaped in the XML and come back as a single
        // character.
        auto title = waitTask(resource->addSubtitle(QStringLiteral("Tom & Jerry"), QStringLiteral("Noto Sans"),
                                                    QColor(10, 20, 30), true, false, 24, true, false));
        stack.add(title);

        // The crop edges, size, position and adjustments all get different numbers, so two fields
        // swapped in writing or reading would not cancel out. The adjustments not set here, which
        // are hue, highlight, temperature and brightness, are set on the picture below, so the two
        // slices together cover all six.
        auto clip = EditVideoSlice::fromMaterial(*videoMaterial, 0);
        ASSERT_TRUE(clip);
        clip->setDuration(900);
        clip->setOffset(66);
        clip->setVolume(90);
        clip->setMute(true);
        clip->gsItem()->setPos(QPointF(-20, 30));
        clip->gsItem()->setSize(QSizeF(300, 200));
        clip->gsItem()->setRotation(radians(-45));
        clip->gsItem()->setKeepAspect(true);
        clip->setCropRect(CropRect{4, 6, 300, 220});
        clip->setTranslucent(180);
        clip->setContrast(10);
        clip->setSaturation(-20);
        clip->setName(QStringLiteral("my clip"));
        add(track(EditTrackType::video), clip);

        auto secondTrack = std::make_shared<EditTrack>(false, project->gsScene(), EditTrackType::video);
        stack.add(std::make_shared<AddTrackChange>(project, secondTrack));
        // This clip is read directly and its material is not added to the resource list. The slice
        // is then the one place that refers to the second clip.mp4, so an archive that gathered
        // files from the materials alone would miss it. The two stickers below are in the same
        // position.
        auto otherMaterial = waitTask(EditMaterialReader::read(otherVideo));
        ASSERT_TRUE(otherMaterial);
        auto otherClip = EditVideoSlice::fromMaterial(static_cast<EditMediaData&>(*otherMaterial), 1000);
        add(secondTrack, otherClip);

        auto picture = std::make_shared<EditImageSlice>(1000, imageMaterial->image, png, 0);
        picture->gsItem()->setPos(QPointF(100, -50));
        picture->gsItem()->setSize(QSizeF(128, 96));
        picture->setHue(5);
        picture->setHighlight(-3);
        picture->setTemperature(2);
        picture->setBrightness(7);
        add(track(EditTrackType::image), picture);
        auto sticker = EditGifSlice::create(1000, 0, 0, QStringLiteral("sticker"), gif, 1000, 0, 33);
        // Waiting for the file to open first means that the crop, position and size set below are
        // the final values, whatever opening the file does to them. The Lottie sticker and the
        // text slice follow the same order.
        waitTask(sticker->open());
        sticker->setCropRect(CropRect{0, 0, 64, 48});
        sticker->gsItem()->setPos(QPointF(0, 0));
        sticker->gsItem()->setSize(QSizeF(64, 48));
        add(track(EditTrackType::image), sticker);
        auto motion = EditSvgSlice::create(1000, 0, 0, QStringLiteral("anim"), lottie, 2000, 0, 66);
        waitTask(motion->open());
        motion->setCropRect(CropRect{8, 0, 56, 48});
        motion->gsItem()->setPos(QPointF(-100, 40));
        motion->gsItem()->setSize(QSizeF(96, 72));
        motion->gsItem()->setRotation(radians(30));
        motion->setTranslucent(99);
        add(track(EditTrackType::image), motion);
        // The picture is the left end and the sticker the right one. Both are already on the image
        // track when the transition is added, and reading has to link it to the same two slices
        // again.
        auto transition = EditTransitionSlice::create(600, 700, QStringLiteral("clip_banding"), QSizeF(640, 360),
                                                      picture, sticker);
        stack.add(std::make_shared<AddTransitionChange>(project, transition));

        auto music = EditMusicSlice::fromMaterial(*musicMaterial, 100);
        ASSERT_TRUE(music);
        music->setVolume(50);
        music->setOffset(33);
        add(track(EditTrackType::music), music);
        // The recording uses the same tone.wav as the music slice and the imported material. An
        // archive must still hold that file once.
        auto record = std::make_shared<EditRecordSlice>(500, wav, 2000);
        waitTask(record->loadFile());
        record->setMute(true);
        record->setName(QStringLiteral("take 1"));
        add(track(EditTrackType::audio), record);

        EditTextSliceOptions options;
        // The text mixes characters that need escaping, a line break and a control character that
        // XML 1.0 does not allow. A standard XML reader turns a raw CR LF into a lone LF, so the
        // test also shows that the pair comes back whole.
        options.contextText = QStringLiteral("Line one & <two>\r\nthird\u0001");
        options.defaultBackgroundAlpha = 40;
        options.defaultBackgroundColor = QColor(0, 0, 255);
        auto text = EditTextSlice::create(1200, QColor(255, 255, 0), QStringLiteral("DejaVu Sans"),
                                          QStringLiteral("Title"), 300, 28, true, false, true, false, options);
        waitTask(text->updateImage());
        text->gsItem()->setPos(QPointF(0, 120));
        text->gsItem()->setSize(QSizeF(500, 100));
        text->gsItem()->setRotation(radians(15));
        text->textAlpha = 200;
        text->enableBorder = true;
        text->borderWidth = 3;
        text->borderColor = QColor(255, 0, 0);
        text->enableOutline = true;
        text->outlineWidth = 2;
        text->outlineAlpha = 100;
        text->outlineColor = QColor(0, 255, 0);
        add(track(EditTrackType::text), text);
        EXPECT_CONSISTENT(project);
    }
};

TEST_F(RoundTripTest, EveryKeptFieldSurvivesAndASecondWriteIsTheSame) {
    buildProject(QStringLiteral("media"));
    const QString path = home.file(QStringLiteral("project.orv2"));
    waitTask(WorksWriter(project, resource).write(path));
    const QString first = QString::fromUtf8(readFile(path));
    // This has to be taken before open(), because afterwards the project and resource hold what
    // was read from the file.
    QStringList before = describe(*project, *resource);
    // The one character XML cannot hold is dropped from the text; the rest survives.
    before.replaceInStrings(QStringLiteral("third\u0001"), QStringLiteral("third"));

    const auto info = open(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, WorksType::local);
    EXPECT_EQ(info->path, path);
    EXPECT_EQ(info->missingFiles, QStringList());
    // Building the project put many changes on the stack. Opening must leave none of them, since
    // undoing one would act on slices that are no longer in the project.
    EXPECT_EQ(stack.undoCount(), 0u);
    EXPECT_CONSISTENT(project);
    // Joining the lines into one string lets the test framework print a line-by-line difference,
    // which points to the field that changed.
    EXPECT_EQ(describe(*project, *resource).join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());

    // Comparing the whole text also covers values that describe() leaves out. Natural sizes, for
    // instance, are written but not read, so they match only if they are worked out again from the
    // media.
    EXPECT_EQ(writeText().toStdString(), withTemplateUuidOf(first, writeText()).toStdString());
}

// A name the user gave a picture or a sticker comes back after reopening; one they did not
// give (the file name the picture was placed with, the sticker's own) writes nothing, so such a
// project's file stays as it was, and it reads back as the file name without extension.
TEST_F(RoundTripTest, NamesGivenToPicturesAndStickersSurviveAndNoOthersAreWritten) {
    buildProject(QStringLiteral("media"));
    // The track is looked up on every call and its slice list returned as a copy. Each open()
    // replaces the slices, so a list kept from before it would still show the old ones.
    const auto images = [this] { return project->imageTracks[0]->slices; };
    ASSERT_EQ(images().size(), 3u);
    EXPECT_EQ(images()[0]->name(), QStringLiteral("picture.png"));
    EXPECT_EQ(images()[1]->name(), QStringLiteral("sticker"));
    EXPECT_EQ(images()[2]->name(), QStringLiteral("anim"));
    // The lazy match stops at the first closing tag, which keeps the names of the video clip and
    // the recording, both written in other tracks, out of the result.
    const QRegularExpression imageTrack(QStringLiteral("<classify type=\"1\" row=\"-1\">.*?</classify>"));
    const auto namesInImageTrack = [&](const QString& text) {
        QStringList names;
        const QString track = imageTrack.match(text).captured(0);
        auto found = QRegularExpression(QStringLiteral("<name>([^<]*)</name>")).globalMatch(track);
        while (found.hasNext()) names << found.next().captured(1);
        return names;
    };
    EXPECT_EQ(namesInImageTrack(writeText()), QStringList());

    const QString path = home.file(QStringLiteral("project.orv2"));
    struct Case {
        const char* what;
        QStringList given;    // picture, GIF sticker, Lottie sticker
        QStringList written;  // the names the file holds, as written
        QStringList reopened; // the names after reading it back
    };
    // The cases run in sequence on the same project, each starting from what the previous one
    // reopened. In the last case the picture's name equals its file name without extension and is
    // not written, while "sticker.gif" differs from the sticker's own "sticker" and is.
    const Case cases[] = {
        {"none given", {"picture.png", "sticker", "anim"}, {}, {"picture", "sticker", "anim"}},
        {"all renamed", {"Beach & <sun>", "wink", "spin"}, {"Beach &amp; &lt;sun&gt;", "wink", "spin"},
         {"Beach & <sun>", "wink", "spin"}},
        {"the picture's stem, a sticker's file name", {"picture", "sticker.gif", "anim"}, {"sticker.gif"},
         {"picture", "sticker.gif", "anim"}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            // The slice is fetched again in each round because the open() of the previous round
            // replaced it.
            const EditSlicePtr slice = images()[std::size_t(i)];
            stack.add(std::make_shared<NameChange>(slice, slice->name(), c.given[i]));
        }
        waitTask(WorksWriter(project, resource).write(path));
        EXPECT_EQ(namesInImageTrack(QString::fromUtf8(readFile(path))), c.written) << c.what;
        const auto info = open(path);
        ASSERT_TRUE(info) << c.what;
        ASSERT_EQ(images().size(), 3u) << c.what;
        QStringList reopened;
        for (const auto& slice : images()) reopened << slice->name();
        EXPECT_EQ(reopened, c.reopened) << c.what;
        EXPECT_CONSISTENT(project);
    }

    // An archive keeps them too.
    QDir().mkpath(home.file(QStringLiteral("out/trip")));
    stack.add(std::make_shared<NameChange>(images()[0], images()[0]->name(), QStringLiteral("Beach")));
    waitTask(WorksWriter(project, resource).archive(home.file(QStringLiteral("out/trip/trip.orv2"))));
    ASSERT_TRUE(open(home.file(QStringLiteral("out/trip/trip.orv2"))));
    EXPECT_EQ(images()[0]->name(), QStringLiteral("Beach"));
    // This name was given in the last case above and not set again, so it has come through one
    // ordinary reopening and then the archive.
    EXPECT_EQ(images()[1]->name(), QStringLiteral("sticker.gif"));
}

TEST_F(RoundTripTest, StickersWhoseFilesAreGoneAreKeptListedAndWrittenBackUnchanged) {
    buildProject(QStringLiteral("media"));
    const QString path = home.file(QStringLiteral("project.orv2"));
    waitTask(WorksWriter(project, resource).write(path));
    const QString first = QString::fromUtf8(readFile(path));
    const QString gif = home.file(QStringLiteral("media/sticker.gif"));
    const QString lottie = home.file(QStringLiteral("media/anim.json"));
    ASSERT_TRUE(QFile::remove(gif));
    ASSERT_TRUE(QFile::remove(lottie));

    const auto info = open(path);
    ASSERT_TRUE(info);
    // The list is compared in order: the GIF stands before the Lottie sticker on the image track.
    // Each missing file is expected once, with its full path.
    EXPECT_EQ(info->missingFiles, (QStringList{gif, lottie}));
    EXPECT_CONSISTENT(project);
    ASSERT_EQ(project->imageTracks[0]->slices.size(), 3u);
    // The stickers must keep their places on the track and their own types without their files.
    // The GIF check would also accept a Lottie sticker, so the stricter check for EditSvgSlice on
    // the next slice is what shows that the kind survived.
    EXPECT_TRUE(std::dynamic_pointer_cast<EditGifSlice>(project->imageTracks[0]->slices[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<EditSvgSlice>(project->imageTracks[0]->slices[2]));
    ASSERT_EQ(project->transitions.size(), 1u);
    // This compares pointers: the transition must hold the very slice that sits on the track, not
    // a second object with the same uuid.
    EXPECT_EQ(project->transitions[0]->rightSlice(), project->imageTracks[0]->slices[1]);
    // A sticker without its file has no natural size: that value is written, never read.
    const QRegularExpression naturalSize(QStringLiteral("<originalSize>[^<]*</originalSize>"));
    EXPECT_EQ(withTemplateUuidOf(first, writeText()).remove(naturalSize).toStdString(),
              QString(writeText()).remove(naturalSize).toStdString());
}

TEST_F(RoundTripTest, ArchiveMovedElsewhereOpensWithEveryFileCopiedOnce) {
    buildProject(QStringLiteral("media"));
    QDir().mkpath(home.file(QStringLiteral("out/trip")));
    const QString archivePath = home.file(QStringLiteral("out/trip/trip.orv2"));
    std::vector<double> progress;
    WorksWriter writer(project, resource, [&](double p) { progress.push_back(p); });
    waitTask(writer.archive(archivePath));

    const QString text = QString::fromUtf8(readFile(archivePath));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<DorvEdit Version=\"1.0.0\" Archived=\"1\">")));
    EXPECT_TRUE(text.contains(QStringLiteral("<path>resource\\clip.mp4</path>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<path>resource\\clip1.mp4</path>")));
    // Six files are expected although the project refers to some of them several times. Sorting
    // makes the comparison independent of the order in which the folder is listed.
    QStringList copies = QDir(home.file(QStringLiteral("out/trip/resource"))).entryList(QDir::Files);
    copies.sort();
    EXPECT_EQ(copies, (QStringList{QStringLiteral("anim.json"), QStringLiteral("clip.mp4"), QStringLiteral("clip1.mp4"),
                                   QStringLiteral("picture.png"), QStringLiteral("sticker.gif"), QStringLiteral("tone.wav")}));
    // The name alone does not show which clip became clip1.mp4, so the bytes are compared with the
    // file from the second folder, which ends in the added tail.
    EXPECT_EQ(readFile(home.file(QStringLiteral("out/trip/resource/clip1.mp4"))),
              readFile(home.file(QStringLiteral("media/other/clip.mp4"))));
    // 0.3, then one step per copy, never above 0.99.
    ASSERT_EQ(progress.size(), 7u);
    // Seven reports are one for the start plus one for each of the six copies. Each copy adds 0.7
    // / 6, so the first gives about 0.417 and the sixth would reach 1.0, which is held at 0.99.
    EXPECT_DOUBLE_EQ(progress[0], 0.3);
    EXPECT_DOUBLE_EQ(progress[1], 0.3 + 0.7 / 6);
    EXPECT_DOUBLE_EQ(progress[6], 0.99);

    // Move the archive away from the media and open it there.
    ASSERT_TRUE(QDir().rename(home.file(QStringLiteral("out/trip")), home.file(QStringLiteral("moved"))));
    // With the source folder gone, a path that still pointed to the original media would be
    // reported as missing.
    ASSERT_TRUE(QDir(home.file(QStringLiteral("media"))).removeRecursively());
    const auto info = open(home.file(QStringLiteral("moved/trip.orv2")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, WorksType::archive);
    EXPECT_EQ(info->missingFiles, QStringList());
    EXPECT_CONSISTENT(project);
    const QString moved = home.file(QStringLiteral("moved/resource"));
    for (const auto& slice : project->allSlices()) {
        if (auto* video = dynamic_cast<EditVideoSlice*>(slice.get())) {
            // The media info shows that the file was really found and probed, and the path check
            // shows that the relative path was resolved against the new place of the archive.
            EXPECT_TRUE(video->mediaInfo().has_value());
            EXPECT_TRUE(video->path().startsWith(moved)) << video->path().toStdString();
        }
    }

    // Saving the opened archive again copies nothing new and keeps the relative paths.
    WorksWriter again(project, resource);
    waitTask(again.archive(home.file(QStringLiteral("moved/trip.orv2"))));
    // Every file already lies in the archive's own resource folder, so nothing is put on the copy
    // list and the folder keeps its six files.
    EXPECT_TRUE(again.archiveFiles.empty());
    EXPECT_EQ(QDir(moved).entryList(QDir::Files).size(), 6);
    EXPECT_TRUE(QString::fromUtf8(readFile(home.file(QStringLiteral("moved/trip.orv2"))))
                    .contains(QStringLiteral("<path>resource\\clip1.mp4</path>")));
}

TEST_F(RoundTripTest, ArchiveReusesAnEarlierCopyOnlyWhenItHoldsTheSameBytes) {
    const QString folder = home.file(QStringLiteral("arch"));
    QDir().mkpath(folder + QStringLiteral("/resource"));
    // The contents are plain words, not pictures. That is enough here, because the comparison
    // works on bytes and the image materials below are built with an empty decoded image instead
    // of being read.
    const QString a = writeHomeFile(QStringLiteral("src1/a.png"), QByteArray("first"));
    const QString b = writeHomeFile(QStringLiteral("src2/b.png"), QByteArray("second"));
    writeHomeFile(QStringLiteral("arch/resource/a.png"), QByteArray("first"));    // left by an earlier archive
    writeHomeFile(QStringLiteral("arch/resource/b.png"), QByteArray("unrelated")); // another file of that name
    WorksWriter writer(project, resource);
    const QString resourceFolder = folder + QStringLiteral("/resource");
    EXPECT_EQ(writer._copyArchiveFile(a, resourceFolder), QStringLiteral("resource\\a.png"));
    EXPECT_EQ(writer._copyArchiveFile(b, resourceFolder), QStringLiteral("resource\\b1.png"));
    EXPECT_EQ(writer._copyArchiveFile(b, resourceFolder), QStringLiteral("resource\\b1.png")); // once
    // A file below the resource folder keeps its place, subfolder included. This one is not
    // created by the test, so the answer comes from its path.
    EXPECT_EQ(writer._copyArchiveFile(resourceFolder + QStringLiteral("/sub/c.png"), resourceFolder),
              QStringLiteral("resource\\sub\\c.png"));
    const QString missing = home.file(QStringLiteral("gone/b.png"));
    // By now b.png belongs to the unrelated file and b1.png to the copy of the second source, so
    // the next free name is b2.png. A source that does not exist still gets a name for its path in
    // the file.
    EXPECT_EQ(writer._copyArchiveFile(missing, resourceFolder), QStringLiteral("resource\\b2.png"));
    // The three entries are the two sources and the missing one. Asking for b.png twice adds
    // nothing, and neither does the file already inside the folder.
    EXPECT_EQ(writer.archiveFiles.size(), 3u);

    // The copies: the same-content file stays as it is, the unrelated one is never overwritten.
    stack.add(std::make_shared<AddMaterialChange>(resource, std::make_shared<EditImageData>(a, DecodedImage())));
    stack.add(std::make_shared<AddMaterialChange>(resource, std::make_shared<EditImageData>(b, DecodedImage())));
    stack.add(std::make_shared<AddMaterialChange>(resource, std::make_shared<EditImageData>(missing, DecodedImage())));
    // A new writer starts with an empty copy list, so it chooses the names again and must arrive
    // at the same ones.
    WorksWriter archiver(project, resource);
    waitTask(archiver.archive(folder + QStringLiteral("/arch.orv2")));
    EXPECT_EQ(readFile(resourceFolder + QStringLiteral("/b.png")), QByteArray("unrelated"));
    EXPECT_EQ(readFile(resourceFolder + QStringLiteral("/b1.png")), QByteArray("second"));
    // The missing source had a name set aside for it, but there is nothing to copy. The archive
    // must still finish, and without leaving an empty file under that name.
    EXPECT_FALSE(QFileInfo::exists(resourceFolder + QStringLiteral("/b2.png")));
}

} // namespace
} // namespace tressel::test
