#pragma once
// AudioDeviceEnumerator: the audio input devices the host reports, and who listens to them.
// User-interface thread only; a listener must not add or remove listeners while notified.
#include <QList>
#include <QString>

namespace tressel {

struct AudioDeviceInfo {
    QString id;   // the host's device id
    QString name; // shown to the user
    bool isInput = false;

    bool operator==(const AudioDeviceInfo&) const = default;
};

class AudioDeviceListListener {
public:
    virtual ~AudioDeviceListListener() = default;
    virtual void onDeviceListChanged(const QList<AudioDeviceInfo>& devices) = 0;
    virtual void onDefaultInputDeviceChanged() {}
    virtual void onDefaultOutputDeviceChanged() {}
};

class AudioDeviceEnumerator {
public:
    static AudioDeviceEnumerator& instance();

    // Asks the host to report the devices now and after every change (not awaited).
    void start();
    void addListener(AudioDeviceListListener* listener);
    void removeListener(AudioDeviceListListener* listener);

    // The host's report of all devices: keeps the inputs, tells the listeners, stores them.
    void onDeviceListChanged(const QList<AudioDeviceInfo>& all);
    void onDefaultInputDeviceChanged();
    void onDefaultOutputDeviceChanged();

    QList<AudioDeviceListListener*> listeners;
    QList<AudioDeviceInfo> devices;
};

} // namespace tressel
