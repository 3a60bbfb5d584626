#pragma once
// ExtractWavSingleton: the queue of media files whose sound the timeline's waveforms need as a
// WAV copy (44.1 kHz mono 16-bit PCM in the folder "wav" of the application-support folder).
//
// Importing a video, music or audio material appends its path and starts the processing
// without waiting. The processing takes the paths one by one, in order, and awaits the
// conversion of each exactly once; it reports each result on the console and never throws to
// its caller. The conversion itself is a hook (setConverter): until the waveform pipeline
// installs its converter, a path is taken off the queue and answered with no WAV file.
//
// One instance per process, made on first use; user-interface thread only.
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

namespace tressel {

class ExtractWavSingleton {
public:
    // Converts one file; answers the WAV path, or "" when the file has no media information.
    // May throw; the error is reported and the queue goes on.
    using Converter = std::function<QCoro::Task<QString>(QString path)>;

    static ExtractWavSingleton& instance();

    // The paths waiting for their conversion, in order.
    QStringList queue;

    // Works the queue off; a second call while one runs leaves the work to the running one.
    QCoro::Task<> _processQueue();

    // Replaces the conversion; an empty function restores the one that converts nothing.
    void setConverter(Converter converter);
    // Every path taken off the queue so far, in order.
    const QStringList& processedPaths() const { return _processed; }
    bool isProcessing() const { return _processing; }

private:
    ExtractWavSingleton();

    static ExtractWavSingleton* _instance;

    Converter _converter;
    QStringList _processed;
    bool _processing = false;
};

} // namespace tressel
