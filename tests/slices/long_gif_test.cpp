// A long GIF sticker (2000 frames of 640x480, small on disk): read from a project file and played
// in a process of its own, it stays within a few hundred megabytes, and every frame it shows,
// playing on and after jumps back, is the picture a plain sequential decode of the file gives.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "model_support.h"
#include "tressel/ui/view_model/edit_gif_slice.h"

namespace tressel::test {
namespace {

constexpr int kFrames = 2000;
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kDelayCs = 2; // 20 ms a frame
constexpr const char* kChildVariable = "TRESSEL_LONG_GIF";

void putShort(QByteArray& out, int value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

// Frame n paints an 8x8 square of its own colour at a place of its own and leaves the earlier
// squares in place, so every frame differs and depends on all before it. The squares' pixels go
// out as plain 8-bit codes (7-bit palette indices, too few to let the code size grow), which
// every GIF decoder reads: about 90 bytes a frame.
QByteArray longGif() {
    QByteArray out("GIF89a");
    putShort(out, kWidth);
    putShort(out, kHeight);
    out.append(char(0xF6)); // a global table of 128 colours
    out.append('\0');
    out.append('\0');
    for (int i = 0; i < 128; ++i) {
        out.append(char((i * 37) & 0xFF));
        out.append(char((i * 91 + 40) & 0xFF));
        out.append(char((i * 53 + 90) & 0xFF));
    }
    out.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);
    for (int n = 0; n < kFrames; ++n) {
        out.append("\x21\xF9\x04", 3);
        out.append(char(1 << 2)); // leave the frame in place
        putShort(out, kDelayCs);
        out.append('\0');
        out.append('\0');
        out.append(',');
        putShort(out, (n % 80) * 8);
        putShort(out, (n / 80) * 8);
        putShort(out, 8);
        putShort(out, 8);
        out.append('\0');
        out.append(char(7)); // minimum code size: clear 128, end 129
        QByteArray codes;
        codes.append(char(128));
        for (int p = 0; p < 64; ++p) codes.append(char((n + p / 8) % 128));
        codes.append(char(129));
        out.append(char(codes.size()));
        out.append(codes);
        out.append('\0');
    }
    out.append(';');
    return out;
}

QByteArray pictureHash(const QImage& picture) {
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < rgba.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4));
    return hash.result();
}

class LongGifTest : public ModelTest {};

// The child: opens the sticker as the project reader does, plays it, jumps back, and reports its
// peak memory. Its checks fail its exit code.
void playInThisProcess(const QString& path) {
    // What a sequential decode gives, one frame in memory at a time.
    std::vector<QByteArray> expected;
    {
        QImageReader reader(path, "gif");
        while (reader.canRead()) {
            const QImage picture = reader.read();
            if (picture.isNull()) break;
            expected.push_back(pictureHash(picture));
        }
    }
    ASSERT_EQ(expected.size(), std::size_t(kFrames));

    auto slice = EditGifSlice::create(60000, 0, 0, "long", path, 0, 0);
    QCoro::waitFor(slice->open());
    EXPECT_EQ(slice->animationDuration(), kFrames * kDelayCs * 10);
    EXPECT_EQ(slice->originSize(), QSizeF(kWidth, kHeight));
    ASSERT_TRUE(slice->frameSource());

    auto show = [&](int frame) {
        QCoro::waitFor(slice->updateFrame(std::int64_t(frame) * kDelayCs * 10 + 5));
        if (slice->shownFrame() != frame) return false;
        // The picture put on the item is the one the slice's source gives for that frame.
        return pictureHash(slice->frameSource()->frame(frame)) == expected[frame];
    };
    for (int frame = 0; frame < kFrames; ++frame) ASSERT_TRUE(show(frame)) << "frame " << frame << " in order";
    // Back a little (in the cache), back far (read again from the start), on from there.
    for (int frame : {1990, 1500, 3, 4, 5, 1200, 1201})
        EXPECT_TRUE(show(frame)) << "frame " << frame << " after a jump";
    EXPECT_LE(slice->frameSource()->cachedFrames(), GifFrameSource::kMaxCachedFrames);
    // Leaving the slice lets the decoder go.
    QCoro::waitFor(slice->updateFrame(70000));
    EXPECT_EQ(slice->frameSource()->cachedFrames(), 0);
    EXPECT_TRUE(show(7));

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory %ld kB\n", long(usage.ru_maxrss));
    std::fflush(stdout);
}

TEST_F(LongGifTest, OpensWithinBoundedMemoryAndPlaysItsFramesInOrder) {
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        playInThisProcess(qEnvironmentVariable(kChildVariable));
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("long.gif");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(longGif()), qint64(longGif().size()));
    }
    EXPECT_LT(QFileInfo(path).size(), 300 * 1024) << "small on disk";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildVariable, path);
    // The sanitizer keeps freed blocks aside for a while; a small quarantine keeps that out of
    // the peak the child reports.
    QString asan = env.value("ASAN_OPTIONS");
    if (!asan.isEmpty()) asan += ':';
    env.insert("ASAN_OPTIONS", asan + "quarantine_size_mb=16");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
#if !defined(__SANITIZE_ADDRESS__)
    // A decoder that holds every frame would take gigabytes; this keeps a failing run from taking
    // the machine's memory with it (the sanitizer's own reservations do not allow such a limit).
    child.setChildProcessModifier([] {
        const rlimit limit{rlim_t(3) << 30, rlim_t(3) << 30};
        setrlimit(RLIMIT_AS, &limit);
    });
#endif
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=LongGifTest.OpensWithinBoundedMemoryAndPlaysItsFramesInOrder"});
    ASSERT_TRUE(child.waitForFinished(600000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    const QRegularExpressionMatch peak = QRegularExpression("peak memory (\\d+) kB").match(output);
    ASSERT_TRUE(peak.hasMatch()) << output.toStdString();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory, redzones and own tables come on top of what the program
    // holds (about twice a plain build's peak here); every frame held would still be gigabytes.
    constexpr long long kBoundKb = 600 * 1024;
#else
    constexpr long long kBoundKb = 300 * 1024;
#endif
    EXPECT_LT(peak.captured(1).toLongLong(), kBoundKb) << "kB at the peak";
}

} // namespace
} // namespace tressel::test
