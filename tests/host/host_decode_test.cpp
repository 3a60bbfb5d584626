// The host's probe, thumbnails and decoders against files made by the ffmpeg program.
#include <QCoro/QCoroTask>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <map>
#include <random>
#include <thread>
#include <gtest/gtest.h>

#include "media_fixtures.h"
#include "support/run_task.h"

extern "C" {
#include <libavutil/display.h>
}
#include "platform/dorv_host/audio_sample_reader.h"
#include "platform/dorv_host/host_services.h"
#include "tressel/embeded_plugin/audio_decoder.h"
#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/embeded_plugin/lottie_decoder.h"
#include "tressel/embeded_plugin/video_decoder.h"

using namespace tressel;
using namespace tressel::test;
using dorv::HostServices;

namespace {

// Waits for the answer and hands it over. A call that failed throws its exception out of
// waitForFinished(), so a test using this directly ends with that error instead of a made-up
// value.
template <typename T>
T get(QFuture<T> future) {
    future.waitForFinished();
    return future.result();
}

// Gives a test its own host, so seek counts and the idle state of the workers are not mixed with
// those of other tests. The helpers wait for each answer, which makes their calls run one after
// another; tests about overlapping reads call the host directly.
struct Host {
    std::shared_ptr<HostServices> host = std::make_shared<HostServices>();

    // A file that cannot be probed marks the test as failed but does not stop it; the caller goes
    // on with a default answer.
    dorv::MediaInfoAnswer probe(const QString& path) {
        auto info = get(host->parseMediaInfo(path));
        EXPECT_TRUE(info.has_value()) << path.toStdString();
        return info.value_or(dorv::MediaInfoAnswer{});
    }
    // A decoder is made from the handle of a probe, so the probe has to come first. Each use
    // probes again, and two decoders of the same file do not share a position.
    int64_t videoDecoder(const QString& path) { return get(host->createVideoDecoder(probe(path).handle)); }
    int64_t audioDecoder(const QString& path) { return get(host->createAudioDecoder(probe(path).handle)); }
    std::optional<dorv::FrameAnswer> frame(int64_t decoder, int64_t ms, int format = 2) {
        return get(host->readVideoFrame({decoder, ms, format}));
    }
    // A null answer turns into empty bytes, which a size check then catches. Sound is 16-bit
    // stereo at 44100 Hz, so 100 ms are 4410 x 4 = 17640 bytes.
    QByteArray samples(int64_t decoder, int64_t pts, int64_t duration) {
        return get(host->readAudioSamples({decoder, pts, duration})).value_or(QByteArray());
    }
};

// Frame N of the index clip has luma 16 + 3 N.
int frameIndex(const dorv::FrameAnswer& frame) {
    // Reads the middle of the luma plane, away from the edges. Adding 1 before dividing by 3 lets
    // the coded value be off by one either way: frame 20 has luma 76, and 75, 76 and 77 all give
    // 20.
    const auto& y = frame.planes[0];
    const int luma = static_cast<uint8_t>(y.data[y.stride * (y.height / 2) + y.width / 2]);
    return (luma - 16 + 1) / 3;
}

// The frame the editor expects for t: frames sit at k x 33.33 ms and belong to the whole
// millisecond they fall in.
int expectedIndex(int64_t ms) {
    // The division cuts to whole milliseconds, so 33 ms already belongs to frame 1 and 66 ms to
    // frame 2, while 30 ms is still frame 0. Stopping at 59 makes times past the end, such as 5000
    // ms, expect the last of the 60 frames.
    int k = 0;
    while (k < 59 && (k + 1) * 1000 / 30 <= ms) ++k; // floor((k + 1) x 33.33) <= ms
    return k;
}

// The clockwise turn the file asks for, read the way the ffmpeg program reads it.
int clockwiseRotation(const QString& path) {
    // Returns -1 when the file cannot be opened, a value no real turn has, so a comparison with
    // the probe fails instead of matching an unrotated file by chance.
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.toUtf8().constData(), nullptr, nullptr) < 0) return -1;
    avformat_find_stream_info(input, nullptr);
    int degrees = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        size_t size = 0;
        const uint8_t* m = av_stream_get_side_data(input->streams[i], AV_PKT_DATA_DISPLAYMATRIX, &size);
        // libavutil gives the angle counterclockwise and possibly negative, so the sign is turned
        // and the result brought into 0 to 359: 90 becomes -90 and then 270. Streams without a
        // matrix leave the value alone.
        if (m) degrees = (int(std::lround(-av_display_rotation_get(reinterpret_cast<const int32_t*>(m)))) % 360 + 360) % 360;
    }
    avformat_close_input(&input);
    return degrees;
}

// Takes the bytes as R, G, B, A, so it fits only RGBA frames; a BGRA one would come out with red
// and blue exchanged. Rows are found by the stride, not by width x 4, and x and y are not checked
// against the frame.
QRgb pixel(const dorv::FrameAnswer& frame, int x, int y) {
    const auto& p = frame.planes[0];
    const auto* px = reinterpret_cast<const uint8_t*>(p.data.constData()) + y * p.stride + x * 4;
    return qRgba(px[0], px[1], px[2], px[3]);
}

} // namespace

TEST(HostProbe, ReportsSizeDurationFormatAndRotation) {
    Host h;
    const auto clip = h.probe(clipMp4());
    EXPECT_GT(clip.handle, 0);
    EXPECT_EQ(clip.width, 320);
    EXPECT_EQ(clip.height, 240);
    // Durations from the probe are in microseconds: 1e6 is one second, with a tenth of a second
    // allowed for this clip and a hundredth for the WAV file below.
    EXPECT_NEAR(double(clip.duration), 1e6, 1e5);
    EXPECT_EQ(clip.rotate, 0);
    EXPECT_EQ(clip.pixelFormat, dorv::kPixelRgba) << "untagged SD video is converted to RGBA";

    const auto tagged = h.probe(indexClip());
    EXPECT_EQ(tagged.pixelFormat, dorv::kPixelI420);

    const auto rotated = h.probe(rotatedMp4());
    // Compared with what the file itself says, and then limited to a quarter turn, so that a
    // fixture that lost its matrix cannot pass with 0 on both sides. The sides stay 320 x 240: the
    // host reports the stored size, and the client does the swap.
    EXPECT_EQ(rotated.rotate, clockwiseRotation(rotatedMp4()));
    EXPECT_TRUE(rotated.rotate == 90 || rotated.rotate == 270) << rotated.rotate;
    EXPECT_EQ(rotated.width, 320);
    EXPECT_EQ(rotated.height, 240);

    const auto png = h.probe(greenPng());
    EXPECT_EQ(png.width, 64);
    EXPECT_EQ(png.height, 48);
    EXPECT_EQ(png.pixelFormat, dorv::kPixelRgba);

    const auto gif = h.probe(smallGif());
    EXPECT_EQ(gif.width, 80);
    EXPECT_GT(gif.duration, 300000);

    // A file with sound only is a valid probe result. Width 0 is how a caller can tell that it has
    // no picture.
    const auto wav = h.probe(toneWav());
    EXPECT_EQ(wav.width, 0);
    EXPECT_NEAR(double(wav.duration), 1e6, 1e4);
}

// The same file the host reports as 320 x 240 must come out as 240 x 320 at the client, which
// shows that the swap happens once and not on both sides.
TEST(HostProbe, ClientSwapsTheSidesOfARotatedClip) {
    auto info = runTask(EmbededPlugin::parseMediaInfo(rotatedMp4()));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->width(), 240);
    EXPECT_EQ(info->height(), 320);
    EXPECT_EQ(info->rotate, clockwiseRotation(rotatedMp4()));
}

// A file that opens but holds nothing usable is answered with null, while one that does not exist
// is an error. Callers can thus tell a bad file from a wrong path.
TEST(HostProbe, DamagedAndForeignFilesFailCleanly) {
    Host h;
    QFile::remove(fixturePath("noise.mp4"));
    QFile noise(fixturePath("noise.mp4"));
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    QByteArray bytes(200000, '\0');
    // The fixed seed writes the same noise in each run, so a failure can be repeated.
    QRandomGenerator gen(42);
    for (auto& b : bytes) b = char(gen.bounded(256));
    noise.write(bytes);
    noise.close();
    EXPECT_FALSE(get(h.host->parseMediaInfo(noise.fileName())).has_value());

    // Cut in half: the index (at the end) is gone.
    QFile whole(clipMp4());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray all = whole.readAll();
    QFile cut(fixturePath("cut.mp4"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(all.left(all.size() / 2));
    cut.close();
    EXPECT_FALSE(get(h.host->parseMediaInfo(cut.fileName())).has_value());

    auto missing = h.host->parseMediaInfo(fixturePath("no-such-file.mp4"));
    EXPECT_THROW(missing.waitForFinished(), dorv::HostError);
    EXPECT_THROW(runTask(EmbededPlugin::parseMediaInfo(fixturePath("no-such-file.mp4"))), dorv::HostError);
}

TEST(HostProbe, TruncatedFileWithIndexInFrontDecodesWhatIsThere) {
    Host h;
    // Moving the index to the front lets the cut file still be opened: only sound and picture data
    // from the last third are lost, unlike the file cut in half above, whose index was at its end.
    const QString front = ffmpegFixture("front.mp4", {"-i", clipMp4(), "-c", "copy", "-movflags", "+faststart"});
    QFile whole(front);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray all = whole.readAll();
    QFile cut(fixturePath("front-cut.mp4"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(all.left(all.size() * 2 / 3));
    cut.close();
    const auto info = h.probe(cut.fileName());
    const int64_t video = get(h.host->createVideoDecoder(info.handle));
    EXPECT_TRUE(h.frame(video, 0).has_value());
    EXPECT_NO_THROW(h.frame(video, 990)); // past what survived: the last frame there is, or none
    EXPECT_TRUE(h.frame(video, 100).has_value()) << "going back after the damaged end still works";
    const int64_t audio = get(h.host->createAudioDecoder(info.handle));
    // The span lies near the end of a file that has lost its last third, and the answer must still
    // have the full 100 ms, 17640 bytes. A shorter block would shift all sound that follows it.
    EXPECT_EQ(h.samples(audio, 900, 100).size(), 17640);
}

TEST(HostVideoDecoder, GivesTheLastFrameNotAfterTheRequestedTime) {
    Host h;
    const int64_t decoder = h.videoDecoder(indexClip());
    // Out of order, back and forth, and past the end.
    for (int64_t ms : {0, 33, 34, 66, 67, 500, 1999, 100, 1000, 1033, 30, 5000, 1966}) {
        auto frame = h.frame(decoder, ms);
        ASSERT_TRUE(frame.has_value()) << ms;
        EXPECT_EQ(frame->pixelFormat, dorv::kPixelI420);
        EXPECT_EQ(frameIndex(*frame), expectedIndex(ms)) << "at " << ms << " ms";
    }
}

TEST(HostVideoDecoder, ForwardReadsDecodeOnAndGoingBackSeeks) {
    Host h;
    const int64_t decoder = h.videoDecoder(indexClip());
    // Steps of 33 ms are a little shorter than a frame, so some requests repeat a picture: 66 and
    // 99 ms both belong to frame 2, as frame 3 starts at 100. Neither the repeat nor the step
    // after it may cause a seek.
    for (int64_t ms = 0; ms <= 1966; ms += 33) {
        auto frame = h.frame(decoder, ms);
        ASSERT_TRUE(frame.has_value());
        ASSERT_EQ(frameIndex(*frame), expectedIndex(ms)) << ms;
    }
    EXPECT_EQ(h.host->videoDecoderSeekCount(decoder), 0) << "playing forward must not seek";
    // Small forward steps inside one group of pictures neither.
    const int64_t scrub = h.videoDecoder(indexClip());
    for (int64_t ms : {0, 100, 166, 233, 400}) ASSERT_TRUE(h.frame(scrub, ms).has_value());
    EXPECT_EQ(h.host->videoDecoderSeekCount(scrub), 0);
    // Going from 400 back to 200 ms needs frame 6, which the decoder has already passed, so
    // exactly one seek is due. The picture is checked too, since a seek lands at an earlier key
    // frame and must decode on from there.
    ASSERT_EQ(frameIndex(*h.frame(scrub, 200)), 6);
    EXPECT_EQ(h.host->videoDecoderSeekCount(scrub), 1);
}

TEST(HostVideoDecoder, PlanesAndRgbaCarryTheColoursOfTheFile) {
    Host h;
    const int64_t decoder = h.videoDecoder(colourClip());
    auto red = h.frame(decoder, 100);
    ASSERT_TRUE(red.has_value());
    ASSERT_EQ(red->pixelFormat, dorv::kPixelRgba);
    // The pixel data has to fill every row of the plane, or the pixel helper would read beyond the
    // buffer.
    ASSERT_EQ(red->planes[0].data.size(), red->planes[0].stride * red->height);
    const QRgb r = pixel(*red, 160, 120);
    // The limits leave room for lossy coding and colour conversion, yet are tight enough that
    // exchanged red and blue channels, or a wrong alpha, would fail.
    EXPECT_GT(qRed(r), 220);
    EXPECT_LT(qGreen(r), 40);
    EXPECT_LT(qBlue(r), 40);
    EXPECT_EQ(qAlpha(r), 255);
    // At 800 ms the clip shows blue. Together with the red at 100 ms this shows that the colours
    // belong to the requested time and are not left over from the first frame.
    const QRgb b = pixel(*h.frame(decoder, 800), 160, 120);
    EXPECT_LT(qRed(b), 40);
    EXPECT_GT(qBlue(b), 220);

    // Format 1 forces RGBA even for a BT.709 source.
    const int64_t tagged = h.videoDecoder(indexClip());
    auto rgba = h.frame(tagged, 0, 1);
    ASSERT_TRUE(rgba.has_value());
    EXPECT_EQ(rgba->pixelFormat, dorv::kPixelRgba);
    EXPECT_EQ(rgba->planeCount, 1);
    auto planes = h.frame(tagged, 0, 2);
    EXPECT_EQ(planes->planeCount, 3);
    // In I420 the two colour planes have half the width and half the height of the luma plane, so
    // code that uploads them must use each plane's own size.
    EXPECT_EQ(planes->planes[1].width, 32);
    EXPECT_EQ(planes->planes[1].height, 32);

    const int64_t png = h.videoDecoder(greenPng());
    const QRgb g = pixel(*h.frame(png, 0), 10, 10);
    EXPECT_GT(qGreen(g), 240);
    EXPECT_LT(qRed(g), 20);
}

TEST(HostVideoDecoder, ClientFrameHoldsTheTextureSlots) {
    auto info = runTask(EmbededPlugin::parseMediaInfo(indexClip()));
    ASSERT_TRUE(info.has_value());
    auto decoder = runTask(VideoDecoder::create(*info));
    ASSERT_TRUE(decoder->valid());
    // Asks for the format the way a caller does: RGBA when the probe said 1, planes otherwise. For
    // this clip that is 2, so three slots are filled and the fourth stays empty.
    auto frame = runTask(decoder->readPixel(500, info->pixelFormat == 1 ? 1 : 2));
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->pixelFormat, 2);
    EXPECT_TRUE(frame->textures[0] && frame->textures[1] && frame->textures[2]);
    EXPECT_FALSE(frame->textures[3]);
    frame->destroy();
    // Destroying the frame empties its slots, so a texture that was given back cannot be reached
    // through the frame any more.
    EXPECT_FALSE(frame->textures[0]);
    runTask(decoder->destroy());
    EXPECT_FALSE(decoder->valid());
}

TEST(HostAudioDecoder, GivesExactlyTheRequestedLengthAlsoPastTheEnd) {
    Host h;
    const int64_t decoder = h.audioDecoder(toneWav());
    struct Case {
        int64_t pts, duration;
        qsizetype bytes;
    };
    // At 4 bytes per stereo frame, 20 ms are 882 frames or 3528 bytes, and 33 ms are 1455.3
    // frames, cut to 1455. The spans from 950 and 5000 ms reach or lie past the end of the one
    // second file and must still have full length.
    for (const Case& c : {Case{0, 100, 17640}, Case{950, 100, 17640}, Case{5000, 100, 17640}, Case{0, 20, 3528},
                          Case{300, 33, 1455 * 4}}) {
        EXPECT_EQ(h.samples(decoder, c.pts, c.duration).size(), c.bytes) << c.pts << "+" << c.duration;
    }
    // Past the end the bytes are silence, before it the tone.
    const QByteArray tail = h.samples(decoder, 950, 100);
    const auto* s = reinterpret_cast<const int16_t*>(tail.constData());
    int loudInside = 0, loudOutside = 0;
    for (int i = 0; i < 4410; ++i) {
        // Looks at the left channel only. A tone passes through zero, so quiet samples inside it
        // are normal and are skipped; that is why the check below asks for more than 1000 loud
        // ones and not for all 2205.
        if (std::abs(s[2 * i]) <= 1000) continue;
        // The block starts at 950 ms and the tone ends at 1000 ms, which is 50 ms or 2205 frames
        // in. Fifty frames, about 1 ms, are left out on both sides so that the exact place of the
        // end does not matter.
        if (i < 2205 - 50) ++loudInside;
        else if (i > 2205 + 50) ++loudOutside;
    }
    EXPECT_GT(loudInside, 1000);
    EXPECT_EQ(loudOutside, 0);
    const QByteArray far = h.samples(decoder, 5000, 100);
    EXPECT_EQ(far.count('\0'), far.size());

    // An AAC track gives the same layout.
    const int64_t aac = h.audioDecoder(clipMp4());
    EXPECT_EQ(h.samples(aac, 0, 100).size(), 17640);
    // Compressed sound comes in packets whose ends need not meet the requested span, so the last
    // 10 ms of the track plus 90 ms of filling must still add up to 17640 bytes.
    EXPECT_EQ(h.samples(aac, 990, 100).size(), 17640);
}

TEST(HostAudioDecoder, SequentialBlocksMatchOneReadWithoutSeeking) {
    Host h;
    const int64_t blocks = h.audioDecoder(toneWav());
    QByteArray joined;
    // Five blocks of 20 ms cover 200 to 300 ms and must equal one read of 100 ms byte for byte. A
    // sample lost or doubled at a block's edge would break the comparison, and be heard as clicks
    // in playback.
    for (int64_t pts = 200; pts < 300; pts += 20) joined += h.samples(blocks, pts, 20);
    const int64_t whole = h.audioDecoder(toneWav());
    EXPECT_EQ(joined, h.samples(whole, 200, 100));
    EXPECT_EQ(h.host->audioDecoderSeekCount(blocks), 0);
    // Going back seeks and gives the same sound again.
    EXPECT_EQ(h.samples(blocks, 200, 100), joined);
    EXPECT_EQ(h.host->audioDecoderSeekCount(blocks), 1);
}

TEST(HostThumbnail, FitsTheBoxInTheColoursOfTheFile) {
    Host h;
    auto thumb = get(h.host->readThumbnail(colourClip()));
    ASSERT_TRUE(thumb.has_value());
    EXPECT_EQ(thumb->width, 240);
    EXPECT_EQ(thumb->height, 180);
    // Rows may be padded, so the length is compared with the stride and may be larger than needed.
    // This is the same rule by which the client refuses a thumbnail that is too short.
    EXPECT_GE(thumb->pixel.size(), qsizetype(thumb->stride) * thumb->height);
    auto image = runTask(EmbededPlugin::readThumbnail(colourClip()));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(240, 180));
    const QColor c = image->pixelColor(120, 90);
    EXPECT_GT(c.red(), 220);
    EXPECT_LT(c.blue(), 40);
    // A small picture keeps its own 64 x 48 instead of being scaled up to the size the clip's
    // thumbnail has.
    auto png = runTask(EmbededPlugin::readThumbnail(greenPng()));
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->size(), QSize(64, 48)) << "never enlarged";
    EXPECT_FALSE(get(h.host->readThumbnail(toneWav())).has_value()) << "sound has no picture";
}

TEST(HostLottie, ReportsSizeDurationAndRendersUpToTheLastFrame) {
    // 200 x 100, 60 frames at 30 fps; a red solid fading in over the animation.
    const QByteArray json = R"({"v":"5.5.2","fr":30,"ip":0,"op":60,"w":200,"h":100,"nm":"fade","ddd":0,"assets":[],
      "layers":[{"ddd":0,"ind":1,"ty":4,"nm":"box","sr":1,"ao":0,"ip":0,"op":60,"st":0,"bm":0,
        "ks":{"o":{"a":1,"k":[{"t":0,"s":[0],"e":[100],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},{"t":59,"s":[100]}]},
              "r":{"a":0,"k":0},"p":{"a":0,"k":[100,50,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},
        "shapes":[{"ty":"rc","nm":"r","d":1,"s":{"a":0,"k":[200,100]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},
                  {"ty":"fl","nm":"f","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100},"r":1}]}]})";
    const QString path = fixturePath("fade.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
    file.close();

    auto decoder = runTask(LottieDecoder::create(path));
    ASSERT_TRUE(decoder->valid());
    EXPECT_EQ(runTask(decoder->size()), QSizeF(200, 100));
    // 60 frames at 30 per second last 2 seconds, given in milliseconds here, unlike the
    // microseconds of a media probe.
    EXPECT_EQ(runTask(decoder->duration()), 2000);

    Host h;
    const int64_t lottie = get(h.host->createLottieDecoder(path));
    // Gives the alpha in the middle of the picture for a position from 0 to 1. The fourth byte is
    // alpha in BGRA, and the box covers the whole 200 x 100 canvas, so this one pixel follows the
    // fade.
    auto alphaAt = [&](double pos) {
        auto frame = get(h.host->readLottieFrame({lottie, pos}));
        EXPECT_TRUE(frame.has_value());
        if (!frame) return -1;
        EXPECT_EQ(frame->pixelFormat, dorv::kPixelBgra);
        const auto* px = reinterpret_cast<const uint8_t*>(frame->planes[0].data.constData()) +
                         50 * frame->planes[0].stride + 100 * 4;
        return int(px[3]);
    };
    EXPECT_LT(alphaAt(0.0), 10);
    // Position 0.999 times 60 frames is 59.94, which belongs to frame 59, where the fade is
    // complete. Position 1.0 would be frame 60, one past the last, and without the clamp would
    // give no picture or a wrong one.
    EXPECT_GT(alphaAt(0.999), 245) << "the last position shows the last frame";
    EXPECT_GT(alphaAt(1.0), 245) << "the end of the loop clamps to the last frame";
    auto frame = runTask(decoder->readPixel(0.5));
    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(frame->textures[0].has_value());
    EXPECT_FALSE(frame->textures[1].has_value());

}

TEST(HostLottie, AFileThatIsMissingOrNoAnimationHasNoDecoder) {
    const QString broken = fixturePath("broken.json");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"v\":\"5.5.2\",\"layers\":");
    file.close();
    Host h;
    // Three ways to fail, a file that is no JSON, JSON cut off in the middle and a missing file,
    // end alike in handle 0. Nothing is thrown for the missing file, unlike a media probe.
    for (const QString& path : {clipMp4(), broken, fixturePath("none.json")}) {
        EXPECT_EQ(get(h.host->createLottieDecoder(path)), 0) << path.toStdString();
        auto decoder = runTask(LottieDecoder::create(path));
        // The client still hands out an object, so callers test valid() and not the pointer. Size
        // and duration of such a decoder are zero.
        ASSERT_TRUE(decoder);
        EXPECT_FALSE(decoder->valid()) << path.toStdString();
        EXPECT_EQ(runTask(decoder->size()), QSizeF(0, 0));
        EXPECT_EQ(runTask(decoder->duration()), 0);
    }
}

TEST(HostPictureBound, FilesDeclaringPicturesBeyondTheBoundGetNoDecoderAndNoProbe) {
    // Sizes as a file may declare them: overflowing an int once multiplied, tens of gigabytes,
    // a little more than a gigabyte, one pixel over the bound, and the bound itself.
    struct LottieCase {
        int64_t side;
        bool accepted;
    };
    // With 4 bytes a pixel, 20000 squared is 1.6 GB and 8192 squared is 256 MiB. The pair 8193 and
    // 8192 fixes the bound exactly, so changing it, or writing < for <=, fails here.
    const LottieCase lotties[] = {{600000000, false}, {100000, false}, {20000, false}, {8193, false}, {8192, true}};
    Host h;
    for (const LottieCase& c : lotties) {
        SCOPED_TRACE(c.side);
        const QString path = fixturePath(QStringLiteral("side-%1.json").arg(c.side));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The one argument replaces both places marked %1, so width and height are equal. The
        // layer itself is only 16 x 16: it is the declared canvas that must be refused, not what
        // is drawn on it.
        file.write(QStringLiteral(R"({"v":"5.5.2","fr":30,"ip":0,"op":10,"w":%1,"h":%1,"nm":"big","ddd":0,"assets":[],)"
                                  R"("layers":[{"ddd":0,"ind":1,"ty":1,"nm":"s","sr":1,"ks":{"o":{"a":0,"k":100},)"
                                  R"("r":{"a":0,"k":0},"p":{"a":0,"k":[0,0,0]},"a":{"a":0,"k":[0,0,0]},)"
                                  R"("s":{"a":0,"k":[100,100,100]}},"ao":0,"sw":16,"sh":16,"sc":"#ff0000",)"
                                  R"("ip":0,"op":10,"st":0,"bm":0}]})")
                       .arg(c.side)
                       .toUtf8());
        file.close();
        const int64_t handle = get(h.host->createLottieDecoder(path));
        EXPECT_EQ(handle != 0, c.accepted);
        if (handle != 0) {
            const auto size = h.host->readLottieSize(handle);
            ASSERT_TRUE(size.has_value());
            EXPECT_EQ(size->width, c.side);
            EXPECT_EQ(size->height, c.side);
            // An accepted decoder is released at once, before the client makes its own for the
            // same file, so that two of the largest size are not kept by this test together.
            h.host->destroyLottieDecoder(handle);
        }
        auto decoder = runTask(LottieDecoder::create(path));
        EXPECT_EQ(decoder->valid(), c.accepted);
        EXPECT_EQ(runTask(decoder->size()), c.accepted ? QSizeF(double(c.side), double(c.side)) : QSizeF(0, 0));
    }

    struct VideoCase {
        const char* size;
        bool accepted;
    };
    // Each side is bounded on its own: 8194 x 16 has few pixels in total but is refused, once as
    // the width and once as the height. A check of the area alone would let both through.
    for (const VideoCase& c : {VideoCase{"8194x16", false}, VideoCase{"16x8194", false}, VideoCase{"8192x16", true}}) {
        SCOPED_TRACE(c.size);
        const QString path = ffmpegFixture(QStringLiteral("frame-%1.mkv").arg(QString::fromUtf8(c.size)),
                                           {"-f", "lavfi", "-i", QStringLiteral("color=c=red:size=%1:rate=5:duration=0.4").arg(QString::fromUtf8(c.size)),
                                            "-c:v", "ffv1"});
        // Refusal is a null answer and not an exception, and the thumbnail, which opens the file
        // by its own path, must apply the same bound as the probe.
        EXPECT_EQ(get(h.host->parseMediaInfo(path)).has_value(), c.accepted);
        EXPECT_EQ(get(h.host->readThumbnail(path)).has_value(), c.accepted);
    }
}

TEST(HostVideoDecoder, PicturesAfterAJumpAreThoseOfPlainDecoding) {
    // Real pictures with B-frames: leaving out unreferenced pictures on the way to a target must
    // not change the target, whether the packets carry length fields (mp4) or start codes (ts),
    // and also when the target itself is a picture nothing refers to (without the B-frame
    // pyramid three of every four pictures are such B-frames), even one shown long before the
    // requested time: the variable-rate clip pauses for 0.9 s after its B-frame at 1.1 s.
    Host h;
    const QStringList encode{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=3", "-c:v", "libx264",
                             "-g", "45", "-bf", "3", "-pix_fmt", "yuv420p"};
    const QStringList flat = encode + QStringList{"-x264-params", "b-pyramid=none:b-adapt=0:scenecut=0"};
    // Leaves out frames 34 to 59 and keeps the times of the rest, so frame 33 at 1100 ms is
    // followed by frame 60 at 2000 ms. Without the variable rate mode the gap would be filled with
    // repeated pictures.
    const QStringList pause = flat + QStringList{"-vf", "select='not(between(n,34,59))'", "-fps_mode", "vfr"};
    const std::vector<std::pair<QString, QStringList>> clips{{"bframes.mp4", encode},
                                                             {"bframes.ts", encode},
                                                             {"nonref-bframes.mp4", flat},
                                                             {"pause-bframes.mp4", pause}};
    for (const auto& [name, args] : clips) {
        SCOPED_TRACE(name.toStdString());
        const QString clip = ffmpegFixture(name, args);
        const int64_t plain = h.videoDecoder(clip);
        std::map<int64_t, QByteArray> sequential;
        std::map<int64_t, int64_t> shown; // request time -> frame time plain decoding gives
        // One pass forward through all 90 frame times records the reference: the picture bytes by
        // frame time, and for each request the frame it got. In the clip with the pause, the
        // requests from 1133 to 1966 ms share the frame at 1100.
        for (int k = 0; k < 90; ++k) {
            const int64_t ms = int64_t(k) * 1000 / 30;
            auto f = h.frame(plain, ms);
            ASSERT_TRUE(f.has_value());
            sequential[f->ptsMs] = f->planes[0].data;
            shown[ms] = f->ptsMs;
        }
        const int64_t jumping = h.videoDecoder(clip);
        // Four of these steps go back (to 1400, 700, 1499 and 33 ms), and each needs a seek. That
        // alone meets the count of more than 3 asked for below.
        for (int64_t ms : {2900, 1400, 2000, 700, 2966, 1499, 33, 1600}) {
            auto f = h.frame(jumping, ms);
            ASSERT_TRUE(f.has_value()) << ms;
            // Has to come before the lookup: operator[] on a map adds an empty entry for an
            // unknown time, and the failure would then look like wrong pixels instead of a wrong
            // frame time.
            ASSERT_TRUE(sequential.count(f->ptsMs)) << ms;
            EXPECT_EQ(f->planes[0].data, sequential[f->ptsMs]) << "at " << ms << " ms";
            EXPECT_LE(f->ptsMs, ms);
        }
        EXPECT_GT(h.host->videoDecoderSeekCount(jumping), 3);

        // Every picture in a shuffled order, asked for at its own time or just before the next
        // one: the jump gives that very picture, not an earlier one that was decoded on the way.
        std::vector<int64_t> times;
        for (const auto& [ms, pts] : shown) times.push_back(ms);
        // A fixed seed keeps the order the same in each run with the same standard library, so a
        // failing jump can be found again.
        std::shuffle(times.begin(), times.end(), std::mt19937(45));
        for (size_t i = 0; i < times.size(); ++i) {
            // Frame times are at least 33 ms apart after cutting to whole milliseconds, so adding
            // 32 stays before the next one: 33 becomes 65, and frame 2 starts at 66. Every second
            // request thus comes at the very end of its picture's time.
            const int64_t ms = times[i] + (i % 2 ? 32 : 0);
            auto f = h.frame(jumping, ms);
            ASSERT_TRUE(f.has_value()) << ms;
            EXPECT_EQ(f->ptsMs, shown[times[i]]) << "at " << ms << " ms";
            EXPECT_EQ(f->planes[0].data, sequential[shown[times[i]]]) << "at " << ms << " ms";
        }
    }
}

namespace {

// The answer of a read, or nothing when it failed.
template <typename T>
std::optional<T> answerOf(QFuture<std::optional<T>> future) {
    // Turns a failed call into an empty answer, so a loop over many futures can go on and count
    // what is there. Use the plain get() where a failure should end the test.
    try {
        return get(std::move(future));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Waits (up to a minute, for loaded machines) until no call runs on the host's workers.
bool workersBecomeIdle(const HostServices& host) {
    // Polls once a millisecond. A sleep may take longer than asked, so the limit is at least a
    // minute, and the state is read once more after the last sleep.
    for (int waited = 0; waited < 60000; ++waited) {
        if (host.workersIdle()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return host.workersIdle();
}

} // namespace

TEST(HostAudioDecoder, BlocksThatFollowOnAreAnsweredOnTheCallersThreadWithTheSameSound) {
    // An export reads every 20 ms of every slice one after another: those reads are answered
    // before the call returns, with the sound one read of the whole span gives; a jump is left
    // to the decoder's worker.
    for (const QString& file : {toneWav(), clipMp4()}) {
        SCOPED_TRACE(file.toStdString());
        Host h;
        const int64_t whole = h.audioDecoder(file);
        const QByteArray expected = h.samples(whole, 300, 400);
        const int64_t blocks = h.audioDecoder(file);
        // Brings the decoder to 300 ms, where the loop starts. Without it the first block would be
        // a jump, left to the worker, and the check that it is finished on return could fail.
        h.samples(blocks, 200, 100);
        QByteArray joined;
        for (int64_t pts = 300; pts < 700; pts += 20) {
            // A read the worker answered can still be leaving it when its answer arrives; the
            // next read finds the decoder free once it has.
            ASSERT_TRUE(workersBecomeIdle(*h.host));
            auto answer = h.host->readAudioSamples({blocks, pts, 20});
            // Checked right after the call and before anything waits: a future already finished
            // here was answered within the call itself. Waiting first would make the check pass in
            // any case.
            EXPECT_TRUE(answer.isFinished()) << pts;
            joined += get(answer).value_or(QByteArray());
        }
        EXPECT_EQ(joined, expected);
        EXPECT_EQ(h.host->audioDecoderSeekCount(blocks), 0);

        auto source = dorv::probeMedia(file);
        ASSERT_TRUE(source.has_value());
        dorv::AudioSampleReader reader(*source);
        // This read ends at 300 ms, and the three questions after it are put against that
        // position: 300 follows on, 100 lies behind, and 900 is 600 ms ahead. Asking only looks
        // and does not move the reader.
        reader.read(200, 100);
        EXPECT_TRUE(reader.readsOn(300, 20));
        EXPECT_FALSE(reader.readsOn(100, 20)) << "back: a seek";
        EXPECT_FALSE(reader.readsOn(900, 20)) << "ahead: more than a few frames to decode";
    }
}

TEST(HostDecoderCalls, ReadsInFlightAreAnsweredInCallOrderAndBeforeTheDestroy) {
    // A caller asks for many blocks and pictures without waiting: each decoder still reads
    // forward (no seek) and gives what one read after another gives; a destroy asked for behind
    // reads lets them finish first.
    Host h;
    const int64_t whole = h.audioDecoder(toneWav());
    const QByteArray expected = h.samples(whole, 100, 600);
    const int64_t audio = h.audioDecoder(toneWav());
    std::vector<QFuture<std::optional<QByteArray>>> blocks;
    // All 30 reads are handed over before the first answer is looked at, so the order in which the
    // decoder takes them matters. Were two exchanged, the joined sound would differ and a seek
    // would be counted.
    for (int64_t pts = 100; pts < 700; pts += 20) blocks.push_back(h.host->readAudioSamples({audio, pts, 20}));
    QByteArray joined;
    for (auto& block : blocks) joined += answerOf(block).value_or(QByteArray());
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(h.host->audioDecoderSeekCount(audio), 0);

    const int64_t video = h.videoDecoder(indexClip());
    std::vector<std::pair<int64_t, QFuture<std::optional<dorv::FrameAnswer>>>> frames;
    // Sixty reads are under way on one decoder at once. Each future is kept with its time, so an
    // answer delivered to the wrong caller shows up as a wrong frame index.
    for (int64_t ms = 0; ms <= 1966; ms += 33) frames.emplace_back(ms, h.host->readVideoFrame({video, ms, 2}));
    for (auto& [ms, future] : frames) {
        auto frame = answerOf(future);
        ASSERT_TRUE(frame.has_value()) << ms;
        EXPECT_EQ(frameIndex(*frame), expectedIndex(ms)) << "at " << ms << " ms";
    }
    EXPECT_EQ(h.host->videoDecoderSeekCount(video), 0);

    const int64_t closingVideo = h.videoDecoder(indexClip());
    std::vector<QFuture<std::optional<dorv::FrameAnswer>>> lastFrames;
    for (int64_t ms = 0; ms < 500; ms += 33) lastFrames.push_back(h.host->readVideoFrame({closingVideo, ms, 2}));
    // Asked for while the 16 reads may still be waiting. The destroy has to queue behind them on
    // the same decoder; if it overtook them, the later reads would find no decoder and give
    // nothing.
    auto videoDestroyed = h.host->destroyDecoder(closingVideo);
    for (auto& frame : lastFrames) EXPECT_TRUE(answerOf(frame).has_value());
    videoDestroyed.waitForFinished();

    const int64_t closing = h.audioDecoder(toneWav());
    std::vector<QFuture<std::optional<QByteArray>>> last;
    for (int64_t pts = 0; pts < 200; pts += 20) last.push_back(h.host->readAudioSamples({closing, pts, 20}));
    auto destroyed = h.host->destroyDecoder(closing);
    for (auto& block : last) EXPECT_EQ(answerOf(block).value_or(QByteArray()).size(), 3528);
    destroyed.waitForFinished();
    // A read after the destroy may be answered with null or fail; both count as no answer here, as
    // the helper turns an exception into nothing.
    EXPECT_FALSE(answerOf(h.host->readAudioSamples({closing, 0, 20})).has_value()) << "the decoder is gone";
}

TEST(HostVideoDecoder, ForwardReadsFindTheNextAnswerReadyAndJumpsPrepareNothing) {
    // A reader that gets the next answer ready after each request gives the very pictures of one
    // that does not, also for repeated times and B-frame clips, and says so before each forward
    // request; after a jump it prepares nothing.
    const QString bframes = ffmpegFixture(
        QStringLiteral("bframes.mp4"), {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=3", "-c:v",
                                        "libx264", "-g", "45", "-bf", "3", "-pix_fmt", "yuv420p"});
    for (const QString& clip : {indexClip(), bframes}) {
        SCOPED_TRACE(clip.toStdString());
        auto source = dorv::probeMedia(clip);
        ASSERT_TRUE(source.has_value());
        // Two readers of one source, each with its own position: the first only reads, the second
        // also prepares. Comparing them shows that the work ahead changes when an answer is ready,
        // never which picture it is.
        dorv::VideoFrameReader plain(*source, 0);
        dorv::VideoFrameReader ahead(*source, 0);
        // The order matters: the second reader prepares only after its answer was taken. A failed
        // ASSERT leaves just this lambda, so the test goes on with the next time.
        auto same = [&](int64_t ms) {
            auto a = plain.read(ms, 2);
            auto b = ahead.read(ms, 2);
            ahead.prepareNext();
            ASSERT_TRUE(a.has_value() && b.has_value()) << ms;
            EXPECT_EQ(b->ptsMs, a->ptsMs) << "at " << ms << " ms";
            EXPECT_EQ(b->planes[0].data, a->planes[0].data) << "at " << ms << " ms";
            EXPECT_EQ(b->planes[2].data, a->planes[2].data) << "at " << ms << " ms";
        };
        int forward = 0;
        // Ends at frame 58 of the index clip's 60, so that there is still a next frame to prepare
        // after each step.
        for (int k = 0; k < 59; ++k, ++forward) {
            const int64_t ms = int64_t(k) * 1000 / 30;
            // Asked before the read, as the read uses up what was prepared. The first request is
            // left out because nothing came before it.
            if (k > 0) { EXPECT_TRUE(ahead.answersAtOnce(ms, 2)) << ms; }
            same(ms);
            // 20 ms later is still inside the same picture, at k = 3, for instance, 120 ms with
            // the next frame at 133. The repeat must not throw away the frame prepared for the
            // next step, which is checked at the top of the loop.
            if (k % 10 == 3) same(ms + 20); // the same picture again
        }
        EXPECT_EQ(ahead.seekCount(), 0);
        // There were 59 forward steps, so at least 58 prepared answers are expected; the last step
        // is allowed to have none.
        EXPECT_GE(ahead.preparedCount(), forward - 1);
        const int prepared = ahead.preparedCount();
        // The loop above stopped at 1933 ms, so each of these times goes back. The lambda still
        // calls prepareNext() after each read, and the unchanged count at the end shows that the
        // reader itself declines to work ahead after a jump.
        for (int64_t ms : {1900, 1400, 1000, 700, 300, 33}) {
            EXPECT_FALSE(ahead.answersAtOnce(ms, 2)) << ms;
            same(ms);
        }
        EXPECT_FALSE(ahead.answersAtOnce(66, 1)) << "another format is converted on request";
        EXPECT_EQ(ahead.preparedCount(), prepared) << "work ahead after a jump";
    }
}
