// Locale names, fitting a name to a catalogue, registration, and the localisation delegate and
// scope. The registry only ever grows, so each test checks what its own steps add.
#include <gtest/gtest.h>

#include "print_qstring.h"

#include <QLocale>

#include "tressel/generated/app_localization_delegate.h"
#include "tressel/generated/intl.h"
#include "tressel/generated/l10n.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/generated/messages_all.h"

using namespace tressel;
using namespace Qt::Literals::StringLiterals;

// A missing country and an empty one differ only when there is a script: "zh" with "Hant" gives
// "zh_Hant" without a country, but the bare "zh" with an empty one.
TEST(LocaleNames, NameAndCanonicalForm) {
    EXPECT_EQ(AppLocale(u"zh"_s, QString()).localeName(), u"zh"_s);
    EXPECT_EQ(AppLocale(u"zh"_s).localeName(), u"zh"_s);
    EXPECT_EQ(AppLocale(u"zh"_s, u"CN"_s).localeName(), u"zh_CN"_s);
    EXPECT_EQ(AppLocale(u"zh"_s, u"Hans"_s, u"CN"_s).localeName(), u"zh_Hans_CN"_s);
    // An empty country wins over a script: the name is the bare language.
    EXPECT_EQ(AppLocale(u"zh"_s, u"Hans"_s, QString()).localeName(), u"zh"_s);
    EXPECT_EQ(AppLocale(u"zh"_s, u"Hant"_s, std::nullopt).localeName(), u"zh_Hant"_s);

    // Hyphens become underscores and a two-letter region at the end is put in capitals. The
    // language and the script keep their case, so "EN" stays "EN" and "zh-Hant" becomes "zh_Hant".
    const struct { QString in, out; } canonical[] = {
        {u"zh-cn"_s, u"zh_CN"_s}, {u"zh_cn"_s, u"zh_CN"_s}, {u"zh"_s, u"zh"_s},
        {u"EN"_s, u"EN"_s},       {u"en_US"_s, u"en_US"_s}, {u"zh_Hans_cn"_s, u"zh_Hans_CN"_s},
        {u"zh-Hant"_s, u"zh_Hant"_s},
    };
    for (const auto& c : canonical) EXPECT_EQ(intl::canonicalizedLocale(c.in), c.out) << c.in.toStdString();
}

TEST(LocaleNames, FittingToKnownNames) {
    // Accepts only the exact short names, so each match below for a longer or capitalised name
    // comes from the fitting and not from this test.
    const auto known = [](const QString& n) { return n == u"zh" || n == u"en"; };
    // The return type is spelled out because this rule has no name to offer; verifiedLocale hands
    // its empty result on to the caller.
    const auto none = [](const QString&) { return std::optional<QString>(); };
    // A name that is not known as it stands is tried by its language in small letters:
    // "zh-Hant-TW" and "ZH" both end as "zh". "fr_FR" fails as a whole and as "fr", so the failure
    // rule answers.
    const struct { QString in; std::optional<QString> out; } rows[] = {
        {u"zh"_s, u"zh"_s},    {u"zh_CN"_s, u"zh"_s}, {u"zh_TW"_s, u"zh"_s}, {u"ZH"_s, u"zh"_s},
        {u"en_US"_s, u"en"_s}, {u"EN"_s, u"en"_s},    {u"zh-Hant-TW"_s, u"zh"_s},
        {u"fr"_s, std::nullopt}, {u"fr_FR"_s, std::nullopt}, {QString(), std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(intl::verifiedLocale(r.in, known, none), r.out) << r.in.toStdString();
    // The failure rule decides what an unknown name becomes.
    EXPECT_EQ(intl::verifiedLocale(u"fr"_s, known, [](const QString& n) { return std::optional(n); }), u"fr"_s);
}

// initializeMessages fits the name it is given, whereas isRegistered wants the exact one. After
// registering "EN", "en" is found and "EN" is not.
TEST(Registration, FitsTheNameOrRefusesIt) {
    EXPECT_TRUE(messages_all::initializeMessages(u"EN"_s));
    EXPECT_TRUE(intl::isRegistered(u"en"_s));
    EXPECT_FALSE(intl::isRegistered(u"EN"_s));

    EXPECT_FALSE(messages_all::initializeMessages(u"fr"_s));
    EXPECT_FALSE(messages_all::initializeMessages(u"fr_FR"_s));
    EXPECT_FALSE(intl::isRegistered(u"fr"_s));
    EXPECT_FALSE(intl::isRegistered(u"fr_FR"_s));

    EXPECT_TRUE(messages_all::initializeMessages(u"zh_CN"_s));
    EXPECT_TRUE(messages_all::initializeMessages(u"zh_CN"_s));  // again: already there
    EXPECT_TRUE(intl::isRegistered(u"zh"_s));
    EXPECT_FALSE(intl::isRegistered(u"zh_CN"_s));
    // Holds whichever tests ran earlier in the process, because only fitted names ever enter the
    // registry.
    for (const QString& name : intl::registeredNames()) {
        EXPECT_TRUE(name == u"en" || name == u"zh") << name.toStdString();
    }

    EXPECT_EQ(messages_all::findExact(u"zh"_s)->localeName(), u"zh"_s);
    EXPECT_EQ(messages_all::findExact(u"en"_s)->localeName(), u"en"_s);
    // findExact does no fitting of case, region or spaces, unlike findGeneratedMessagesFor below.
    EXPECT_EQ(messages_all::findExact(u"zh_CN"_s), nullptr);
    EXPECT_EQ(messages_all::findExact(u"EN"_s), nullptr);
    EXPECT_EQ(messages_all::findExact(u" en"_s), nullptr);
    // Compares pointers: a fitted name leads to the very same catalogue object, not to a copy.
    EXPECT_EQ(messages_all::findGeneratedMessagesFor(u"zh_TW"_s), messages_all::findExact(u"zh"_s));
    EXPECT_EQ(messages_all::findGeneratedMessagesFor(u"de"_s), nullptr);
}

// The current name keeps the region while the texts come from the catalogue of the language.
// "zh_TW" stays the current name and is answered from "zh".
TEST(Loading, LocaleDecidesTheCurrentNameAndTheLanguage) {
    const struct {
        AppLocale locale;
        QString currentName;
        QString cancel;
    } rows[] = {
        {AppLocale(u"zh"_s, QString()), u"zh"_s, u"取消"_s},
        {AppLocale(u"zh"_s), u"zh"_s, u"取消"_s},
        {AppLocale(u"zh"_s, u"CN"_s), u"zh_CN"_s, u"取消"_s},
        {AppLocale(u"zh"_s, u"TW"_s), u"zh_TW"_s, u"取消"_s},
        {AppLocale(u"zh"_s, u"Hans"_s, u"CN"_s), u"zh_Hans_CN"_s, u"取消"_s},
        {AppLocale(u"en"_s, u"US"_s), u"en_US"_s, u"Cancel"_s},
        {AppLocale(u"en"_s), u"en"_s, u"Cancel"_s},
        {AppLocale(u"fr"_s, u"FR"_s), u"fr_FR"_s, u"Cancel"_s},  // no catalogue: English defaults
        {AppLocale(u"zh"_s, u"cn"_s), u"zh_CN"_s, u"取消"_s},
    };
    for (const auto& r : rows) {
        const S s = S::load(r.locale);
        // The name is put in canonical form on loading, so the country "cn" shows up as "zh_CN".
        EXPECT_EQ(intl::currentLocaleName(), r.currentName) << r.currentName.toStdString();
        EXPECT_EQ(s.cancel(), r.cancel) << r.currentName.toStdString();
        // The expected text follows from the cancel column, so the French row expects the English
        // default here too, this time for a message with a parameter.
        EXPECT_EQ(s.sourcePos(QString()), r.cancel == u"Cancel" ? u"Position"_s : u"显示位置"_s);
    }
    // Loading registers the fitted name only, and a language without a catalogue registers
    // nothing.
    EXPECT_FALSE(intl::isRegistered(u"zh_CN"_s));
    EXPECT_FALSE(intl::isRegistered(u"fr_FR"_s));

    // Every instance answers in the current language, whichever locale it was loaded for.
    const S loadedChinese = S::load(AppLocale(u"zh"_s));
    const S loadedEnglish = S::load(AppLocale(u"en"_s));
    // English was loaded last, so the object loaded for Chinese answers in English.
    EXPECT_EQ(loadedChinese.save(), u"Save"_s);
    EXPECT_EQ(loadedEnglish.save(), u"Save"_s);
    // The returned object is dropped on purpose; the call alone switches the language for the
    // objects that already exist.
    S::load(AppLocale(u"zh"_s, u"TW"_s));
    EXPECT_EQ(loadedEnglish.save(), u"保存"_s);
}

// Only the language part decides, and its case matters: "ZH" is refused here although the
// catalogue lookup would fit it to "zh".
TEST(Delegate, SupportsEnglishAndChineseOfAnyRegion) {
    const AppLocalizationDelegate& delegate = AppLocalizationDelegate::instance();
    EXPECT_EQ(&delegate, &AppLocalizationDelegate::instance());
    const QList<AppLocale> supported = delegate.supportedLocales();
    ASSERT_EQ(supported.size(), 2);
    EXPECT_EQ(supported[0], AppLocale(u"en"_s));
    EXPECT_EQ(supported[1], AppLocale(u"zh"_s));

    EXPECT_TRUE(delegate.isSupported(AppLocale(u"zh"_s, QString())));
    EXPECT_TRUE(delegate.isSupported(AppLocale(u"zh"_s, u"TW"_s)));
    EXPECT_TRUE(delegate.isSupported(AppLocale(u"zh"_s, u"Hant"_s, u"HK"_s)));
    EXPECT_TRUE(delegate.isSupported(AppLocale(u"en"_s, u"GB"_s)));
    EXPECT_FALSE(delegate.isSupported(AppLocale(u"fr"_s)));
    EXPECT_FALSE(delegate.isSupported(AppLocale(u"ZH"_s)));
    EXPECT_FALSE(delegate.isSupported(AppLocale(QString())));
    // Asked about itself, the delegate sees no reason to load again.
    EXPECT_FALSE(delegate.shouldReload(delegate));

    // Each text is read right after its own load, before the next load changes the language.
    EXPECT_EQ(delegate.load(AppLocale(u"en"_s, u"US"_s)).hint(), u"Hint"_s);
    EXPECT_EQ(delegate.load(AppLocale(u"zh"_s, QString())).hint(), u"提示"_s);
}

// Installing sets process-wide state: the texts that S::of() gives and Qt's default locale.
TEST(Scope, InstallsSupportedLocalesOnly) {
    ASSERT_TRUE(LocalizationScope::install(AppLocale(u"en"_s)));
    // Checked before S::of() is used, as only maybeOf() can be tested for null.
    ASSERT_NE(S::maybeOf(), nullptr);
    EXPECT_EQ(S::of().cancel(), u"Cancel"_s);
    // A QLocale made without arguments is a copy of the default one, so this shows that install
    // set the default as well.
    EXPECT_EQ(QLocale().language(), QLocale::English);

    // Refused: the scope keeps what it had.
    EXPECT_TRUE(LocalizationScope::install(AppLocale(u"fr"_s)));
    EXPECT_EQ(LocalizationScope::locale(), AppLocale(u"en"_s));
    EXPECT_EQ(S::of().cancel(), u"Cancel"_s);

    // A supported locale replaces the one installed before, with no need to remove that first.
    ASSERT_TRUE(LocalizationScope::install(AppLocale(u"zh"_s, QString())));
    EXPECT_EQ(S::of().cancel(), u"取消"_s);
    // The last part of the transition tip, whose opening bracket is in trans_attation1_left.
    EXPECT_EQ(S::of().trans_attation1_right(), u"之间才能看到效果]"_s);
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
}
