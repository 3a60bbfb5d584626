// The WAV reader on files written here (good, damaged and unusual headers), the amplitude of
// one window, and the worker's values and batches.
#include <atomic>
#include <gtest/gtest.h>

#include "support/temp_home.h"
#include "tressel/ui/widget/track/audio_waveforms/wav_reader.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_worker.h"
#include "wav_fixture.h"

namespace tressel::test {
namespace {

// Lays out one RIFF chunk for WavSpec::extraChunk, which wavBytes copies in as it stands. The size
// field holds the body's own length and leaves out the pad byte: "abc" becomes 4 + 4 + 3 + 1 = 12
// bytes with a size of 3.
QByteArray chunk(const char* id, const QByteArray& body) {
    QByteArray out(id, 4);
    appendLe(out, quint32(body.size()), 4);
    out.append(body);
    if (body.size() % 2) out.append('\0');
    return out;
}

// What the worker sent, read off its port.
struct WorkerOutput {
    std::vector<std::size_t> batchSizes;
    std::vector<double> values;
    // Text of the closing message: "done" or an error. It stays null if the worker sent none.
    QString last;
};

// Calls the worker function directly instead of through startWaveformWorker, so its messages wait
// in the port and can be drained without blocking once it returns.
WorkerOutput runWorker(const QString& path) {
    ReadWavParam param{path, WaveformPort::create()};
    int nudges = 0;
    waveformWorker(param, [&] { ++nudges; });
    WorkerOutput out;
    while (auto message = param.port->tryTake()) {
        if (message->kind == WaveformMessage::Kind::values) {
            out.batchSizes.push_back(message->values.size());
            out.values.insert(out.values.end(), message->values.begin(), message->values.end());
        } else {
            out.last = message->text;
        }
    }
    // The extra one is for the closing message: batches of 12000 and 3000 values make three
    // nudges. EXPECT is used because an ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(nudges, int(out.batchSizes.size()) + 1) << "every post is followed by a nudge";
    return out;
}

TEST(WavReader, HeadersAndChunksAsReadOrRefused) {
    TempHome home;
    const QByteArray second = constantPcm(100, 1000);
    // A header without samples is 12 + 24 + 8 = 44 bytes; cutting it to 40 removes the data size
    // field.
    QByteArray shortFile = wavBytes({}, {}).left(40);
    QByteArray notRiff = wavBytes({}, second);
    notRiff.replace(0, 4, "RIFX");
    QByteArray notWave = wavBytes({}, second);
    notWave.replace(8, 4, "AVI ");
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* error; // null: opens
        qint64 dataOffset;
        qint64 dataSize;
        WavFormat format;
    };
    // The plain offset 44 is 12 bytes of RIFF header, 24 of "fmt " and 8 of data header; 200 is
    // 100 samples of two bytes. With the padded "junk" chunk the data starts at 36 + 12 + 8 = 56.
    // Without a data chunk the reader still opens, with offset 44 and size 0. The offsets, sizes
    // and formats of the refused rows are fillers that are not compared.
    const Case cases[] = {
        {"plain", wavBytes({}, second), nullptr, 44, 200, WavFormat::int16},
        {"no RIFF", notRiff, WavReader::kNotWav, 0, 0, WavFormat::unknown},
        {"no WAVE", notWave, WavReader::kNotWav, 0, 0, WavFormat::unknown},
        {"under 44 bytes", shortFile, WavReader::kNotWav, 0, 0, WavFormat::unknown},
        {"no data chunk", wavBytes(WavSpec().withChunk(chunk("LIST", "12345678")).withoutData(), {}), nullptr, 44, 0,
         WavFormat::int16},
        {"odd chunk before data", wavBytes(WavSpec().withChunk(chunk("junk", "abc")), second), nullptr, 36 + 12 + 8, 200,
         WavFormat::int16},
        {"data size past the end", wavBytes(WavSpec().withDeclaredSize(0xFFFFFFFFu), second), nullptr, 44, 200,
         WavFormat::int16},
        {"float32", wavBytes(WavSpec().withFormat(3, 32), second), nullptr, 44, 200, WavFormat::float32},
        {"8-bit", wavBytes(WavSpec().withFormat(1, 8), second), nullptr, 44, 200, WavFormat::unknown},
        {"channels 0", wavBytes(WavSpec().withChannels(0), second), "WAV file without channels", 0, 0, WavFormat::unknown},
        {"rate 8", wavBytes(WavSpec().withRate(8), second), "WAV sample rate below 25 Hz: 8", 0, 0, WavFormat::unknown},
        {"window beyond the bound", wavBytes(WavSpec().withRate(100'000'000), second), "WAV rate and channels out of range",
         0, 0, WavFormat::unknown},
    };
    for (const Case& c : cases) {
        const QString path = home.file(QString::fromLatin1(c.name) + ".wav");
        ASSERT_TRUE(writeFile(path, c.bytes));
        WavReader reader(path);
        if (c.error) {
            // A plain try block, because the message is compared as well as the type; reaching the
            // line after open() is itself a failure.
            try {
                reader.open();
                ADD_FAILURE() << c.name << " opened";
            } catch (const WavError& e) {
                EXPECT_STREQ(e.what(), c.error) << c.name;
            }
            continue;
        }
        ASSERT_NO_THROW(reader.open()) << c.name;
        EXPECT_EQ(reader.dataOffset, c.dataOffset) << c.name;
        EXPECT_EQ(reader.dataSize, c.dataSize) << c.name;
        EXPECT_EQ(reader.format, c.format) << c.name;
        if (c.format == WavFormat::int16 && c.dataSize > 0) {
            // The samples come from the data chunk itself, wherever it starts.
            EXPECT_EQ(reader.readSamples(2, 0), constantPcm(2, 1000)) << c.name;
            // Both arguments count samples, first how many and then from where: 10 of the 100
            // remain after 90, which is 20 bytes.
            EXPECT_EQ(reader.readSamples(50, 90).size(), 20) << c.name << ": cut at the end of the data";
            EXPECT_TRUE(reader.readSamples(1, 100).isEmpty()) << c.name;
        } else {
            // A format other than int16, or an empty data chunk, yields no bytes rather than an
            // error.
            EXPECT_TRUE(reader.readSamples(2, 0).isEmpty()) << c.name;
        }
    }
}

TEST(WavReader, WorkerValuesOfUnusualFiles) {
    TempHome home;
    // A float32 file reads as silence that is still a whole waveform; no data gives no values.
    const WorkerOutput floats = runWorker(writeWav(home.file("f.wav"), WavSpec().withFormat(3, 32).withRate(1000),
                                                   constantPcm(4000, 20000)));
    // The 8000 data bytes count as 4000 two-byte samples, and a window at 1000 Hz is 1000 / 25 =
    // 40 frames, hence 100 values.
    EXPECT_EQ(floats.values, std::vector<double>(100, 0.0));
    EXPECT_EQ(floats.last, "done");
    const WorkerOutput empty = runWorker(
        writeWav(home.file("e.wav"), WavSpec().withChunk(chunk("LIST", "12345678")).withoutData(), {}));
    EXPECT_TRUE(empty.values.empty());
    EXPECT_EQ(empty.last, "done");
    // An unfinished header's huge size: only what is there.
    const WorkerOutput open = runWorker(writeWav(home.file("o.wav"), WavSpec().withRate(1000).withDeclaredSize(0xFFFFFFFFu),
                                                 constantPcm(400, 16384)));
    // 400 frames in windows of 40 give 10 values, each 16384 / 32768.
    EXPECT_EQ(open.values, std::vector<double>(10, 0.5));
}

// Channels are averaged within a frame first, then the largest magnitude is divided by 32768. The
// stereo row has means 0, 16383.5 and 8192, so 16383.5 wins although one sample is 32767. Bytes
// too few for a single frame give -1 / 32768, not 0.
TEST(WavReader, AmplitudeIsThePeakOfPerFrameMeans) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int channels;
        double expected;
    };
    QByteArray oddTail = pcm({16384});
    oddTail.append('\x7f');
    const Case cases[] = {
        {"-32768", pcm({-32768}), 1, 1.0},
        {"mono peak", pcm({100, -8192, 4096}), 1, 0.25},
        {"stereo means", pcm({16000, -16000, 32767, 0, 8192, 8192}), 2, 16383.5 / 32768},
        {"odd byte ignored", oddTail, 1, 0.5},
        {"no whole frame", pcm({1000}), 2, -1.0 / 32768},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(getAvgAmplitude(c.bytes, c.channels), c.expected) << c.name;
}

// A window is rate / 25 frames, 1764 at 44100 Hz: 441000 frames fill 250 windows and 100 more open
// a 251st. Ten minutes at 1000 Hz make 15000 values, split after 12000. Stereo is counted in
// frames, so its 88200 samples still give 25.
TEST(WavReader, WorkerSendsOneValuePerWindowInBatchesThenDone) {
    TempHome home;
    struct Case {
        const char* name;
        WavSpec spec;
        std::int64_t frames;
        std::vector<std::size_t> batches;
    };
    const Case cases[] = {
        {"441000 frames", {}, 441000, {250}},
        {"441100 frames", {}, 441100, {251}},
        {"10 minutes", WavSpec().withRate(1000), 600000, {12000, 3000}},
        {"stereo", WavSpec().withChannels(2), 44100, {25}},
    };
    for (const Case& c : cases) {
        const QString path = writeWav(home.file(QString::fromLatin1(c.name) + ".wav"), c.spec,
                                      constantPcm(c.frames * c.spec.channels, -16384));
        const WorkerOutput out = runWorker(path);
        EXPECT_EQ(out.batchSizes, c.batches) << c.name;
        EXPECT_EQ(out.last, "done") << c.name;
        ASSERT_FALSE(out.values.empty()) << c.name;
        EXPECT_DOUBLE_EQ(out.values.front(), 0.5) << c.name;
        // The last window of 441100 frames holds 100 frames; it is measured all the same.
        EXPECT_DOUBLE_EQ(out.values.back(), 0.5) << c.name;
    }
}

TEST(WavReader, AWorkerThatCannotReadEndsWithItsError) {
    TempHome home;
    const QString path = home.file("bad.wav");
    writeFile(path, "not a wav file at all, but long enough for a header....");
    auto port = WaveformPort::create();
    // Atomic because the callback runs on the worker's thread.
    std::atomic<int> nudges = 0;
    WorkerThread worker = startWaveformWorker({path, port}, [&] { ++nudges; });
    const auto message = port->take(std::chrono::seconds(30));
    // The nudge follows the post, so the message can arrive before the count rises; joining first
    // makes the count final.
    worker.join();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->kind, WaveformMessage::Kind::ended);
    EXPECT_EQ(message->text, WavReader::kNotWav);
    EXPECT_EQ(nudges, 1);
}

} // namespace
} // namespace tressel::test
