/*
 * Keeps two static values apart: the locale the program runs in, which isEnglish() and through it
 * the labels read, and the code chosen for the next start. loadLocale() sets both from the
 * settings store, while setLocale() writes the store and then moves just the second. The labels
 * look at the running locale on each call, so loadLocale() has to run before fetching text that
 * should follow the stored choice.
 */
#include "tressel/ui/view_model/language_provider.h"

#include <QSettings>

namespace tressel {

namespace {

const QString kEnglish = QStringLiteral("en");
const QString kChinese = QStringLiteral("zh");

// The platform's key-value store for this program, independent of how the application object
// happens to be named.
QSettings _store() {
    // QSettings can be neither copied nor moved. Returning the new object directly builds it in
    // the caller; a named local would not compile.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tressel"),
                     QStringLiteral("Tressel"));
}

// Both texts must be null-terminated, as fromUtf16() gets no length here. A string that a caller
// fetched before loadLocale() keeps its earlier language.
QString _pick(const char16_t* english, const char16_t* chinese) {
    return QString::fromUtf16(LanguageProvider::isEnglish() ? english : chinese);
}

} // namespace

AppLocale LanguageProvider::_locale = AppLocale(QStringLiteral("zh"), QString());
QString LanguageProvider::_selectedLanguageCode = QStringLiteral("zh");

LanguageProvider::LanguageProvider(QObject* parent) : QObject(parent) {}

void LanguageProvider::loadLocale() {
    const QVariant stored = _store().value(settingsKey());
    if (stored.isValid()) {
        // A code the program has no language for would otherwise give Chinese fixed labels
        // beside whatever the catalogues make of it; it runs wholly in Chinese instead. The
        // store keeps what it holds.
        const QString code = stored.toString();
        // A stored "fr", or an empty string, gives zh in both values, so selectedLanguageCode()
        // can then differ from what the store holds.
        const QString language = (code == kEnglish) ? kEnglish : kChinese;
        _selectedLanguageCode = language;
        _locale = AppLocale(language);
    } else {
        _selectedLanguageCode = kChinese;
        _locale = AppLocale(kChinese, QString());
    }
    // Emitted after both values are set, so a directly connected listener already reads the new
    // language.
    emit changed();
}

bool LanguageProvider::setLocale(const AppLocale& locale) {
    QSettings store = _store();
    store.setValue(settingsKey(), locale.languageCode);
    // setValue() may only buffer the change; sync() forces the write, so that status() can report
    // its failure.
    store.sync();
    if (store.status() != QSettings::NoError) return false;
    // _locale is left alone: after "en" is chosen in a Chinese session, isEnglish() stays false.
    _selectedLanguageCode = locale.languageCode;
    return true;
}

bool LanguageProvider::isEnglish() { return _locale.languageCode == kEnglish; }

QList<LanguageItem> LanguageProvider::languageItems() {
    // Each name is in its own language and bypasses _pick(), so it reads the same whichever
    // language is running.
    return {{QStringLiteral("简体中文"), kChinese}, {QStringLiteral("English"), kEnglish}};
}

QString LanguageProvider::getAppName() { return _pick(u"Dorvane", u"Dorvane"); }
QString LanguageProvider::getSubtitleLabel() { return _pick(u"Subtitle", u"字幕模板"); }
QString LanguageProvider::getUntitle() { return _pick(u"[unnamed]", u"[未命名]"); }
QString LanguageProvider::getDefaultContent() {
    return _pick(u"Default Subtitle Content", u"默认字幕内容");
}
QString LanguageProvider::getDefault() { return _pick(u"default", u"默认"); }
QString LanguageProvider::showAudioChart() { return _pick(u"Show waveform", u"显示音频波形图"); }
QString LanguageProvider::closeAudioChart() { return _pick(u"Close waveform", u"关闭音频波形图"); }
QString LanguageProvider::getSplitCenter() { return _pick(u"Split Center", u"居中于切点"); }
QString LanguageProvider::getSplitStart() { return _pick(u"Split Start", u"开始于切点"); }
QString LanguageProvider::getSplitEnd() { return _pick(u"Split End", u"结束于切点"); }
QString LanguageProvider::getSplitCustom() { return _pick(u"Split Custom", u"自定义"); }
QString LanguageProvider::getTransLeft() { return _pick(u"LeftTrans", u"左转场"); }
QString LanguageProvider::getTransRight() { return _pick(u"RightTrans", u"右转场"); }
QString LanguageProvider::getTransIndependent() { return _pick(u"IndependentTrans", u"独立转场"); }
QString LanguageProvider::getClipCross() { return _pick(u"Iris Cross", u"交叉划像"); }
QString LanguageProvider::getClipOpen() { return _pick(u"Barn Doors", u"双侧平推开"); }
QString LanguageProvider::getClipBox() { return _pick(u"Iris Box", u"盒状划像"); }
QString LanguageProvider::getClipBanding() { return _pick(u"Band Wipe", u"带状擦除"); }
QString LanguageProvider::getClipMove() { return _pick(u"Translation", u"平移"); }
QString LanguageProvider::getClipHerase() { return _pick(u"Lateral Erase", u"横向擦除"); }
QString LanguageProvider::getOverWhite() { return _pick(u"Overlap_White", u"白场过渡"); }
QString LanguageProvider::getClipCircle() { return _pick(u"Iris Circle", u"圆划像"); }
QString LanguageProvider::getClipCentre() { return _pick(u"Iris Centre", u"中心扩散"); }
QString LanguageProvider::getClipWinshades() { return _pick(u"Venetian Blinds", u"百叶窗"); }
QString LanguageProvider::getOverBlack() { return _pick(u"Overlap_Black", u"黑场过渡"); }
QString LanguageProvider::getScaleBoxes() { return _pick(u"Scale_Boxes", u"缩放框"); }
QString LanguageProvider::getOverCross() { return _pick(u"Overlap_Cross", u"交叉叠化"); }
QString LanguageProvider::getClipRadial() { return _pick(u"Radial Wipe", u"径向擦除"); }

} // namespace tressel
