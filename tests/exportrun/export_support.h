#pragma once
// Shared pieces of the export tests: the engine bound on the test thread with the program's
// shaders, media fixtures made once with the ffmpeg program, the fixture project, and what
// libavformat reads back from an exported file.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "tressel/ui/view_model/edit_project.h"

namespace tressel::test {

// Media made once per run: a 2 s 320x240 30 fps H.264 clip with a 440 Hz tone, the same clip
// without sound, a 1 s 64x48 GIF, a 64x48 PNG, a 4 s 1 kHz stereo WAV.
struct ExportMedia {
    QString clip;
    QString silentClip;
    QString gif;
    QString picture;
    QString tone;
};
const ExportMedia& exportMedia();

// The fixture project on a 320x240 canvas, `seconds` long (2 or more, whole): two video slices
// of the clip with a cross transition at their cut (1 s each, the second one repeated to fill
// the length), the picture at half size and 80 % opacity, a text slice and the tone as music
// over the whole length.
EditProjectPtr fixtureProject(int seconds = 2);
// A 2 s project on a 320x240 canvas whose pictures carry no sound: the silent clip, then the
// GIF imported as video, 1 s each, with the tone as music over the whole length.
EditProjectPtr soundlessPicturesProject();
// Installs the texts the views show (once).
void installTexts();
// The project as ".orv2" text, as the export control writes it.
QString projectText(const EditProjectPtr& project);

// What libavformat and the decoders say of a written file.
struct MediaReport {
    bool opened = false;
    QString container;
    QString videoCodec, audioCodec; // empty without the stream
    int width = 0, height = 0;
    int videoFrames = 0;        // decoded pictures
    double videoDuration = 0;   // seconds from the first picture to the end of the last
    std::int64_t audioSamples = 0; // decoded sample frames, priming and padding removed where marked
    int sampleRate = 0;
    int channels = 0;
    double duration = 0;        // of the container, seconds
    std::vector<float> firstChannel; // the decoded sound of the first channel, -1 to 1
    // RMS (0 to 1) of the first channel over [from, to) sample frames; 0 outside the sound.
    double level(std::int64_t from, std::int64_t to) const;
};
MediaReport inspect(const QString& path);

} // namespace tressel::test
