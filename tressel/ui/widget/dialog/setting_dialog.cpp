/*
 * Builds the settings rows and applies each choice straight to the object that holds it: the
 * config, the viewport model, the language provider or the service client. The combo boxes keep no
 * face text of their own; their painters read the dialog's members, so a handler changes a member
 * and calls _refresh to repaint. Device reports rebuild the id and label list and take the same
 * route. The dialog is registered with the device feed as a raw listener from the end of
 * construction until destruction.
 */
#include "tressel/ui/widget/dialog/setting_dialog.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "sorbel/sorbel.h"
#include "tressel/app_config/app_config.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/image_button.h"

namespace tressel {
namespace {

// The fixed width makes the combo boxes of all rows start at the same x position.
QLabel* rowLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::uiFont(12));
    label->setFixedWidth(100);
    return label;
}

} // namespace

// Binds the three functions to the shared enumerator. A caller can pass a feed with other
// functions, and the dialog also copes with empty ones.
DeviceFeed DeviceFeed::enumerator() {
    DeviceFeed feed;
    feed.currentDevices = [] { return AudioDeviceEnumerator::instance().devices; };
    feed.join = [](AudioDeviceListListener* l) { AudioDeviceEnumerator::instance().addListener(l); };
    feed.leave = [](AudioDeviceListListener* l) { AudioDeviceEnumerator::instance().removeListener(l); };
    return feed;
}

// The order matters: the lists and face texts are set before the boxes whose painters read them,
// and the feed is joined last because a report refreshes those boxes.
SettingDialog::SettingDialog(AppConfig& config, TrackViewportModel& viewport, LanguageProvider& language,
                             sorbel::Sorbel& client, QWidget* parent, DeviceFeed devices)
    : FramedDialog(QSize(360, LanguageProvider::isEnglish() ? 220 : 210), parent),
      _config(config),
      _viewport(viewport),
      _language(language),
      _client(client),
      _feed(std::move(devices)),
      _proxyFlag(client.useSystemProxy),
      _defaultDeviceName(LanguageProvider::getDefault()) {
    setObjectName(QStringLiteral("settingDialog"));
    const S& s = S::of(this);
    _devices = {{QString::fromLatin1(kDefaultDeviceId), _defaultDeviceName}};
    // An empty setting means the default device, so the member holds an id even when nothing was
    // configured.
    _audioDeviceId = config.inputDevice.isEmpty() ? QString::fromLatin1(kDefaultDeviceId) : config.inputDevice;
    _languages = LanguageProvider::languageItems();
    _waves = {{LanguageProvider::closeAudioChart(), 0}, {LanguageProvider::showAudioChart(), 1}};
    _waveText = viewport.showWaveform() ? LanguageProvider::showAudioChart() : LanguageProvider::closeAudioChart();
    _languageText = LanguageProvider::selectedLanguageCode() == QLatin1String("en") ? QStringLiteral("English")
                                                                                   : QStringLiteral("简体中文");

    auto* column = titledColumn(s.settings());

    auto* content = new QVBoxLayout();
    content->setContentsMargins(16, 10, 16, 10);
    content->setSpacing(8);
    column->addLayout(content, 1);

    // Captures by reference, which is fine because it is called only while the constructor runs.
    auto addRow = [&](const QString& label, QWidget* box) {
        auto* row = new QHBoxLayout();
        row->setSpacing(0);
        row->addWidget(rowLabel(label, this));
        box->setFixedHeight(24);
        row->addWidget(box, 1);
        content->addLayout(row);
    };

    // The first painter draws the closed face from _languageText at paint time, the second draws
    // one list entry, and the last callback receives the chosen item.
    _languageBox = new CustomComboBox<LanguageItem>(
        [this](QPainter& p, const QRect& r, bool hl) { _buildComboBoxItem(p, r, hl, true, _languageText); }, _languages, 24,
        [](QPainter& p, const QRect& r, const LanguageItem& item, bool hl) { _buildComboBoxItem(p, r, hl, false, item.name); },
        [this](const LanguageItem& item) { _selectLanguage(item); }, this);
    addRow(s.chooseLanguage(), _languageBox);

    // The list starts empty; _refresh fills it with ids from _devices. Labels are looked up while
    // painting, so a renamed device needs a repaint but no new item list.
    _micBox = new CustomComboBox<QString>(
        [this](QPainter& p, const QRect& r, bool hl) { _buildComboBoxItem(p, r, hl, true, micFaceText()); }, {}, 24,
        [this](QPainter& p, const QRect& r, const QString& id, bool hl) { _buildComboBoxItem(p, r, hl, false, _labelOf(id)); },
        [this](const QString& id) { _selectDevice(id); }, this);
    addRow(s.mic(), _micBox);

    _waveBox = new CustomComboBox<AudioWaveItem>(
        [this](QPainter& p, const QRect& r, bool hl) { _buildComboBoxItem(p, r, hl, true, _waveText); }, _waves, 24,
        [](QPainter& p, const QRect& r, const AudioWaveItem& item, bool hl) { _buildComboBoxItem(p, r, hl, false, item.label); },
        [this](const AudioWaveItem& item) { _selectWaveform(item); }, this);
    addRow(s.showaudiopicture(), _waveBox);

    auto* group = new QGroupBox(s.networkProxy(), this);
    group->setFont(style::uiFont(11));
    group->setStyleSheet(QStringLiteral("QGroupBox{border:1px solid #DDDDDD;margin-top:8px;}"
                                        "QGroupBox::title{subcontrol-origin:margin;left:8px;padding:0 2px;}"));
    auto* proxyRow = new QHBoxLayout(group);
    proxyRow->setContentsMargins(10, 12, 10, 6);
    proxyRow->setSpacing(6);
    auto* check = new QLabel(group);
    check->setFixedSize(16, 16);
    check->setScaledContents(true);
    check->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so the image and its caption both send their events through
    // eventFilter and act as one check box.
    check->installEventFilter(this);
    _proxyCheck = check;
    _proxyText = new QLabel(s.systemProxy(), group);
    _proxyText->setTextFormat(Qt::PlainText);
    _proxyText->setFont(style::uiFont(12));
    _proxyText->setCursor(Qt::PointingHandCursor);
    _proxyText->installEventFilter(this);
    proxyRow->addWidget(check);
    proxyRow->addWidget(_proxyText);
    proxyRow->addStretch(1);
    content->addWidget(group);

    // Joins the device list and takes its current state.
    if (_feed.join) {
        // Joining before reading the current list means that a change between the two steps still
        // reaches the dialog. _joined tells the destructor that there is a registration to undo.
        _feed.join(this);
        _joined = true;
    }
    // Without a source function the empty list leaves just the default entry.
    onDeviceListChanged(_feed.currentDevices ? _feed.currentDevices() : QList<AudioDeviceInfo>{});
    _refresh();
}

SettingDialog::~SettingDialog() {
    // The feed was given a raw pointer, so the dialog must leave before it is gone or a later
    // report would call a destroyed object.
    if (_joined && _feed.leave) _feed.leave(this);
}

void SettingDialog::onDeviceListChanged(const QList<AudioDeviceInfo>& devices) {
    // Starting afresh drops devices that are no longer reported. For example, reports (a, Mic),
    // (b, Line), (a, USB) give default, a = USB, b = Line. A device whose id is "default" relabels
    // the first entry in the same way.
    _devices = {{QString::fromLatin1(kDefaultDeviceId), _defaultDeviceName}};
    for (const AudioDeviceInfo& device : devices) {
        bool replaced = false;
        for (auto& entry : _devices) {
            if (entry.first == device.id) {
                entry.second = device.name;
                replaced = true;
                break;
            }
        }
        if (!replaced) _devices.append({device.id, device.name});
    }
    // The selected id is left alone here even if its device has vanished; micFaceText deals with
    // that case.
    _refresh();
}

// Gives an empty string for an id that is not listed.
QString SettingDialog::_labelOf(const QString& id) const {
    for (const auto& [entryId, label] : _devices)
        if (entryId == id) return label;
    return {};
}

// When the selected device is not listed, the face shows the default label, while _audioDeviceId
// and the config keep the old id. If the device is reported again, its own name returns without a
// new choice.
QString SettingDialog::micFaceText() const {
    for (const auto& [id, label] : _devices)
        if (id == _audioDeviceId) return label;
    return _labelOf(QString::fromLatin1(kDefaultDeviceId));
}

void SettingDialog::_selectLanguage(const LanguageItem& item) {
    // The locale is set only when the code differs; the hint and the new face text follow in both
    // cases.
    if (item.code != LanguageProvider::selectedLanguageCode()) _language.setLocale(AppLocale(item.code));
    const S& s = S::of(this);
    MessageDialog<int> hint{LanguageProvider::isEnglish() ? QSizeF(320, 140) : QSizeF(200, 140), s.hint(),
                            s.enableByRestart(), {{s.confirm(), 1}}, Qt::AlignRight};
    // The hint is placed over the parent where there is one, so it does not depend on this dialog
    // staying open.
    QWidget* over = parentWidget() ? parentWidget() : this;
    // The hint is captured by copy because this function returns before the box is closed. The
    // QPointer turns null if the widget is destroyed before the task starts, and then nothing is
    // shown.
    detach([hint, over = QPointer<QWidget>(over)]() -> QCoro::Task<> {
        if (over) {
            auto showing = hint.show(over);
            co_await showing;
        }
    }, "restart hint");
    _languageText = item.name;
    _refresh();
}

void SettingDialog::_selectWaveform(const AudioWaveItem& item) {
    const bool on = item.value == 1;
    // Listeners are notified only on a real change; choosing the current entry again just rewrites
    // the same config value and label.
    if (on != _viewport.showWaveform()) {
        _viewport.setShowWaveform(on);
        _viewport.notifyListeners();
    }
    _config.waveform = on;
    _waveText = item.label;
    _refresh();
}

void SettingDialog::_selectDevice(const QString& id) {
    _audioDeviceId = id;
    // Choosing the default entry stores the id "default" itself, not an empty string; the
    // constructor reads both the same way.
    _config.inputDevice = id;
    _refresh();
}

void SettingDialog::_toggleProxy() {
    // _proxyFlag is a copy taken from the client at construction, so both are written together to
    // stay equal.
    _proxyFlag = !_proxyFlag;
    _client.useSystemProxy = _proxyFlag;
    _refresh();
}

bool SettingDialog::eventFilter(QObject* watched, QEvent* event) {
    // Acts on the left button's release and consumes it; other events, including releases of other
    // buttons, go on to the base class.
    if ((watched == _proxyCheck || watched == _proxyText) && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            _toggleProxy();
            return true;
        }
    }
    return FramedDialog::eventFilter(watched, event);
}

void SettingDialog::_refresh() {
    QStringList ids;
    for (const auto& entry : _devices) ids.append(entry.first);
    // The items are replaced only when the ids or their order differ, so an ordinary choice or a
    // pure rename leaves the list as it is and relies on the repaint below.
    if (_micBox && _micBox->items() != ids) _micBox->setItems(ids);
    if (auto* check = qobject_cast<QLabel*>(_proxyCheck)) {
        check->setPixmap(assetPixmap(_proxyFlag ? QStringLiteral("assets/images/checkbox_checked.png")
                                                : QStringLiteral("assets/images/checkbox_unchecked.png")));
    }
    update();
    for (QWidget* box : {static_cast<QWidget*>(_languageBox), static_cast<QWidget*>(_micBox), static_cast<QWidget*>(_waveBox)})
        if (box) box->update();
}

// Shared by the three combo boxes. A face shows highlighting as a blue border around white,
// whereas a list entry shows it as a blue fill with white text.
void SettingDialog::_buildComboBoxItem(QPainter& painter, const QRect& rect, bool highlighted, bool isFace,
                                       const QString& text) {
    // The save and restore pair keeps the pen, font and clip set here from leaking into what the
    // caller paints next.
    painter.save();
    if (isFace) {
        painter.fillRect(rect, Qt::white);
        painter.setPen(highlighted ? style::kBlue : QColor(0xDD, 0xDD, 0xDD));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        // For a 100 x 24 face at the origin, right() is 99, so the arrow starts at x = 81 and y =
        // 5.
        drawImage(painter, QRectF(rect.right() - 18, rect.top() + (rect.height() - 14) / 2.0, 14, 14),
                  assetPixmap(QStringLiteral("assets/images/xiala.png")));
    } else {
        painter.fillRect(rect, highlighted ? style::kBlue : QColor(Qt::white));
        painter.setPen(highlighted ? Qt::white : Qt::black);
    }
    painter.setFont(style::uiFont(12));
    // A face gives up 22 pixels on the right for the arrow: at width 100 the text covers x = 2 to
    // 77 and is clipped short of the arrow at 81.
    const QRect textRect = rect.adjusted(2, 0, isFace ? -22 : -2, 0);
    painter.setClipRect(textRect);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    painter.restore();
}

} // namespace tressel
