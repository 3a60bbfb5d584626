#pragma once
// WaveformStateManager: one per slice view. It registers the view with the waveform
// extraction for news about its source and notifies (changed) when values arrive, when its
// state changes and when an error is reported; the view repaints on that.
//
// loadAudio does not wait for the extraction: it registers and is finished at once. A disposed
// manager is off the extraction's list, has no listeners and refuses to load.
// User-interface thread only.
#include <QObject>
#include <QString>
#include <optional>

namespace tressel {

enum class WaveformState { idle, loading, finished, error };

class WaveformStateManager : public QObject {
    Q_OBJECT
public:
    explicit WaveformStateManager(QObject* parent = nullptr) : QObject(parent) {}
    ~WaveformStateManager() override;

    WaveformState state() const { return _state; }
    const std::optional<QString>& errorText() const { return _errorText; }
    const QString& audioPath() const { return _audioPath; }
    bool isDisposed() const { return _isDisposed; }

    // Registers for news about `path` unless its data are complete already.
    void loadAudio(const QString& path);
    void dispose();

    // The news from the extraction: values for `path` arrived.
    void _onExtractNews(const QString& path);

signals:
    void changed();

private:
    void _setState(WaveformState state);
    void _reportError(const QString& text);
    void _clearError();

    WaveformState _state = WaveformState::idle;
    std::optional<QString> _errorText;
    QString _audioPath;
    bool _isDisposed = false;
};

} // namespace tressel
