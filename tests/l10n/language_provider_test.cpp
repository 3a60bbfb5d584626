// The stored language choice (settings store under a temporary home) and the fixed labels.
#include <gtest/gtest.h>

#include "print_qstring.h"

#include <QSettings>
#include <QSignalSpy>
#include <functional>

#include "support/temp_home.h"
#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/language_provider.h"

using namespace tressel;
using namespace Qt::Literals::StringLiterals;

namespace {

// Gives each test a settings store of its own. The language in use is static in LanguageProvider
// and outlives a test, so the tests call restart() to set it from their own store before they
// check anything.
class LanguageProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // QSettings remembers its folders from the first use in the process; point it at this
        // test's home explicitly.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configDir());
    }

    QString configDir() const { return home.file(u"home/.config"_s); }
    // On Unix QSettings puts a native user store at folder/organisation/application.conf, which is
    // where both "Tressel" parts come from.
    QString storeFile() const { return configDir() + u"/Tressel/Tressel.conf"_s; }

    // Call this before restart(), which is what loads the file. The assertion inside leaves only
    // this helper, so the test goes on after a failed write.
    void store(const QByteArray& iniText) {
        ASSERT_TRUE(test::writeFile(storeFile(), iniText));
    }

    // What a fresh start finds: a new provider loading from the store.
    void restart() {
        // The provider is gone when restart() returns, but what it loaded stays readable through
        // the static functions.
        LanguageProvider startup;
        QSignalSpy changed(&startup, &LanguageProvider::changed);
        startup.loadLocale();
        // Exactly one signal is expected for each load, even if the language turns out the same as
        // before.
        EXPECT_EQ(changed.count(), 1);
    }

    test::TempHome home;
};

struct Label {
    const char* name;
    // The getters are static and take no locale: they answer in the language the last restart()
    // loaded.
    QString (*get)();
    QString english;
    QString chinese;
};

// getAppName has the same text in both columns, so that row cannot tell the languages apart; the
// others can.
const Label kLabels[] = {
    {"getAppName", &LanguageProvider::getAppName, u"Dorvane"_s, u"Dorvane"_s},
    {"getSubtitleLabel", &LanguageProvider::getSubtitleLabel, u"Subtitle"_s, u"字幕模板"_s},
    {"getUntitle", &LanguageProvider::getUntitle, u"[unnamed]"_s, u"[未命名]"_s},
    {"getDefaultContent", &LanguageProvider::getDefaultContent, u"Default Subtitle Content"_s, u"默认字幕内容"_s},
    {"getDefault", &LanguageProvider::getDefault, u"default"_s, u"默认"_s},
    {"showAudioChart", &LanguageProvider::showAudioChart, u"Show waveform"_s, u"显示音频波形图"_s},
    {"closeAudioChart", &LanguageProvider::closeAudioChart, u"Close waveform"_s, u"关闭音频波形图"_s},
    {"getSplitCenter", &LanguageProvider::getSplitCenter, u"Split Center"_s, u"居中于切点"_s},
    {"getSplitStart", &LanguageProvider::getSplitStart, u"Split Start"_s, u"开始于切点"_s},
    {"getSplitEnd", &LanguageProvider::getSplitEnd, u"Split End"_s, u"结束于切点"_s},
    {"getSplitCustom", &LanguageProvider::getSplitCustom, u"Split Custom"_s, u"自定义"_s},
    {"getTransLeft", &LanguageProvider::getTransLeft, u"LeftTrans"_s, u"左转场"_s},
    {"getTransRight", &LanguageProvider::getTransRight, u"RightTrans"_s, u"右转场"_s},
    {"getTransIndependent", &LanguageProvider::getTransIndependent, u"IndependentTrans"_s, u"独立转场"_s},
    {"getClipCross", &LanguageProvider::getClipCross, u"Iris Cross"_s, u"交叉划像"_s},
    {"getClipOpen", &LanguageProvider::getClipOpen, u"Barn Doors"_s, u"双侧平推开"_s},
    {"getClipBox", &LanguageProvider::getClipBox, u"Iris Box"_s, u"盒状划像"_s},
    {"getClipBanding", &LanguageProvider::getClipBanding, u"Band Wipe"_s, u"带状擦除"_s},
    {"getClipMove", &LanguageProvider::getClipMove, u"Translation"_s, u"平移"_s},
    {"getClipHerase", &LanguageProvider::getClipHerase, u"Lateral Erase"_s, u"横向擦除"_s},
    {"getOverWhite", &LanguageProvider::getOverWhite, u"Overlap_White"_s, u"白场过渡"_s},
    {"getClipCircle", &LanguageProvider::getClipCircle, u"Iris Circle"_s, u"圆划像"_s},
    {"getClipCentre", &LanguageProvider::getClipCentre, u"Iris Centre"_s, u"中心扩散"_s},
    {"getClipWinshades", &LanguageProvider::getClipWinshades, u"Venetian Blinds"_s, u"百叶窗"_s},
    {"getOverBlack", &LanguageProvider::getOverBlack, u"Overlap_Black"_s, u"黑场过渡"_s},
    {"getScaleBoxes", &LanguageProvider::getScaleBoxes, u"Scale_Boxes"_s, u"缩放框"_s},
    {"getOverCross", &LanguageProvider::getOverCross, u"Overlap_Cross"_s, u"交叉叠化"_s},
    {"getClipRadial", &LanguageProvider::getClipRadial, u"Radial Wipe"_s, u"径向擦除"_s},
};

// Tests the whole table against one language, so a single label left in the other language shows
// up by name.
void expectLabels(bool english) {
    for (const Label& l : kLabels) EXPECT_EQ(l.get(), english ? l.english : l.chinese) << l.name;
}

} // namespace

TEST_F(LanguageProviderTest, NothingStoredRunsInChinese) {
    restart();
    EXPECT_EQ(LanguageProvider::locale(), AppLocale(u"zh"_s, QString()));
    EXPECT_EQ(LanguageProvider::locale().localeName(), u"zh"_s);
    EXPECT_FALSE(LanguageProvider::isEnglish());
    EXPECT_EQ(LanguageProvider::selectedLanguageCode(), u"zh"_s);
    EXPECT_EQ(LanguageProvider::getUntitle(), u"[未命名]"_s);
    EXPECT_EQ(LanguageProvider::getAppName(), u"Dorvane"_s);
    expectLabels(false);
    // Feeds the provider's locale to the catalogues, to show that they and the fixed labels end up
    // in the same language.
    EXPECT_EQ(S::load(LanguageProvider::locale()).cancel(), u"取消"_s);
}

TEST_F(LanguageProviderTest, StoredEnglishRunsInEnglish) {
    // QSettings keeps keys that have no group under [General] in an INI file, so this is the plain
    // key "languageCode".
    store("[General]\nlanguageCode=en\n");
    restart();
    EXPECT_TRUE(LanguageProvider::isEnglish());
    EXPECT_EQ(LanguageProvider::locale(), AppLocale(u"en"_s));
    EXPECT_EQ(LanguageProvider::selectedLanguageCode(), u"en"_s);
    EXPECT_EQ(LanguageProvider::getSplitStart(), u"Split Start"_s);
    EXPECT_EQ(LanguageProvider::getSplitCenter(), u"Split Center"_s);
    expectLabels(true);
    EXPECT_EQ(S::load(LanguageProvider::locale()).cancel(), u"Cancel"_s);
}

// Two values are kept apart here. selectedLanguageCode() follows the stored choice at once, while
// isEnglish(), locale() and the labels follow the language loaded at the last start.
TEST_F(LanguageProviderTest, ChoiceIsStoredForTheNextStartOnly) {
    restart();
    LanguageProvider provider;
    QSignalSpy changed(&provider, &LanguageProvider::changed);
    ASSERT_TRUE(provider.setLocale(AppLocale(u"en"_s)));
    // No signal, because nothing visible changes until the next start.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(LanguageProvider::selectedLanguageCode(), u"en"_s);
    // The running program keeps its language.
    EXPECT_FALSE(LanguageProvider::isEnglish());
    expectLabels(false);

    // It is on disk, under the documented key, before setLocale returns.
    QSettings onDisk(storeFile(), QSettings::IniFormat);
    EXPECT_EQ(onDisk.value(u"languageCode"_s).toString(), u"en"_s);

    // Loads the stored choice, and only now do the labels change.
    restart();
    EXPECT_TRUE(LanguageProvider::isEnglish());
    expectLabels(true);

    // And back to Chinese the same way.
    ASSERT_TRUE(provider.setLocale(AppLocale(u"zh"_s, u"CN"_s)));
    EXPECT_TRUE(LanguageProvider::isEnglish());
    restart();
    // The region given to setLocale does not come back: "zh" with "CN" is loaded as plain "zh".
    EXPECT_EQ(LanguageProvider::locale(), AppLocale(u"zh"_s));
    expectLabels(false);
}

// Each code gets a home of its own: QSettings may not notice a file rewritten within the
// same second with the same size.
class UnknownStoredCode : public LanguageProviderTest,
                          public ::testing::WithParamInterface<const char*> {};

// The stored code has to match exactly. "EN" and "en_US" run in Chinese here, although the
// catalogue lookup would fit both to "en".
TEST_P(UnknownStoredCode, RunsWhollyInChinese) {
    const QByteArray code = GetParam();
    store("[General]\nlanguageCode=" + code + "\n");
    restart();
    EXPECT_FALSE(LanguageProvider::isEnglish());
    EXPECT_EQ(LanguageProvider::locale().languageCode, u"zh"_s);
    // Reports the language that is really used, not the raw stored text: with "fr" in the store it
    // still says "zh".
    EXPECT_EQ(LanguageProvider::selectedLanguageCode(), u"zh"_s);
    expectLabels(false);
    // The catalogues agree with the fixed labels.
    EXPECT_EQ(S::load(LanguageProvider::locale()).trans_type(), u"转场类型："_s);
    // The store keeps what it held.
    QSettings onDisk(storeFile(), QSettings::IniFormat);
    // Loading must not write its fallback back, so an unknown code survives a start unchanged.
    EXPECT_EQ(onDisk.value(u"languageCode"_s).toString(), QString::fromLatin1(code));
}

INSTANTIATE_TEST_SUITE_P(Codes, UnknownStoredCode,
                         ::testing::Values("fr", "EN", "en_US", "", "zh_CN", "de"));

TEST_F(LanguageProviderTest, UnwritableStoreReportsFailure) {
    // Sets the selected language to Chinese before the store is blocked. It must leave no
    // "Tressel" folder behind, or the plain file below could not take that name.
    restart();
    // A plain file where the store's folder should be: even root cannot write below it.
    ASSERT_TRUE(test::writeFile(configDir() + u"/Tressel"_s, "not a folder"));
    LanguageProvider provider;
    EXPECT_FALSE(provider.setLocale(AppLocale(u"en"_s)));
    // A choice that could not be saved is not kept in memory either.
    EXPECT_EQ(LanguageProvider::selectedLanguageCode(), u"zh"_s);
}

TEST(LanguageItems, ChineseThenEnglish) {
    const QList<LanguageItem> items = LanguageProvider::languageItems();
    // Fatal, because the lines below index both items.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, u"简体中文"_s);
    EXPECT_EQ(items[0].code, u"zh"_s);
    EXPECT_EQ(items[1].name, u"English"_s);
    EXPECT_EQ(items[1].code, u"en"_s);
    // The same key that the other tests write into the store by hand. Renaming it would lose the
    // choice users have already stored.
    EXPECT_EQ(LanguageProvider::settingsKey(), u"languageCode"_s);
}
