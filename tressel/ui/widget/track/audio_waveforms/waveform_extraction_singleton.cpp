/*
 * Produces the amplitude data for the timeline's sources, one queue step at a time. _processQueue
 * picks the first eligible source and starts it after a delay; the extraction reads the WAV copy,
 * or the source itself when there is none, and hands the file to a worker thread. The worker's
 * nudges are posted back to the user-interface thread, where _takeMessages fills the shared
 * placeholder and tells the listeners. When an extraction ends, well or not, it leaves the work
 * list and calls _processQueue again, which keeps the chain going.
 */
#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>

#include "tressel/embeded_plugin/embeded_plugin.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/runtime/ui_call.h"
#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_state_manager.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_worker.h"
#include "tressel/ui/widget/track/audio_waveforms/wav_reader.h"
#include "tressel/runtime/uncaught_error.h"

namespace tressel {

namespace {

void print(const QString& text) { qInfo().noquote() << text; }

// Equals 86,400,000 ms, or 2,160,000 values at 25 per second, the same bound as
// WavReader::kMaxWindows.
constexpr qint64 kLongestDurationMs = 24LL * 3600 * 1000;

} // namespace

// One running extraction, owned by its awaiting coroutine; the worker's nudges reach it through
// a weak pointer, so a late nudge after the end finds nothing.
struct WaveformExtractionSingleton::_Extraction {
    QString path;
    std::shared_ptr<WaveformData> placeholder;
    WaveformPort::Ptr port = WaveformPort::create();
    // Everything received so far, kept apart from the placeholder, whose length is fixed in
    // advance and may cut the last value.
    std::vector<double> values;
    qint64 lastNotice = 0;
    bool ended = false;
    QPromise<void> finished;
    WorkerThread worker;
};

WaveformExtractionSingleton* WaveformExtractionSingleton::_instance = nullptr;

WaveformExtractionSingleton& WaveformExtractionSingleton::instance() {
    if (!_instance) _instance = new WaveformExtractionSingleton(); // lives until the process ends
    return *_instance;
}

WaveformExtractionSingleton::WaveformExtractionSingleton() {
    // Milliseconds since the first call, from a timer that wall-clock changes do not affect. The
    // code uses differences only, so the starting point does not matter.
    clock = [] {
        static QElapsedTimer started = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return started.elapsed();
    };
}

std::shared_ptr<WaveformData> WaveformExtractionSingleton::find(const QString& path) const {
    return waveformCache.value(path);
}

void WaveformExtractionSingleton::loadWaveforms(bool show, WaveformSources sources) {
    showWaveform = show;
    // Replaces the whole set; an extraction already under way holds its own copies and goes on.
    pendingSources = std::move(sources);
    _processQueue();
}

void WaveformExtractionSingleton::setShowwWaveform(bool flag) {
    if (flag == showWaveform) return;
    // Turning the flag off starts nothing new but does not stop a running extraction.
    showWaveform = flag;
    _processQueue();
}

// Listeners are held as plain pointers and not owned. A manager has to be removed before it is
// destroyed, because _notify calls into each registered one.
void WaveformExtractionSingleton::addListener(WaveformStateManager* manager) {
    if (std::find(extractListeners.begin(), extractListeners.end(), manager) == extractListeners.end())
        extractListeners.push_back(manager);
}

void WaveformExtractionSingleton::removeListener(WaveformStateManager* manager) {
    extractListeners.erase(std::remove(extractListeners.begin(), extractListeners.end(), manager),
                           extractListeners.end());
}

void WaveformExtractionSingleton::_onConversionEnded(const QString& path) {
    // Counts failed conversions as well. The new number no longer matches the one stored in
    // _failedAt, which makes a failed source eligible again.
    ++_conversionEnds[path];
    _processQueue();
}

void WaveformExtractionSingleton::_processQueue() {
    if (!showWaveform || inWorkPaths.size() >= kMaxInWork) {
        // Said once per flag: the timeline asks again on every rebuild while waveforms are off.
        if (_heldWith != showWaveform) {
            _heldWith = showWaveform;
            print(QStringLiteral("WaveformState processQueue showWaveform: ") + (showWaveform ? "true" : "false"));
        }
        return;
    }
    // Forgets the last printed state, so the next time the queue is held it is reported again.
    _heldWith.reset();
    for (const auto& [path, info] : pendingSources) {
        if (inWorkPaths.contains(path)) continue;
        if (const auto data = find(path); data && data->isComplete) continue;
        // A failed source waits for its next conversion instead of holding back the others.
        if (auto failed = _failedAt.constFind(path); failed != _failedAt.constEnd() && *failed == _conversionEnds.value(path))
            continue;
        // A source without media information is passed over for now and looked at again at the
        // next call.
        if (!info) continue;
        // Entered before the delay, not after it; otherwise another call during the wait would
        // start the same source twice.
        inWorkPaths.append(path);
        print(QStringLiteral("WaveformState processQueue audioPath: ") + path);
        // Path and info are copied into the closure because pendingSources may be replaced before
        // the timer fires.
        QTimer::singleShot(kStartDelay, Qt::PreciseTimer, QCoreApplication::instance(), [this, path = path, info = info] {
            detach([this, path, info] { return _extractFromData(path, info); }, "waveform extraction");
        });
        // At most one source is started per call; the end of its extraction calls this method for
        // the next.
        return;
    }
}

QCoro::Task<> WaveformExtractionSingleton::_extractFromData(QString path, std::optional<MediaInfo> info) {
    print(QStringLiteral("WaveformState extractWaveformData audioPath: ") + path);
    // Read before any co_await. If the count is 2 here and a conversion ends meanwhile, it becomes
    // 3; a failure is then stored as 2, does not match, and the source is tried again at once.
    const int conversions = _conversionEnds.value(path);
    bool failed = false;
    try {
        std::shared_ptr<WaveformData> placeholder = find(path);
        if (!placeholder) {
            print(QStringLiteral("WaveformState tempCache: ") + path);
            qint64 d = info ? info->duration / 1000 : 0;
            // An unknown, zero or overlong duration gets the default length, which keeps the
            // allocation below bounded. generateTrueWaveform corrects the length once the real
            // header is read.
            if (d < 1 || d > kLongestDurationMs) d = kUnknownDurationMs;
            placeholder = std::make_shared<WaveformData>();
            // 25 values per second: 10,000 ms gives 250 zeros.
            placeholder->samples.assign(std::size_t(std::llround(double(d) * 25 / 1000)), 0.0);
            placeholder->durationMs = d;
            waveformCache.insert(path, placeholder);
        }
        if (!placeholder->isComplete) {
            // Without a usable copy the source itself is read. That works for a source that is a
            // WAV file; for others open() throws and the extraction counts as failed.
            QString file = path;
            try {
                auto locating = ExtractWavSingleton::instance().getWavPath(path);
                const QString wav = co_await locating;
                if (QFileInfo::exists(wav)) {
                    auto probing = EmbededPlugin::parseMediaInfo(wav);
                    const std::optional<MediaInfo> copy = co_await probing;
                    if (copy && copy->duration >= 1) {
                        file = wav;
                        const qint64 source = info ? info->duration : 0;
                        print(QStringLiteral("WaveformState parse: ") + wav + QStringLiteral(" --") +
                              QString::number(std::abs(copy->duration - source)));
                    }
                }
            } catch (...) {
                // Trouble with the copy does not end the extraction; it goes on with whatever file
                // is chosen at this point.
                print(QStringLiteral("WaveformState getWavPath err: ") + errorText(std::current_exception()));
            }
            print(QStringLiteral("WaveformState loadAudio: ") + path + QStringLiteral(" loading"));
            print(QStringLiteral("WaveformState generateTrueWaveform: ") + path);
            auto generating = generateTrueWaveform(file, path, placeholder);
            WaveformData result = co_await generating;
            if (!result.samples.empty()) {
                result.isComplete = true;
                // In place: the views holding the placeholder draw the finished data.
                *placeholder = std::move(result);
                waveformCache.insert(path, placeholder);
                _failedAt.remove(path);
                _notify(path);
            } else {
                failed = true;
            }
            print(QStringLiteral("WaveformState loadAudio: ") + path + QStringLiteral(" end"));
        }
    } catch (...) {
        print(QStringLiteral("WaveformState loadAudio err: ") + errorText(std::current_exception()));
        failed = true;
    }
    // Stores the count from the start of the extraction, not the current one, so a conversion that
    // ended in between is not missed.
    if (failed) _failedAt.insert(path, conversions);
    // Must come before _processQueue: until then the path takes up a place in the work list and
    // would itself be skipped as in work.
    inWorkPaths.removeAll(path);
    _processQueue();
}

QCoro::Task<WaveformData> WaveformExtractionSingleton::generateTrueWaveform(QString file, QString path,
                                                                           std::shared_ptr<WaveformData> placeholder) {
    WavReader reader(file);
    // Throws WavError for a file that cannot be read; the caller logs it and marks the source as
    // failed.
    reader.open();
    const int r = reader.sampleRate;
    const int c = reader.channels;
    const qint64 frames = (reader.dataSize / c) / 2;
    const qint64 window = r / 25;
    const qint64 durationMs = frames * 1000 / r;
    // For 882,000 bytes of 44.1 kHz mono there are 441,000 frames and a window of 1764, so 250
    // values over 10,000 ms. The window cannot be zero, because open() refuses rates below 25 Hz.
    const auto n = std::size_t(std::llround(double(frames) / double(window)));
    reader.close();
    // When the length already fits, the placeholder is left alone and views keep the bars drawn so
    // far; otherwise it restarts at zero with the file's own figures.
    if (n != placeholder->samples.size()) {
        placeholder->sampleRate = r;
        placeholder->channels = c;
        placeholder->durationMs = durationMs;
        placeholder->samples.assign(n, 0.0);
    }

    auto job = std::make_shared<_Extraction>();
    job->path = path;
    job->placeholder = placeholder;
    job->lastNotice = clock();
    job->finished.start();
    std::weak_ptr<_Extraction> weak = job;
    auto nudge = [this, weak] {
        // Moves the work to the user-interface thread, since the job's values, the placeholder and
        // the listeners are used there without a lock.
        postToUi([this, weak] {
            if (auto running = weak.lock()) _takeMessages(running);
        });
    };
    job->worker = startWaveformWorker(ReadWavParam{file, job->port}, nudge);
    QFuture<void> ending = job->finished.future();
    // This frame holds the job's owning pointer during the wait, so the weak pointers in the
    // nudges can still be locked. _takeMessages finishes the promise.
    co_await ending;
    // The worker's last act was its end message: this join is only the thread's return.
    job->worker.join();
    job->port->close();

    WaveformData result;
    // Takes all received values, including one beyond the placeholder's length; the caller then
    // replaces the placeholder's content with them. No values at all means failure to the caller.
    result.samples = std::move(job->values);
    result.sampleRate = r;
    result.durationMs = durationMs;
    result.channels = c;
    co_return result;
}

void WaveformExtractionSingleton::_takeMessages(const std::shared_ptr<_Extraction>& job) {
    // Empties the port at each nudge, so one nudge can serve several messages and a later one may
    // find none.
    while (!job->ended) {
        std::optional<WaveformMessage> message = job->port->tryTake();
        if (!message) return;
        if (message->kind != WaveformMessage::Kind::values) {
            if (message->kind == WaveformMessage::Kind::ended)
                print(QStringLiteral("WaveformState worker ended: ") + message->text);
            // Set before the promise is finished, so any further nudge leaves the loop at its
            // condition and the promise is not finished twice.
            job->ended = true;
            job->finished.finish();
            return;
        }
        const std::size_t from = job->values.size();
        // With 100 values held and 50 arriving, from is 100 and the loop below writes indexes 100
        // to 149, as far as the placeholder reaches.
        job->values.insert(job->values.end(), message->values.begin(), message->values.end());
        std::vector<double>& shown = job->placeholder->samples;
        // The worker's count can exceed the placeholder's by one: that last value is not shown.
        for (std::size_t i = from; i < job->values.size() && i < shown.size(); ++i) shown[i] = job->values[i];
        const qint64 now = clock();
        // Limits repaints while values stream in. The finished data is announced separately by
        // _extractFromData, so a skipped notice loses nothing.
        if (now - job->lastNotice > kNoticeInterval) {
            job->lastNotice = now;
            _notify(job->path);
        }
    }
}

void WaveformExtractionSingleton::_notify(const QString& path) {
    // The receivers are collected before any is called: a callback may add, remove or delete
    // listeners, which would invalidate a loop over extractListeners. A QPointer turns null when
    // its manager is deleted.
    std::vector<QPointer<WaveformStateManager>> told;
    for (WaveformStateManager* manager : extractListeners)
        if (manager->audioPath() == path && !manager->isDisposed()) told.emplace_back(manager);
    for (const auto& manager : told)
        if (manager) manager->_onExtractNews(path);
}

double WaveformExtractionSingleton::average(std::int64_t startMs, std::int64_t endMs, const WaveformData& data) {
    const auto n = std::int64_t(data.samples.size());
    const std::int64_t d = data.durationMs;
    if (n == 0 || d <= 0) return 0;
    // Maps time to an index: with 250 values over 10,000 ms, 1000 ms gives 25 and 1200 ms gives
    // 30, so indexes 25 to 29 are averaged. Times past the end are held at the last index.
    const std::int64_t i0 = std::min(startMs * n / d, n - 1);
    const std::int64_t i1 = std::min(endMs * n / d, n - 1);
    // A range narrower than one value, such as 1000 to 1030 ms, maps both ends to 25 and answers
    // that single value. A negative start is raised to index 0.
    if (i1 <= i0) return data.samples[std::size_t(std::max<std::int64_t>(i0, 0))];
    double sum = 0;
    std::int64_t count = 0;
    for (std::int64_t i = std::max<std::int64_t>(i0, 0); i < i1; ++i) {
        sum += std::abs(data.samples[std::size_t(i)]);
        ++count;
    }
    // The divisor is at least 1, so a range lying wholly before the start gives 0 instead of
    // dividing by zero.
    return sum / double(std::max<std::int64_t>(count, 1));
}

} // namespace tressel
