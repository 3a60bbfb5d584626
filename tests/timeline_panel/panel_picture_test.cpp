// The whole panel over a crowded project, compared pixel for pixel with the picture kept in
// tests/timeline_panel/pictures/: slices of every kind and of every width from a sliver to a
// long clip (elided names, narrow slices without text, thumbnails cut at their box, waveforms
// under the names), missing files, transitions between two slices and at a single end, a
// hovered and a selected slice, slices cut at both sides of the view, the playhead. The painter
// is tuned for speed; any change to what it draws fails here. The view is also kept as drawn
// through small exposed rectangles one at a time, as hovers and thumbnail arrivals repaint it
// (with waveforms, a thumbnail's fractional right edge lands on whole pixels a little
// differently there; without, the slices come from their kept images, as whole paints draw them).
//
// TRESSEL_WRITE_PICTURES=1 writes the kept picture anew (after a deliberate change of looks);
// a mismatch writes what was drawn beside the build's test files for a look.
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <QTest>

#include "panel_support.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"
#include "tressel/ui/widget/track/timeline_widget.h"
#include "tressel/ui/widget/track/track_widget.h"
#include "tressel/ui/widget/track/video_thumbnail_manager.h"

namespace tressel::test {
namespace {

const QString kPictures = QStringLiteral(TRESSEL_SOURCE_DIR "/tests/timeline_panel/pictures/");

// Values that rise and fall, so the bars differ from column to column.
std::shared_ptr<WaveformData> wave(std::int64_t durationMs) {
    auto data = std::make_shared<WaveformData>();
    data->durationMs = durationMs;
    data->samples.resize(std::size_t(durationMs * 25 / 1000));
    for (std::size_t i = 0; i < data->samples.size(); ++i) data->samples[i] = double((i * 37) % 100) / 100.0;
    data->isComplete = true;
    return data;
}

// A picture with structure in both directions, so a changed scaling or cut shows.
QImage pattern(int width, int height, int hue) {
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor::fromHsv((hue + x / 4) % 360, 60 + (y * 190) / height, 230 - (x * 100) / width));
    return image;
}

int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++count;
    return count;
}

// How many pixels of `drawn` differ from the kept picture `name`; a mismatch leaves what was
// drawn in the working folder.
int differingFromKept(const QImage& drawn, const QString& name) {
    const QImage shot = drawn.convertToFormat(QImage::Format_RGB32);
    const QString kept = kPictures + name;
    if (qEnvironmentVariableIntValue("TRESSEL_WRITE_PICTURES") == 1) {
        QDir().mkpath(kPictures);
        if (!shot.save(kept)) return -1;
    }
    const int changed = differing(shot, QImage(kept).convertToFormat(QImage::Format_RGB32));
    if (changed != 0) {
        const QString at = QDir::current().absoluteFilePath(QStringLiteral("drawn_") + name);
        shot.save(at);
        std::fprintf(stderr, "%s differs from %s in %d pixels\n", qPrintable(at), qPrintable(kept), changed);
    }
    return changed;
}

class PanelPicture : public PanelTest {
protected:
    void TearDown() override {
        VideoThumbnailManager::imageCache.clear();
        WaveformExtractionSingleton::instance().waveformCache.clear();
        PanelTest::TearDown();
    }

    // Slices of every kind over every row, many of them, widths from 2 px to about 300 px.
    void buildScene() {
        const QStringList clips{QStringLiteral("/media/wide.mp4"), QStringLiteral("/media/tall.mp4")};
        VideoThumbnailManager::imageCache.insert(clips[0], pattern(320, 180, 0));
        VideoThumbnailManager::imageCache.insert(clips[1], pattern(120, 160, 200));
        auto& waveforms = WaveformExtractionSingleton::instance().waveformCache;
        for (const QString& path : clips) waveforms.insert(path, wave(60'000));
        waveforms.insert(QStringLiteral("/media/song.mp3"), wave(60'000));
        waveforms.insert(QStringLiteral("/home/voice.wav"), wave(60'000));
        const EditTrackPtr secondVideo = addTrack(EditTrackType::video);
        const EditTrackPtr secondImage = addTrack(EditTrackType::image);

        // Lengths in ms at 25.6 px a second: 2, 5, 9, 13, 26, 51, 102, 154 and 307 px.
        const std::vector<std::int64_t> lengths{80, 200, 350, 500, 1000, 2000, 4000, 6000, 12000};
        const QStringList names{QStringLiteral("a"), QStringLiteral("Interview, second take"),
                                QStringLiteral("Sunset over the harbour with the long pier"), QStringLiteral("剪辑"),
                                QStringLiteral("x")};
        std::int64_t at = -1500; // the first slices lie partly left of the view
        EditSlicePtr previous;
        for (int i = 0; i < 22; ++i) {
            const std::int64_t length = lengths[std::size_t(i) % lengths.size()];
            const EditTrackPtr track = i % 2 ? secondVideo : project->videoTracks.front();
            auto clip = std::make_shared<EditVideoSlice>(
                length, i % 7 == 5 ? std::nullopt : std::optional(MediaInfo(0, 60'000'000, i % 3 ? 1920 : 480, 1080, 0, 0)),
                clips[i % 2], std::max<std::int64_t>(0, at));
            clip->setName(names[i % names.size()]);
            put(track, clip);
            if (i % 2 == 0 && previous && i % 4 == 0) transition(clip->start() - 150, 300, previous, clip);
            if (i % 2 == 0) previous = clip;
            at += length / 2 + 90;
        }
        transition(previous->start() + previous->duration() - 400, 400, previous, nullptr);

        std::int64_t imageAt = 0, stickerAt = 0;
        for (int i = 0; i < 16; ++i) {
            const std::int64_t length = lengths[std::size_t(i * 5) % lengths.size()];
            auto picture = imageSlice(imageAt, length, i % 2 ? 200 : 640, i % 2 ? 400 : 360);
            picture->setName(names[std::size_t(i + 1) % names.size()]);
            put(project->imageTracks.front(), picture);
            if (i == 3) transition(imageAt, 500, nullptr, picture);
            imageAt += length + 40;
            put(secondImage, EditGifSlice::create(length, 64, 64, names[i % names.size()],
                                                  QStringLiteral("/stickers/s.gif"), stickerAt, 0));
            stickerAt += length + 120;
        }
        std::int64_t soundAt = 0, voiceAt = 0, textAt = 0;
        for (int i = 0; i < 14; ++i) {
            const std::int64_t length = lengths[std::size_t(i * 2 + 1) % lengths.size()];
            music(soundAt, length, i % 5 != 2)->setName(names[i % names.size()]);
            soundAt += length + 60;
            auto voice = recording(voiceAt, length, i % 4 == 1);
            if (i % 3 == 0) voice->setMediaInfo(MediaInfo(0, 60'000'000, 0, 0, 0, 0));
            voice->setName(names[std::size_t(i + 2) % names.size()]);
            voiceAt += length + 200;
            text(textAt, length, names[std::size_t(i + 3) % names.size()]);
            textAt += length;
        }
        project->updateDuration();
        project->textTracks.front()->slices[2]->setHovered(true);
        project->musicTracks.front()->slices[4]->setSelected(true);
        project->videoTracks.front()->slices[3]->setSelected(true);
        project->setPreviewPts(9300);
    }

    TrackViewportModel viewport;
};

TEST_F(PanelPicture, ACrowdedPanelDrawsExactlyTheKeptPicture) {
    buildScene();
    viewport.setShowWaveform(true);
    TrackWidget panel(project, viewport);
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.resize(1200, 340);
    panel.show();
    QImage drawn(panel.size(), QImage::Format_ARGB32_Premultiplied);
    // Once to let the layout and the scroll ranges settle, as a shown panel's first frames do.
    panel.render(&drawn);
    QCoreApplication::processEvents();
    viewport.setOffsetX(40); // the first slices are cut at the left side
    TimelineWidget* view = panel.timeline();
    // With waveforms, and without: then the video and audio slices show only their own content.
    for (const bool waveforms : {true, false}) {
        SCOPED_TRACE(waveforms ? "waveforms" : "no waveforms");
        viewport.setShowWaveform(waveforms);
        viewport.notifyListeners(); // as the settings dialog's switch does
        QCoreApplication::processEvents();
        const QString suffix = waveforms ? QString() : QStringLiteral("_no_waveforms");
        // Twice: the slices changed are drawn straight, then from the images they keep.
        for (int paint = 0; paint < 2; ++paint) {
            drawn.fill(Qt::black);
            panel.render(&drawn);
            EXPECT_EQ(differingFromKept(drawn, QStringLiteral("crowded_panel%1.png").arg(suffix)), 0) << "paint " << paint;
        }
        if (!waveforms) {
            const auto& painters = view->layers().painters();
            EXPECT_TRUE(std::any_of(painters.begin(), painters.end(), [](const EditSlicePainter* p) {
                return p->paintData().paintType == PaintType::video && p->paintedFromSprite();
            })) << "the video slices were meant to be drawn from their kept pictures";
        }

        // The view drawn in strips of 37 x 23 px, each asked for on its own.
        QImage strips(view->size(), QImage::Format_ARGB32_Premultiplied);
        strips.fill(Qt::black);
        for (int y = 0; y < view->height(); y += 23)
            for (int x = 0; x < view->width(); x += 37) {
                const QRect area(x, y, 37, 23);
                view->render(&strips, area.topLeft(), QRegion(area));
            }
        EXPECT_EQ(differingFromKept(strips, QStringLiteral("crowded_view_in_strips%1.png").arg(suffix)), 0);
    }
}

} // namespace
} // namespace tressel::test
