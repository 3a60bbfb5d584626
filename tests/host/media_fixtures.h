#pragma once
// Media files for the host tests, made once per test program with the ffmpeg program from
// lavfi sources, in a temporary folder that goes with the program.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace tressel::test {

// Runs ffmpeg with `args` writing `name` into the fixture folder (once); returns the path.
QString ffmpegFixture(const QString& name, const QStringList& args);

// 1 s 320x240 testsrc2 at 30 fps with a 440 Hz sine, H.264 + AAC in mp4.
QString clipMp4();
// The same clip asking for a quarter turn (display matrix of 90 degrees).
QString rotatedMp4();
// 2 s 64x64 at 30 fps, BT.709-tagged H.264, GOP 15, lossless: the luma of frame N is 16 + 3 N.
QString indexClip();
// 1 s 320x240: red for the first half second, blue for the second, untagged (decoded as RGBA).
QString colourClip();
// A 64x48 green PNG.
QString greenPng();
// 1 s 1 kHz stereo 44.1 kHz WAV.
QString toneWav();
// A short GIF.
QString smallGif();
// A temporary file path in the fixture folder.
QString fixturePath(const QString& name);

// What libavformat says about a written file.
struct StreamReport {
    bool opened = false;
    QString videoCodec, audioCodec;
    uint32_t videoTag = 0;
    int videoFrames = 0;    // packets read
    int keyFrames = 0;
    int decodedFrames = 0;  // pictures that decode
    int audioPackets = 0;
    double duration = 0;    // seconds
    int width = 0, height = 0;
    std::vector<double> meanLuma; // of each decoded picture, in display order
};
StreamReport inspect(const QString& path);

} // namespace tressel::test
