#pragma once
// A large generated project, as a user's long edit grows: 12 tracks (four video, two each of
// image, music, recording and text), the slices spread over them in rows of back-to-back
// slices, transitions at evenly spaced joints of the video rows, and texts on the text rows.
// The media are real files, so opening the project probes them and playing it decodes them.
// Built headless in a project of its own (nothing goes through the history) and written as a
// project file. Needs the engine bound on this thread.
#include <QCoro/QCoroTask>
#include <QString>

namespace tressel::test {

struct LargeProjectMedia {
    QString clip;    // a video of at least one second
    QString picture;
    QString music;
    QString wav;     // the recordings' sound
};

struct LargeProjectShape {
    int slices = 1000;      // in all, texts included
    int transitions = 100;  // on the video rows
    int texts = 50;
    static constexpr std::int64_t kSliceMs = 1000;
};

// Writes the project to `path`.
QCoro::Task<> writeLargeProject(QString path, LargeProjectShape shape, LargeProjectMedia media);

} // namespace tressel::test
