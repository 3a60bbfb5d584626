/*
 * Holds the application's one S and its locale, and passes the same locale on to Qt. install() is
 * the only writer: it checks the delegate's support, loads the S, records the locale and then
 * updates Qt's default locale, translator and layout direction, while current() and locale() just
 * read the result.
 */
#include "tressel/generated/localization_scope.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "tressel/generated/app_localization_delegate.h"

namespace tressel {

namespace {

std::optional<S> _loaded;
std::optional<AppLocale> _locale;
QTranslator* _qtTranslator = nullptr;

// Qt's translations of its own controls, when the system has them installed.
void _applyToQt(const AppLocale& locale) {
    const QLocale qtLocale = locale.toQLocale();
    // Needs no application object, so it takes effect even when the function returns early below.
    QLocale::setDefault(qtLocale);
    auto* app = QCoreApplication::instance();
    if (!app) return;
    if (_qtTranslator) {
        QCoreApplication::removeTranslator(_qtTranslator);
        delete _qtTranslator;
        _qtTranslator = nullptr;
    }
    auto translator = new QTranslator(app);
    if (translator->load(qtLocale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        _qtTranslator = translator;
    } else {
        // Without a qtbase file for the locale no translator stays installed here, and Qt's
        // controls show their built-in texts.
        delete translator;
    }
    if (qobject_cast<QGuiApplication*>(app)) {
        QGuiApplication::setLayoutDirection(qtLocale.textDirection());
    }
}

} // namespace

bool LocalizationScope::install(const AppLocale& locale) {
    const AppLocalizationDelegate& delegate = AppLocalizationDelegate::instance();
    // A refused locale still gives true when an earlier install() left an S in place.
    if (!delegate.isSupported(locale)) return _loaded.has_value();
    if (_loaded && _locale == locale) return true;
    _loaded = delegate.load(locale);
    _locale = locale;
    _applyToQt(locale);
    return true;
}

const S* LocalizationScope::current() { return _loaded ? &*_loaded : nullptr; }

std::optional<AppLocale> LocalizationScope::locale() { return _locale; }

} // namespace tressel
