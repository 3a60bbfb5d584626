#pragma once
// WaveformExtractionSingleton: the amplitudes of every source on the timeline, one value per
// 40 ms, extracted from the source's WAV copy (or from the source itself when that is a WAV)
// and kept for the whole run.
//
// The timeline hands over its sources at every layout (loadWaveforms). Each trigger (a layout,
// switching waveforms on, the end of an extraction, the end of a conversion) starts at most
// one extraction, 200 ms later, of the first source in timeline order that is neither running,
// complete nor known to fail; at most kMaxInWork run at once. An extraction first stores a
// placeholder of zeros sized from the media duration, reads the header on this thread to size
// it exactly, then lets a worker thread read the samples; the values are copied into the
// placeholder as batches arrive, so the views draw the waveform growing, and the registered
// WaveformStateManagers of that source are told at most every kNoticeInterval and once at the
// end. A source whose extraction failed (its copy is not made yet, or is damaged) is picked
// again only after a new conversion of its path ended.
//
// User-interface thread only; the workers share nothing with it but their ports.
#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "tressel/embeded_plugin/media_info.h"
#include "tressel/ui/widget/track/audio_waveforms/waveform_data.h"

namespace tressel {

class WaveformStateManager;

// The timeline's sources in track and slice order, each path once.
using WaveformSources = std::vector<std::pair<QString, std::optional<MediaInfo>>>;

class WaveformExtractionSingleton {
public:
    static constexpr int kMaxInWork = 4;
    static constexpr std::chrono::milliseconds kStartDelay{200};
    static constexpr qint64 kNoticeInterval = 100; // ms
    // A placeholder for a source of unknown (or implausible) length covers this much.
    static constexpr qint64 kUnknownDurationMs = 30000;

    static WaveformExtractionSingleton& instance();

    bool showWaveform = true;
    QHash<QString, std::shared_ptr<WaveformData>> waveformCache;
    WaveformSources pendingSources;
    std::vector<WaveformStateManager*> extractListeners;
    QStringList inWorkPaths;

    // The data of `path`, complete or not; null when there are none.
    std::shared_ptr<WaveformData> find(const QString& path) const;

    void loadWaveforms(bool show, WaveformSources sources);
    void setShowwWaveform(bool flag);
    void addListener(WaveformStateManager* manager);
    void removeListener(WaveformStateManager* manager);

    void _processQueue();
    QCoro::Task<> _extractFromData(QString path, std::optional<MediaInfo> info);
    // Reads `file` into `placeholder` as values arrive and answers all values read.
    QCoro::Task<WaveformData> generateTrueWaveform(QString file, QString path, std::shared_ptr<WaveformData> placeholder);
    // A conversion of `path` ended: a source that failed before may succeed now.
    void _onConversionEnded(const QString& path);

    // The value of one bar: the samples from startMs to endMs of the source.
    static double average(std::int64_t startMs, std::int64_t endMs, const WaveformData& data);

    // The milliseconds the notices are spaced by; tests replace it.
    std::function<qint64()> clock;

private:
    struct _Extraction;
    WaveformExtractionSingleton();
    void _notify(const QString& path);
    void _takeMessages(const std::shared_ptr<_Extraction>& job);

    static WaveformExtractionSingleton* _instance;

    // How many conversions of a path ended, and at which count its extraction last failed.
    QHash<QString, int> _conversionEnds;
    QHash<QString, int> _failedAt;
    // The flag printed when the queue last held back; nothing before the first hold.
    std::optional<bool> _heldWith;
};

} // namespace tressel
