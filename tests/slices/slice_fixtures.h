#pragma once
// Fixtures of the slice tests: sticker files written at test time and helpers to look at
// text images.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <vector>

namespace tressel::test {

// The bytes of a GIF89a of `width` x `height` whose frames are each filled with one colour and
// shown for the given time (in hundredths of a second).
struct GifFrameSpec {
    QColor color;
    int delayCs = 10;
};
QByteArray tinyGif(int width, int height, const std::vector<GifFrameSpec>& frames);

// A Lottie animation of `width` x `height` of `frames` frames at `fps`: one square.
QByteArray tinyLottie(int width, int height, int frames, int fps);

// Writes bytes to a file in `dir`; the file's path.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes);

// Pixels of an image that differ from `background` by more than a small tolerance.
int countDiffering(const QImage& image, QColor background, QRect area = {});

} // namespace tressel::test
