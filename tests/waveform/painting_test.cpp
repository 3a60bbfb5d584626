// The bars of a slice's waveform, the value of one bar, when a painter draws again, and the
// waveform layer of a slice view: drawn while switched on, absent while off, and repainting
// only its own slice on notices but never from its own paint.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_painter.h"
#include "tressel/ui/widget/track/edit_slice_painter.h"

namespace tressel::test {
namespace {

std::shared_ptr<WaveformData> ramp(std::size_t n, std::int64_t durationMs) {
    auto data = std::make_shared<WaveformData>();
    for (std::size_t i = 0; i < n; ++i) data->samples.push_back(double(i) / double(n));
    data->durationMs = durationMs;
    data->isComplete = true;
    return data;
}

std::shared_ptr<WaveformData> constant(std::size_t n, std::int64_t durationMs, double value) {
    auto data = ramp(n, durationMs);
    std::fill(data->samples.begin(), data->samples.end(), value);
    return data;
}

TEST(WaveformPainting, BarsByDensityScaleAndOffset) {
    const double h = 40;
    struct Case {
        const char* name;
        std::shared_ptr<WaveformData> data;
        std::int64_t offset, duration;
        double pps, width;
        std::size_t bars;
        double firstX, lastX;
        // The source value under bar i.
        std::function<double(int i)> value;
    };
    const auto tenSeconds = ramp(250, 10000);
    const Case cases[] = {
        {"100 px dense", tenSeconds, 0, 10000, 25.6, 100, 50, 0, 98,
         [&](int i) {
             // 78 ms a bar: the mean of the samples from the one under its start.
             const int i0 = i * 78 * 250 / 10000, i1 = (i + 1) * 78 * 250 / 10000;
             double sum = 0;
             for (int k = i0; k < i1; ++k) sum += tenSeconds->samples[std::size_t(k)];
             return i1 > i0 ? sum / (i1 - i0) : tenSeconds->samples[std::size_t(i0)];
         }},
        {"1440 px/s: odd bars only", tenSeconds, 0, 1000, 1440, 1440, 360, 2, 1438,
         [&](int i) { return tenSeconds->samples[std::size_t(i / 40)]; }},
        {"trimmed by 5 s", tenSeconds, 5000, 5000, 25.6, 128, 64, 0, 126,
         [&](int i) {
             const int i0 = (5000 + i * 78) * 250 / 10000, i1 = (5000 + (i + 1) * 78) * 250 / 10000;
             double sum = 0;
             for (int k = i0; k < i1; ++k) sum += tenSeconds->samples[std::size_t(k)];
             return sum / (i1 - i0);
         }},
        {"silence", constant(250, 10000, 0), 0, 10000, 25.6, 20, 10, 0, 18, [](int) { return 0.0; }},
        {"no whole value (c = 0)", constant(2, 10000, 0.5), 0, 100, 25.6, 20, 5, 2, 18, [](int) { return 0.5; }},
    };
    for (const Case& c : cases) {
        const WaveformPainter painter(c.data, c.offset, c.duration, c.pps, true);
        const WaveformBars out = painter._drawWaveformBars(QSizeF(c.width, h));
        EXPECT_FALSE(out.flatLine) << c.name;
        ASSERT_EQ(out.bars.size(), c.bars) << c.name;
        EXPECT_DOUBLE_EQ(out.bars.front().left(), c.firstX) << c.name;
        EXPECT_DOUBLE_EQ(out.bars.back().left(), c.lastX) << c.name;
        for (const QRectF& bar : out.bars) {
            const int i = int(bar.left() / 2);
            EXPECT_DOUBLE_EQ(bar.width(), 1.6) << c.name;
            EXPECT_NEAR(bar.height(), std::max(c.value(i) * h * 0.8, 0.4), 1e-9) << c.name << " bar " << i;
            EXPECT_NEAR(bar.center().y(), h / 2, 1e-9) << c.name;
        }
    }
}

TEST(WaveformPainting, FlatLineWithoutDataToDraw) {
    struct Case {
        const char* name;
        std::shared_ptr<WaveformData> data;
        std::int64_t duration;
    };
    const Case cases[] = {{"one value", ramp(1, 40), 1000},
                          {"no values", std::make_shared<WaveformData>(), 1000},
                          {"durationMs 0", ramp(250, 0), 1000},
                          {"slice of no length", ramp(250, 10000), 0},
                          {"no data at all", nullptr, 1000}};
    for (const Case& c : cases) {
        const WaveformBars out = WaveformPainter(c.data, 0, c.duration, 25.6, false)._drawWaveformBars(QSizeF(100, 40));
        ASSERT_TRUE(out.flatLine) << c.name;
        EXPECT_EQ(*out.flatLine, QRectF(0, 20, 100, 0.4)) << c.name;
        EXPECT_TRUE(out.bars.empty()) << c.name;
    }
}

TEST(WaveformPainting, AverageOfABar) {
    const WaveformData data{{0.1, -0.3, 0.5, 0.7}, 44100, 160, 1, true};
    struct Case {
        std::int64_t start, end;
        double expected;
    };
    const Case cases[] = {
        {0, 40, 0.1},             // one sample
        {0, 80, 0.2},             // |0.1| and |-0.3|
        {40, 50, -0.3},           // no further sample: the one under the start as it is
        {40, 160, (0.3 + 0.5) / 2}, // the end is clamped to the last index
        {1000, 2000, 0.7},        // past the end: the last sample
        {-40, -40, 0.1},          // before the start, no further sample: the first
        {-80, -40, 0.0},          // before the start: no sample inside the list
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(WaveformExtractionSingleton::average(c.start, c.end, data), c.expected)
            << c.start << ".." << c.end;
}

TEST(WaveformPainting, OnlyACompletePainterWithChangedInputsRepaints) {
    const auto data = ramp(250, 10000);
    const WaveformPainter old(data, 0, 5000, 25.6, true);
    auto nearlySame = std::make_shared<WaveformData>(*data);
    nearlySame->samples[3] += 0.00005;
    auto changed = std::make_shared<WaveformData>(*data);
    changed->samples[3] += 0.01;
    struct Case {
        const char* name;
        WaveformPainter next;
        bool repaints;
    };
    const Case cases[] = {
        {"same inputs", WaveformPainter(nearlySame, 0, 5000, 25.6, true), false},
        {"incomplete", WaveformPainter(changed, 100, 300, 25.6, false), false},
        {"offset", WaveformPainter(data, 40, 5000, 25.6, true), true},
        {"duration", WaveformPainter(data, 0, 5040, 25.6, true), true},
        {"data", WaveformPainter(changed, 0, 5000, 25.6, true), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.next.shouldRepaint(old), c.repaints) << c.name;
}

class SliceWaveformTest : public ::testing::Test {
protected:
    void SetUp() override {
        extraction.waveformCache.clear();
        record.path = "/m/tone.mp3";
        record.mediaInfo = MediaInfo(1, 10'000'000, 0, 0, 1, 0);
        record.rect = QRectF(10, 5, 200, 40);
        record.color = QColor(0xBC, 0xB3, 0xFC);
        record.duration = 10000;
        record.paintType = PaintType::audio;
        record.name = "";
    }
    void TearDown() override { extraction.waveformCache.clear(); }

    // The columns of the slice whose middle pixel is lighter than its body.
    int barColumns(const EditSlicePainter& painter) const {
        QImage image(220, 50, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        painter.paint(p);
        p.end();
        int columns = 0;
        for (int x = 10; x < 210; ++x)
            if (qRed(image.pixel(x, 25)) > 0xBC + 10) ++columns;
        return columns;
    }

    WaveformExtractionSingleton& extraction = WaveformExtractionSingleton::instance();
    TrackViewportModel viewport;
    SlicePaintData record;
    std::vector<QRectF> repaints;
};

TEST_F(SliceWaveformTest, CompleteDataDrawsBarsOnlyWhileSwitchedOn) {
    extraction.waveformCache.insert(*record.path, constant(250, 10000, 0.5));
    for (bool on : {true, false}) {
        viewport.setShowWaveform(on);
        const EditSlicePainter painter(record, 20, nullptr, &viewport);
        EXPECT_EQ(painter.waveformVisible(), on);
        // 200 px of dense data: a bar in every other column, 1.6 px each.
        if (on) EXPECT_GE(barColumns(painter), 90);
        else EXPECT_EQ(barColumns(painter), 0);
    }
    // A video slice draws the layer too; a missing file none.
    viewport.setShowWaveform(true);
    record.paintType = PaintType::video;
    // The thumbnail comes from the dropped material's picture; no host is asked.
    VideoThumbnailManager::imageCache.insert(*record.path, QImage());
    EXPECT_GE(barColumns(EditSlicePainter(record, 20, nullptr, &viewport)), 90);
    record.isExists = false;
    EXPECT_EQ(barColumns(EditSlicePainter(record, 20, nullptr, &viewport)), 0);
    VideoThumbnailManager::imageCache.clear();
}

TEST_F(SliceWaveformTest, NoticesRepaintTheSliceButItsOwnPaintAsksForNothing) {
    auto placeholder = constant(250, 10000, 0.0);
    placeholder->isComplete = false;
    extraction.waveformCache.insert(*record.path, placeholder);
    viewport.setShowWaveform(true);
    EditSlicePainter painter(record, 20, [&](QRectF area) { repaints.push_back(area); }, &viewport);
    EXPECT_EQ(painter.stateManager().state(), WaveformState::finished);
    EXPECT_EQ(painter.stateManager().audioPath(), *record.path);
    EXPECT_TRUE(repaints.empty()) << "registering at creation needs no repaint of its own";
    barColumns(painter); // silence so far: 0.4-px bars
    EXPECT_TRUE(repaints.empty()) << "registering again while painting asks for no paint";
    // Values arrive in the placeholder and the extraction tells the managers.
    std::fill(placeholder->samples.begin(), placeholder->samples.end(), 0.5);
    const_cast<WaveformStateManager&>(painter.stateManager())._onExtractNews(*record.path);
    ASSERT_EQ(repaints.size(), 1u);
    EXPECT_EQ(repaints[0], record.rect);
    EXPECT_GE(barColumns(painter), 90);
    // Switched off: the layer is empty.
    viewport.setShowWaveform(false);
    viewport.notifyListeners();
    EXPECT_FALSE(painter.waveformVisible());
    EXPECT_EQ(barColumns(painter), 0);
}

} // namespace
} // namespace tressel::test
