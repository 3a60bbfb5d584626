/*
 * Keeps the latest input devices and passes each host report on to the registered listeners;
 * start() only asks, and the reports arrive through the three notification methods.
 */
#include "tressel/embeded_plugin/audio_device_enumerator.h"

#include <QDebug>

#include "tressel/embeded_plugin/embeded_platform.h"

namespace tressel {

AudioDeviceEnumerator& AudioDeviceEnumerator::instance() {
    static AudioDeviceEnumerator enumerator;
    return enumerator;
}

void AudioDeviceEnumerator::start() {
    try {
        EmbededPlatform::instance().host().startAudioDeviceEnumerator();
    } catch (const std::exception& e) {
        qWarning() << "startAudioDeviceEnumerator failed:" << e.what();
    }
}

void AudioDeviceEnumerator::addListener(AudioDeviceListListener* listener) {
    // Null and duplicates are ignored, so a listener is told once per event. The list holds plain
    // pointers and owns nothing: a listener has to be removed before it is destroyed.
    if (listener && !listeners.contains(listener)) listeners.append(listener);
}

void AudioDeviceEnumerator::removeListener(AudioDeviceListListener* listener) { listeners.removeAll(listener); }

void AudioDeviceEnumerator::onDeviceListChanged(const QList<AudioDeviceInfo>& all) {
    QList<AudioDeviceInfo> inputs;
    for (const auto& d : all)
        if (d.isInput) inputs.append(d);
    // Listeners run before devices is replaced, so during the call devices still holds the
    // previous list while the argument holds the new one.
    for (AudioDeviceListListener* listener : listeners) listener->onDeviceListChanged(inputs);
    devices = inputs;
    qDebug() << "audio input devices:" << devices.size();
}

void AudioDeviceEnumerator::onDefaultInputDeviceChanged() {
    for (AudioDeviceListListener* listener : listeners) listener->onDefaultInputDeviceChanged();
}

void AudioDeviceEnumerator::onDefaultOutputDeviceChanged() {
    for (AudioDeviceListListener* listener : listeners) listener->onDefaultOutputDeviceChanged();
}

} // namespace tressel
