/*
 * Holds a view's registration with the waveform extraction and passes the extraction's news on as
 * the changed signal. loadAudio runs through loading to finished within one call, so finished
 * means registered or already complete, not that values have arrived. _setState, _reportError and
 * _clearError keep the state and the error text in step, and dispose cuts both the incoming news
 * and the outgoing signal.
 */
#include "tressel/ui/widget/track/audio_waveforms/waveform_state_manager.h"

#include <QDebug>
#include <exception>

#include "tressel/ui/widget/track/audio_waveforms/waveform_extraction_singleton.h"

namespace tressel {

WaveformStateManager::~WaveformStateManager() {
    // The extraction keeps plain pointers to its listeners.
    WaveformExtractionSingleton::instance().removeListener(this);
}

void WaveformStateManager::loadAudio(const QString& path) {
    if (_state == WaveformState::loading) return;
    if (_isDisposed) {
        _reportError(QStringLiteral("WaveformStateManager has been disposed - cannot load audio"));
        return;
    }
    try {
        WaveformExtractionSingleton& extraction = WaveformExtractionSingleton::instance();
        if (const auto data = extraction.find(path); data && data->isComplete) {
            _setState(WaveformState::finished);
            return;
        }
        // Set before registering, because _onExtractNews drops news about a path other than this
        // one.
        _audioPath = path;
        extraction.addListener(this);
        _clearError();
        _setState(WaveformState::loading);
        // Slots connected directly to changed have run by now, and one of them may have called
        // dispose.
        if (_isDisposed) {
            _reportError(QStringLiteral("WaveformStateManager was disposed during loading"));
            return;
        }
        _setState(WaveformState::finished);
    } catch (const std::exception& e) {
        if (!_isDisposed) _reportError(QStringLiteral("Failed to load audio: ") + QString::fromUtf8(e.what()));
    }
}

void WaveformStateManager::dispose() {
    WaveformExtractionSingleton::instance().removeListener(this);
    disconnect(this, nullptr, nullptr, nullptr);
    _isDisposed = true;
}

void WaveformStateManager::_onExtractNews(const QString& path) {
    if (path == _audioPath && !_isDisposed) emit changed();
}

void WaveformStateManager::_setState(WaveformState state) {
    if (state == _state) return;
    _state = state;
    emit changed();
}

void WaveformStateManager::_reportError(const QString& text) {
    // The same text again neither logs nor signals until _clearError has reset it.
    if (_errorText && *_errorText == text) return;
    qInfo().noquote() << QStringLiteral("WaveformState error: ") + text;
    _errorText = text;
    _state = WaveformState::error;
    emit changed();
}

void WaveformStateManager::_clearError() {
    if (_errorText) _errorText.reset();
    // Falls back to idle without a signal of its own; the one below is sent even when there was no
    // error.
    if (_state == WaveformState::error) _state = WaveformState::idle;
    emit changed();
}

} // namespace tressel
