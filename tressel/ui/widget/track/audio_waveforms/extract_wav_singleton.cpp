#include "tressel/ui/widget/track/audio_waveforms/extract_wav_singleton.h"

#include <QDebug>
#include <exception>

namespace tressel {

namespace {

QCoro::Task<QString> convertNothing(QString) { co_return QString(); }

} // namespace

ExtractWavSingleton* ExtractWavSingleton::_instance = nullptr;

ExtractWavSingleton& ExtractWavSingleton::instance() {
    if (!_instance) _instance = new ExtractWavSingleton(); // lives until the process ends
    return *_instance;
}

ExtractWavSingleton::ExtractWavSingleton() : _converter(convertNothing) {}

void ExtractWavSingleton::setConverter(Converter converter) {
    _converter = converter ? std::move(converter) : Converter(convertNothing);
}

QCoro::Task<> ExtractWavSingleton::_processQueue() {
    if (_processing) co_return;
    _processing = true;
    while (!queue.isEmpty()) {
        const QString path = queue.takeFirst();
        _processed.append(path);
        try {
            const Converter converter = _converter;
            const QString wav = co_await converter(path);
            qInfo().noquote() << QStringLiteral("File converted: ") + wav;
        } catch (const std::exception& e) {
            qInfo().noquote() << QStringLiteral("Error converting file: ") + QString::fromUtf8(e.what());
        } catch (...) {
            qInfo().noquote() << QStringLiteral("Error converting file: unknown error");
        }
    }
    _processing = false;
}

} // namespace tressel
