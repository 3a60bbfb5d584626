// One real run: an mp3 made with ffmpeg is imported, its WAV copy made by the ffmpeg program,
// the material dropped on the timeline, its values extracted on a worker and its bars drawn in
// an offscreen grab; and the main view's start clears old copies.
#include <QDateTime>
#include <QFile>
#include <QTest>

#include "shell_support.h"
#include "support/ffmpeg_run.h"
#include "support/run_task.h"
#include "support/temp_home.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/undo/material_changes.h"
#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"
#include "tressel/ui/widget/track/audio_waveforms/wav_reader.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"
#include "tressel/ui/widget/track/timeline_units.h"
#include "tressel/ui/widget/track/timeline_widget.h"

namespace tressel::test {
namespace {

constexpr int kWait = 60000;

class WaveformRun : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        WaveformExtractionSingleton::instance().waveformCache.clear();
    }
    void TearDown() override {
        auto& extraction = WaveformExtractionSingleton::instance();
        extraction.pendingSources.clear();
        EXPECT_TRUE(QTest::qWaitFor([&] { return extraction.inWorkPaths.isEmpty(); }, kWait));
        EXPECT_TRUE(QTest::qWaitFor([] { return !ExtractWavSingleton::instance().isProcessing(); }, kWait));
        extraction.waveformCache.clear();
        ShellTest::TearDown();
    }

    // The columns of `area` whose middle pixel is the music body (#BCB3FC) under a half-white
    // bar; the orange frame and the yellow handles of a selected slice have little blue.
    static int barColumns(const QImage& image, const QRect& area) {
        int columns = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, area.center().y());
            if (qRed(p) > 0xBC + 10 && qGreen(p) > 0xB3 + 10 && qBlue(p) > 0xF0) ++columns;
        }
        return columns;
    }
};

TEST_F(WaveformRun, AnImportedMp3ShowsItsWaveformOnTheTimeline) {
    const QString mp3 = home.file("tone.mp3");
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=10", "-c:a", "libmp3lame",
                           "-b:a", "192k", mp3}));
    ExtractWavSingleton& converter = ExtractWavSingleton::instance();
    const QString wav = ExtractWavSingleton::wavFolder() + '/' + ExtractWavSingleton::generateUniqueSequenceFromPath(mp3) + ".wav";
    auto importing = resource->addMaterial({mp3});
    const auto records = runTask(std::move(importing));
    ASSERT_EQ(records.size(), 1u);
    stack.addGroup(ChangeList(records.begin(), records.end()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !converter.isProcessing(); }, kWait));
    ASSERT_TRUE(QFile::exists(wav));
    EXPECT_FALSE(QFile::exists(wav.chopped(4) + ".part.wav"));
    WavReader reader(wav);
    ASSERT_NO_THROW(reader.open());
    EXPECT_EQ(reader.sampleRate, 44100);
    EXPECT_EQ(reader.channels, 1);
    EXPECT_EQ(reader.format, WavFormat::int16);
    reader.close();

    viewport->setShowWaveform(true);
    TimelineWidget timeline(project, viewport.get(), {});
    timeline.resize(600, 300);
    const auto material = records[0]->material();
    EditTrackPtr musicTrack = project->getTypeTracks(EditTrackType::music).at(0);
    double rowCentre = 0;
    for (const TimelineRow& row : timelineRows(*project, 0))
        if (row.track == musicTrack) rowCentre = row.centre();
    // The dragged picture's top sits 17 px above the row the slice lands on.
    timeline.state()._onMoveMaterial(material, QPointF(0, rowCentre - 17));
    timeline.state()._onDragMaterial(material, QPointF(0, rowCentre - 17));
    ASSERT_EQ(musicTrack->slices.size(), 1u);
    timeline.grab(); // the layout hands the sources to the extraction

    auto& extraction = WaveformExtractionSingleton::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto data = extraction.find(mp3);
        return data && data->isComplete;
    }, kWait));
    const auto data = extraction.find(mp3);
    EXPECT_NEAR(double(data->samples.size()), 250, 1);
    const auto nearHalf = std::count_if(data->samples.begin(), data->samples.end(),
                                        [](double v) { return std::abs(v - 0.5) < 0.05; });
    EXPECT_GE(nearHalf, 245) << data->toString().toStdString();
    EXPECT_EQ(data->sampleRate, 44100);
    EXPECT_EQ(data->channels, 1);

    const EditSlicePainter* painter = timeline.layers().painterOf(musicTrack->slices[0].get());
    ASSERT_TRUE(painter);
    // Inside the slice's body, right of its name and clear of its anti-aliased edges.
    const QRect area = painter->paintData().rect.toAlignedRect().adjusted(80, 0, -2, 0);
    ASSERT_GT(area.width(), 120);
    const QImage shown = timeline.grab().toImage();
    EXPECT_GT(barColumns(shown, area), area.width() / 3);

    viewport->setShowWaveform(false);
    viewport->notifyListeners();
    const QImage hidden = timeline.grab().toImage();
    EXPECT_EQ(barColumns(hidden, area), 0);
}

TEST_F(WaveformRun, TheMainViewsStartDeletesOldCopies) {
    const QString folder = ExtractWavSingleton::wavFolder();
    const QString old = folder + "/old.wav", fresh = folder + "/fresh.wav";
    for (const QString& path : {old, fresh}) ASSERT_TRUE(writeFile(path, "RIFF"));
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-11), QFileDevice::FileModificationTime));
    file.close();
    startApp();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(old); }, kWait));
    EXPECT_TRUE(QFile::exists(fresh));
}

} // namespace
} // namespace tressel::test
