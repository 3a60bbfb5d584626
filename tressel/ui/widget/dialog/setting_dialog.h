#pragma once
// SettingDialog: the language (effective at the next start), the microphone for narration, the
// timeline's waveform display and the use of the system proxy for the service requests. Every
// choice takes effect when it is made; there is no OK or Cancel.
//
// The microphone list follows the host's device reports while the dialog is open:
// joins the dialog to the device list when it opens and leaves it when it closes (see
// DeviceFeed), and hands every report to onDeviceListChanged. The microphone and waveform
// choices change AppConfig in memory (the next flush writes them), the language goes to the
// settings store at once, and the proxy flag lives in the service client only. A click beside
// the dialog does not close it. UI thread only.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

#include "tressel/embeded_plugin/audio_device_enumerator.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/parts/custom_combo_box.h"

class QLabel;

namespace sorbel {
class Sorbel;
}

namespace tressel {

class AppConfig;
class TrackViewportModel;
class SettingDialog;

// How the dialog reaches the host's device list: the current list, and joining and leaving
// its listeners (which hear onDeviceListChanged on every report in between).
struct DeviceFeed {
    std::function<QList<AudioDeviceInfo>()> currentDevices;
    std::function<void(AudioDeviceListListener*)> join;
    std::function<void(AudioDeviceListListener*)> leave;

    // AudioDeviceEnumerator::instance().
    static DeviceFeed enumerator();
};

class SettingDialog : public FramedDialog, public AudioDeviceListListener {
    Q_OBJECT
public:
    struct AudioWaveItem {
        QString label;
        int value; // 1 shows waveforms, 0 hides them
    };

    static constexpr const char* kDefaultDeviceId = "default";

    SettingDialog(AppConfig& config, TrackViewportModel& viewport, LanguageProvider& language, sorbel::Sorbel& client,
                  QWidget* parent, DeviceFeed devices = DeviceFeed::enumerator());
    ~SettingDialog() override;

    // The host's current input devices: "default" first, then each device in list order (a
    // later device with an id already listed replaces that label in place).
    void onDeviceListChanged(const QList<AudioDeviceInfo>& devices) override;

    void _selectLanguage(const LanguageItem& item);
    void _selectWaveform(const AudioWaveItem& item);
    void _selectDevice(const QString& id);
    void _toggleProxy();

    // id -> label in list order.
    const QList<QPair<QString, QString>>& devices() const { return _devices; }
    const QString& audioDeviceId() const { return _audioDeviceId; }
    QString micFaceText() const;
    const QString& languageFaceText() const { return _languageText; }
    const QString& waveFaceText() const { return _waveText; }
    bool proxyFlag() const { return _proxyFlag; }

    CustomComboBox<LanguageItem>* languageBox() const { return _languageBox; }
    CustomComboBox<QString>* micBox() const { return _micBox; }
    CustomComboBox<AudioWaveItem>* waveBox() const { return _waveBox; }
    QWidget* proxyCheck() const { return _proxyCheck; }
    QLabel* proxyText() const { return _proxyText; }

    // One face (`isFace`) or list entry of the combo boxes.
    static void _buildComboBoxItem(QPainter& painter, const QRect& rect, bool highlighted, bool isFace,
                                   const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString _labelOf(const QString& id) const;
    void _refresh();

    AppConfig& _config;
    TrackViewportModel& _viewport;
    LanguageProvider& _language;
    sorbel::Sorbel& _client;
    DeviceFeed _feed;

    bool _proxyFlag;
    QString _defaultDeviceName;
    QList<QPair<QString, QString>> _devices;
    QString _audioDeviceId;
    QList<LanguageItem> _languages;
    QList<AudioWaveItem> _waves;
    QString _waveText;
    QString _languageText;

    CustomComboBox<LanguageItem>* _languageBox = nullptr;
    CustomComboBox<QString>* _micBox = nullptr;
    CustomComboBox<AudioWaveItem>* _waveBox = nullptr;
    QWidget* _proxyCheck = nullptr;
    QLabel* _proxyText = nullptr;
    bool _joined = false;
};

} // namespace tressel
