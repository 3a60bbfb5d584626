/*
 * Makes the sample media that the tests read, and swaps a counting host in around each media test.
 * The first call to mediaFiles() runs makeFiles(), which writes the samples into one temporary
 * folder, and later calls return the same paths. MediaTest::SetUp asks for them first, then
 * remembers the connection in place and installs its own host. TearDown goes the other way: it
 * waits for late answers, puts the remembered connection back and ends with the base class.
 */
#include "media_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "support/ffmpeg_run.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/embeded_plugin/embeded_plugin.h"

namespace tressel::test {

namespace {

MediaFiles makeFiles() {
    // Static because QTemporaryDir deletes its folder when destroyed: a plain local would take the
    // samples away as this function returns.
    static QTemporaryDir dir(startTempFolder() + QStringLiteral("/tressel-media-XXXXXX"));
    MediaFiles f;
    f.folder = dir.path();
    f.video = dir.filePath("clip.mp4");
    f.rotatedVideo = dir.filePath("turned.mp4");
    f.silentVideo = dir.filePath("silent.mp4");
    f.wav = dir.filePath("tone.wav");
    f.blip = dir.filePath("blip.wav");
    f.png = dir.filePath("still.png");
    f.gif = dir.filePath("two.gif");
    f.lottie = dir.filePath("anim.json");
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
            f.video});
    // This run and the next read the clip written above, so they must follow it. They copy the
    // encoded streams, so the pictures stay the same as in the clip.
    runFfmpeg({"-i", f.video, "-c", "copy", "-metadata:s:v:0", "rotate=90", f.rotatedVideo});
    runFfmpeg({"-i", f.video, "-c", "copy", "-an", f.silentVideo});
    runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "2", f.wav});
    runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=0.02", "-ac", "2", f.blip});
    runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x16:r=10:d=0.1", "-f", "lavfi", "-i",
            "color=c=blue:s=16x16:r=10:d=0.1", "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]",
            f.gif});
    QImage still(40, 30, QImage::Format_RGBA8888);
    still.fill(QColor(10, 200, 30));
    still.save(f.png, "PNG");
    QFile lottie(f.lottie);
    if (lottie.open(QIODevice::WriteOnly)) lottie.write(lottieJson(64, 48, 96));
    return f;
}

} // namespace

const MediaFiles& mediaFiles() {
    static const MediaFiles files = makeFiles();
    return files;
}

// Each arg() fills the lowest marker left, wherever it occurs, so the calls must stay in the order
// width, height, frames. With 64, 48 and 96 the animation ends at frame 96, which at 30 fps is
// 3200 ms.
QByteArray lottieJson(int width, int height, int frames) {
    // One solid layer moving across the canvas.
    return QStringLiteral(
               R"({"v":"5.5.2","fr":30,"ip":0,"op":%3,"w":%1,"h":%2,"nm":"t","ddd":0,"assets":[],)"
               R"("layers":[{"ddd":0,"ind":1,"ty":1,"nm":"s","sr":1,"ks":{"o":{"a":0,"k":100},)"
               R"("r":{"a":0,"k":0},"p":{"a":1,"k":[{"t":0,"s":[0,0,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},)"
               R"({"t":%3,"s":[%1,%2,0]}]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},)"
               R"("ao":0,"sw":16,"sh":16,"sc":"#ff0000","ip":0,"op":%3,"st":0,"bm":0}]})")
        .arg(width)
        .arg(height)
        .arg(frames)
        .toUtf8();
}

void settle(int ms) { QTest::qWait(ms); }

void MediaTest::SetUp() {
    ModelTest::SetUp();
    ASSERT_FALSE(mediaFiles().video.isEmpty());
    _previous = EmbededPlatform::instance().connection();
    host = std::make_shared<CountingHost>(_previous);
    EmbededPlatform::instance().connect(host);
}

void MediaTest::TearDown() {
    settle(20);
    EmbededPlatform::instance().connect(_previous);
    ModelTest::TearDown();
}

MediaInfo MediaTest::probe(const QString& path) {
    auto info = run(EmbededPlugin::parseMediaInfo(path));
    if (!info) {
        // The test is marked as failed but goes on with an empty MediaInfo.
        ADD_FAILURE() << "no media information for " << path.toStdString();
        return {};
    }
    return *info;
}

} // namespace tressel::test
