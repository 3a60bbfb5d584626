// Settings dialog: the microphone map as devices come and go, the language and waveform
// choices and where they are stored, the proxy flag of the service client.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSettings>
#include <QTest>

#include "controls/control_test_support.h"
#include "support/list_picking.h"
#include "sorbel/sorbel.h"
#include "support/temp_home.h"
#include "tressel/app_config/app_config.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/dialog/setting_dialog.h"

using namespace tressel;
using namespace tressel::testing;

namespace {

using DeviceMap = QList<QPair<QString, QString>>;

// Everything the dialog is given lives here and must outlast it. home stands first, so it exists
// before config takes a path inside it and is removed after all the others.
struct SettingFixture : ::testing::Test {
    test::TempHome home;
    std::unique_ptr<QWidget> window = shownWindow();
    AppConfig config{IniDocument{}, home.file("AppConfig.ini")};
    TrackViewportModel viewport;
    LanguageProvider language;
    sorbel::Sorbel client;
    QList<AudioDeviceInfo> current;
    QList<AudioDeviceListListener*> listeners;

    void SetUp() override {
        language.loadLocale(); // nothing stored: Chinese
    }
    // Runs before the members are destroyed, so dialogs left open by a test, such as a restart
    // hint, close while the objects they were given still exist.
    void TearDown() override {
        DialogStack::of(window.get()).closeAll();
        settle();
    }

    // Opens the dialog on a device feed the test controls. The first list is whatever current
    // holds, so a test fills it before this call; result then follows this dialog's end.
    SettingDialog* open() {
        DeviceFeed feed;
        feed.currentDevices = [this] { return current; };
        // Listeners are only noted here; report() is what calls them.
        feed.join = [this](AudioDeviceListListener* d) { listeners.append(d); };
        feed.leave = [this](AudioDeviceListListener* d) { listeners.removeAll(d); };
        auto* dialog = new SettingDialog(config, viewport, language, client, window.get(), feed);
        result = watch(openDialog(dialog));
        return dialog;
    }
    // current is replaced before the listeners are told, so a listener that asks the feed again
    // gets the same list it was notified with.
    void report(QList<AudioDeviceInfo> devices) {
        current = std::move(devices);
        for (AudioDeviceListListener* d : listeners) d->onDeviceListChanged(current);
    }
    // Null while the settings dialog itself is on top or the stack is empty, which is what the
    // waits for the hint rely on.
    MessageDialogView* hint() { return qobject_cast<MessageDialogView*>(DialogStack::of(window.get()).top()); }
    std::shared_ptr<Outcome<int>> result;
};

TEST_F(SettingFixture, EveryEntryOfEveryListCanBeChosenWhereTheUserSeesIt) {
    for (int i = 0; i < 12; ++i) current.append({QStringLiteral("mic-%1").arg(i), QStringLiteral("Microphone %1").arg(i)});
    SettingDialog* dialog = open();
    // Entries are picked on the shown list, so the dialog must be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    for (int i = 0; i < dialog->languageBox()->items().size(); ++i) {
        CustomComboBox<LanguageItem>* box = dialog->languageBox();
        // pickEntry gives back an empty text when the pick worked; otherwise the text goes into
        // the failure message.
        const QString met = test::pickEntry(box, [box] { return box->listView(); }, i);
        EXPECT_TRUE(met.isEmpty()) << "language " << i << ": " << met.toStdString();
        EXPECT_EQ(dialog->languageFaceText(), box->items().at(i).name);
        // The restart hint that a language choice brings.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hint() != nullptr; }, 5000));
        // The hint lies above the settings dialog and has to be gone before the next entry can be
        // picked.
        hint()->done(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return DialogStack::of(window.get()).top() == dialog; }, 5000));
    }
    // Twelve reported microphones and the default entry.
    ASSERT_EQ(dialog->micBox()->items().size(), 13);
    for (int i = 0; i < dialog->micBox()->items().size(); ++i) {
        CustomComboBox<QString>* box = dialog->micBox();
        const QString met = test::pickEntry(box, [box] { return box->listView(); }, i);
        EXPECT_TRUE(met.isEmpty()) << "microphone " << i << ": " << met.toStdString();
        EXPECT_EQ(dialog->audioDeviceId(), box->items().at(i));
        EXPECT_EQ(config.inputDevice, box->items().at(i));
    }
    for (int i = 0; i < dialog->waveBox()->items().size(); ++i) {
        CustomComboBox<SettingDialog::AudioWaveItem>* box = dialog->waveBox();
        const QString met = test::pickEntry(box, [box] { return box->listView(); }, i);
        EXPECT_TRUE(met.isEmpty()) << "waveform " << i << ": " << met.toStdString();
        EXPECT_EQ(dialog->waveFaceText(), box->items().at(i).label);
        // The stored setting is a bool, the entry an int: 1 means the waveform is shown.
        EXPECT_EQ(config.waveform, box->items().at(i).value == 1);
    }
    dialog->done(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, 5000));
}

TEST_F(SettingFixture, TheDeviceMapStartsWithDefaultAndLaterIdsReplaceEarlierLabels) {
    // Id "a" comes twice: it keeps its first place but takes the later label. The reported
    // "default" renames the default entry, which stays at the front although it came last.
    current = {{"a", "Mic A"}, {"b", "Mic B"}, {"a", "Mic A (USB)"}, {"default", "System"}};
    SettingDialog* dialog = open();
    EXPECT_EQ(dialog->devices(), (DeviceMap{{"default", "System"}, {"a", "Mic A (USB)"}, {"b", "Mic B"}}));
    EXPECT_EQ(dialog->micBox()->items(), (QStringList{"default", "a", "b"}));
    EXPECT_EQ(listeners.size(), 1);

    // The label "System" goes with the device that brought it, and the default entry falls back to
    // its own text.
    report({});
    EXPECT_EQ(dialog->devices(), (DeviceMap{{"default", "默认"}})); // with no device only the default
    dialog->done(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, 5000));
    settle();
    EXPECT_TRUE(listeners.isEmpty()); // left when it closed
}

// No feed is passed here, so the dialog listens to the process-wide enumerator instead of the
// fixture's lists.
TEST_F(SettingFixture, FollowsTheHostsInputDevicesWhileOpen) {
    AudioDeviceEnumerator& devices = AudioDeviceEnumerator::instance();
    // The last member tells inputs from outputs: "out-1" is not offered as a microphone.
    devices.onDeviceListChanged({{"in-1", "Line In", true}, {"out-1", "Speakers", false}});
    auto* dialog = new SettingDialog(config, viewport, language, client, window.get());
    result = watch(openDialog(dialog));
    EXPECT_EQ(dialog->devices(), (DeviceMap{{"default", "默认"}, {"in-1", "Line In"}}));
    // Each report replaces the whole list, so "in-1" is gone and not merged with "in-2".
    devices.onDeviceListChanged({{"in-2", "Headset", true}});
    EXPECT_EQ(dialog->devices(), (DeviceMap{{"default", "默认"}, {"in-2", "Headset"}}));
    EXPECT_TRUE(devices.listeners.contains(dialog));
    dialog->done(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return result->done; }, 5000));
    settle();
    EXPECT_TRUE(devices.listeners.isEmpty());
    // The enumerator outlives this test, so its list is emptied for the ones that follow.
    devices.onDeviceListChanged({});
}

// The label follows the devices present while the stored id does not, so a microphone that is
// plugged in again is chosen again without the user doing anything.
TEST_F(SettingFixture, AnUnpluggedMicrophoneShowsDefaultWhileTheStoredIdStays) {
    config.inputDevice = "usb";
    current = {{"usb", "USB Mic"}};
    SettingDialog* dialog = open();
    EXPECT_EQ(dialog->audioDeviceId(), "usb");
    EXPECT_EQ(dialog->micFaceText(), "USB Mic");
    // "usb" is no longer in the list, so the face falls back to the default label, but neither the
    // dialog's id nor the config may change.
    report({{"int", "Internal"}});
    EXPECT_EQ(dialog->micFaceText(), "默认");
    EXPECT_EQ(dialog->audioDeviceId(), "usb");
    EXPECT_EQ(config.inputDevice, "usb");
    report({{"int", "Internal"}, {"usb", "USB Mic"}});
    EXPECT_EQ(dialog->micFaceText(), "USB Mic");

    // Only a choice made by the user changes the stored id.
    dialog->_selectDevice("int");
    EXPECT_EQ(config.inputDevice, "int");
    EXPECT_EQ(dialog->micFaceText(), "Internal");
    EXPECT_FALSE(QFile::exists(config.configPath)); // in memory only
}

// Nothing is stored and no device is reported, so the default entry is the only one there is.
TEST_F(SettingFixture, NoConfiguredDeviceChoosesDefault) {
    SettingDialog* dialog = open();
    EXPECT_EQ(dialog->audioDeviceId(), "default");
    EXPECT_EQ(dialog->micFaceText(), "默认");
    EXPECT_EQ(dialog->size(), QSize(360, 210));
}

TEST_F(SettingFixture, LanguageIsStoredForTheNextStartAndTheHintAlwaysShows) {
    SettingDialog* dialog = open();
    EXPECT_EQ(dialog->languageFaceText(), "简体中文");
    const QList<LanguageItem> items = LanguageProvider::languageItems();
    ASSERT_EQ(items.size(), 2);

    // Choosing the language already in use still brings the hint, though the stored code stays
    // "zh".
    dialog->_selectLanguage(items[0]); // the language in use: nothing new stored
    settle();
    ASSERT_TRUE(hint());
    EXPECT_EQ(hint()->messageLabel()->text(), "重启软件后生效");
    EXPECT_EQ(hint()->size(), QSize(200, 140));
    EXPECT_EQ(LanguageProvider::selectedLanguageCode(), "zh");
    // The first hint is closed so that the one found after the second choice is a new one.
    DialogStack::of(window.get()).top()->done(0);
    settle();

    dialog->_selectLanguage(items[1]);
    settle();
    EXPECT_EQ(LanguageProvider::selectedLanguageCode(), "en");
    // Looked up through a QSettings object of the test's own, so the check covers the place and
    // key the next start reads, not just what the provider reports.
    EXPECT_EQ(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tressel", "Tressel")
                  .value(LanguageProvider::settingsKey())
                  .toString(),
              "en");
    EXPECT_FALSE(LanguageProvider::isEnglish()); // the screen stays Chinese until the next start
    EXPECT_EQ(dialog->languageFaceText(), "English");
    ASSERT_TRUE(hint());
    EXPECT_EQ(hint()->size(), QSize(200, 140));
    // The language is asked for through static functions, so the choice could outlast this
    // fixture; Chinese is set again for later tests.
    language.setLocale(AppLocale("zh"));
}

TEST_F(SettingFixture, WaveformChoiceNotifiesTheTimelineAndReachesTheFileWithTheNextFlush) {
    // Starts from shown, so that the choice of the first entry below is a real change and must
    // give a notice.
    viewport.setShowWaveform(true);
    int notices = 0;
    QObject::connect(&viewport, &TrackViewportModel::changed, [&] { ++notices; });
    SettingDialog* dialog = open();
    EXPECT_EQ(dialog->waveFaceText(), "显示音频波形图");
    const auto waves = dialog->waveBox()->items();
    ASSERT_EQ(waves.size(), 2);
    EXPECT_EQ(waves[0].label, "关闭音频波形图");
    EXPECT_EQ(waves[0].value, 0);

    dialog->_selectWaveform(waves[0]);
    EXPECT_FALSE(viewport.showWaveform());
    // One choice reaches three places: the viewport, which notifies the timeline, the config value
    // and the text on the box.
    EXPECT_EQ(notices, 1);
    EXPECT_FALSE(config.waveform);
    EXPECT_EQ(dialog->waveFaceText(), "关闭音频波形图");
    dialog->_selectWaveform(waves[0]); // no change: no notice
    EXPECT_EQ(notices, 1);
    // The choice alone changes only the value in memory; the flush is what writes the file, so it
    // must be finished before the file is read.
    auto flushed = watch(config.flush());
    ASSERT_TRUE(QTest::qWaitFor([&] { return flushed->done; }, 5000));
    EXPECT_TRUE(test::readFile(config.configPath).contains("Waveform = 0"));
}

// A click on the text works like one on the box: the first turns the flag on, the second turns it
// off again.
TEST_F(SettingFixture, TheProxyBoxFlipsTheClientsFlagOnly) {
    SettingDialog* dialog = open();
    EXPECT_FALSE(dialog->proxyFlag());
    QTest::mouseClick(dialog->proxyText(), Qt::LeftButton);
    EXPECT_TRUE(client.useSystemProxy);
    EXPECT_TRUE(dialog->proxyFlag());
    QTest::mouseClick(dialog->proxyCheck(), Qt::LeftButton);
    EXPECT_FALSE(client.useSystemProxy);
    // The flag belongs to the client and is not part of the configuration, so no file appears.
    EXPECT_FALSE(QFile::exists(config.configPath));
    EXPECT_FALSE(sorbel::Sorbel().useSystemProxy); // off at every start
}

} // namespace
