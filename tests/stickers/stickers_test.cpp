// The sticker library the build generates: every file the program copies at start-up exists,
// every GIF decodes to an animation with a transparent background, and every Lottie file is
// an animation rlottie can play and that draws something.
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <rlottie.h>

#include "gif_writer.h"

namespace {

// The 34 sticker files, as the program names them.
QStringList stickerAssets() {
    // Four kinds with six GIFs each make 24 paths, and the ten Lottie names bring them to 34.
    QStringList paths;
    for (const char* kind : {"arrowhead", "bubble", "click", "thumbsup"}) {
        // The kind fills both the folder and the file name: "bubble" and 3 give
        // assets/images/gif/bubble/bubble_3.gif.
        for (int n = 1; n <= 6; ++n) paths << QStringLiteral("assets/images/gif/%1/%1_%2.gif").arg(kind).arg(n);
    }
    for (const char* name : {"1643-exploding-star", "27746-joypixels-partying-face-emoji-animation", "a_mountain",
                             "emoji_shock", "emoji_wink", "heart", "imprint", "like",
                             "looping_landscape_+_plane_+_clouds", "starts_transparent"}) {
        paths << QStringLiteral("assets/images/gif/json/%1.json").arg(name);
    }
    return paths;
}

// TRESSEL_RUNTIME_DIR has to be a string literal, because it is joined with the slash at compile
// time.
QString runtimePath(const QString& relative) { return QStringLiteral(TRESSEL_RUNTIME_DIR "/") + relative; }

// Reads frames until the reader returns a null one. A damaged frame ends the loop just as the end
// of the data does, so callers must check the number of frames. When delays is given, it gets one
// entry per frame, in milliseconds.
QList<QImage> decodeGif(const QByteArray& bytes, QList<int>* delays = nullptr) {
    QBuffer buffer;
    // The data is set before opening, as QBuffer does not accept new data while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    QList<QImage> frames;
    while (true) {
        QImage frame = reader.read();
        if (frame.isNull()) break;
        frames.append(frame.convertToFormat(QImage::Format_ARGB32));
        if (delays) delays->append(reader.nextImageDelay());
    }
    return frames;
}

int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Adds 1 for a fully opaque pixel and 0 for others, so half-transparent edges do not count
        // as drawn.
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) == 255;
    }
    return count;
}

} // namespace

TEST(Stickers, GifsAreTransparentAnimations) {
    // The dot matters: the Lottie paths also contain "gif" as a folder name, but not ".gif".
    for (const QString& rel : stickerAssets().filter(".gif")) {
        SCOPED_TRACE(rel.toStdString());
        QFile file(runtimePath(rel));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "missing";
        QList<int> delays;
        const QList<QImage> frames = decodeGif(file.readAll(), &delays);
        ASSERT_GT(frames.size(), 1);
        int total = 0;
        // The delays are summed because a single frame may have a delay of 0; just the whole
        // animation needs a duration.
        for (int d : delays) total += d;
        EXPECT_GT(total, 0) << "the sticker library skips stickers without a duration";
        for (const QImage& frame : frames) {
            EXPECT_EQ(frame.size(), frames.front().size());
            EXPECT_EQ(qAlpha(frame.pixel(0, 0)), 0) << "the corner is background";
            // At least a twentieth of the area must be opaque: for 200 by 200 pixels, more than
            // 2000.
            EXPECT_GT(opaquePixels(frame), frame.width() * frame.height() / 20) << "the shape is drawn";
        }
        // Compares the start with the middle, not with the last frame, which may look like the
        // first in a loop. With two frames the index is 1.
        EXPECT_NE(frames.front(), frames.at(frames.size() / 2)) << "the frames differ";
    }
}

TEST(Stickers, LottieFilesPlayInRlottie) {
    for (const QString& rel : stickerAssets().filter(".json")) {
        SCOPED_TRACE(rel.toStdString());
        QFile file(runtimePath(rel));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "missing";
        const QByteArray json = file.readAll();
        // The path serves as the cache key, and the final false turns rlottie's model cache off,
        // so each file is really parsed.
        auto animation = rlottie::Animation::loadFromData(json.toStdString(), rel.toStdString(), "", false);
        ASSERT_NE(animation, nullptr) << "not a Lottie composition";
        // With a single frame, the middle index below would be 0 and the comparison would set a
        // frame against itself.
        ASSERT_GT(animation->totalFrame(), 1u);
        EXPECT_GT(animation->duration(), 0);
        size_t width = 0, height = 0;
        animation->size(width, height);
        ASSERT_GT(width, 0u);
        ASSERT_GT(height, 0u);

        // Something is drawn, and it moves.
        QImage first(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
        QImage middle(first.size(), first.format());
        // A new QImage has undefined pixels; clearing both keeps leftover memory from counting as
        // drawing or as a difference.
        first.fill(Qt::transparent);
        middle.fill(Qt::transparent);
        // rlottie writes premultiplied 32-bit pixels straight into the image's memory, so the
        // format and the bytes per line must match the image.
        animation->renderSync(0, rlottie::Surface(reinterpret_cast<uint32_t*>(first.bits()), width, height,
                                                  first.bytesPerLine()));
        animation->renderSync(animation->totalFrame() / 2,
                              rlottie::Surface(reinterpret_cast<uint32_t*>(middle.bits()), width, height,
                                               middle.bytesPerLine()));
        // Just the middle frame has to show a shape; the first may still be empty.
        EXPECT_GT(opaquePixels(middle), int(width * height / 20));
        EXPECT_NE(first, middle);
    }
}

TEST(GifWriter, RoundTripsEveryPaletteColourAndTransparency) {
    // Noise defeats the compression, so the code table fills and restarts several times.
    QImage noise(257, 131, QImage::Format_ARGB32);
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    QRandomGenerator random(42);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            // Gives 0 to 216. The transparent index becomes a clear pixel and any other value an
            // exact palette colour, so nothing is rounded and the decoded colours can be compared
            // for equality.
            const quint32 r = random.generate() % 217;
            noise.setPixel(x, y, r == gen_stickers::kTransparentIndex ? qRgba(0, 0, 0, 0) : gen_stickers::paletteColour(int(r)));
        }
    }
    QImage flat(noise.size(), QImage::Format_ARGB32);
    flat.fill(qRgb(255, 0, 0)); // long runs: the longest codes

    // The second noise frame follows a fully red one, so its clear pixels also prove that the red
    // does not show through from the frame before.
    const QList<QImage> frames = decodeGif(gen_stickers::encodeGif({noise, flat, noise}, 7));
    ASSERT_EQ(frames.size(), 3);
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x) {
                const QRgb want = noise.pixel(x, y);
                const QRgb got = frames[i].pixel(x, y);
                // A clear pixel has no meaningful colour, so just its alpha is compared.
                if (qAlpha(want) == 0) {
                    ASSERT_EQ(qAlpha(got), 0) << x << "," << y;
                } else {
                    ASSERT_EQ(got, want) << x << "," << y;
                }
            }
        }
    }
    EXPECT_EQ(frames[1].pixel(100, 100), qRgb(255, 0, 0));
    // The last pixel of the 257 by 131 image: the long run was decoded to its very end.
    EXPECT_EQ(frames[1].pixel(256, 130), qRgb(255, 0, 0));
}

TEST(GifWriter, NearestPaletteColour) {
    // Each channel moves to its nearest palette level: 250 up to 255, 3 down to 0 and 130 up to
    // 153.
    EXPECT_EQ(gen_stickers::paletteColour(gen_stickers::paletteIndex(qRgb(250, 3, 130))), qRgb(255, 0, 153));
    // Black and white are palette colours themselves and must come back unchanged.
    EXPECT_EQ(gen_stickers::paletteColour(gen_stickers::paletteIndex(qRgb(0, 0, 0))), qRgb(0, 0, 0));
    EXPECT_EQ(gen_stickers::paletteColour(gen_stickers::paletteIndex(qRgb(255, 255, 255))), qRgb(255, 255, 255));
}
