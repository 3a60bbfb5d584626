#include "tressel/generated/app_localization_delegate.h"

namespace tressel {

const AppLocalizationDelegate& AppLocalizationDelegate::instance() {
    static const AppLocalizationDelegate delegate;
    return delegate;
}

QList<AppLocale> AppLocalizationDelegate::supportedLocales() const {
    // Filled in place: GCC takes the copies of an initializer list, or of emplace's temporary,
    // for reads of the empty optionals' contents.
    QList<AppLocale> locales(2);
    locales[0].languageCode = QStringLiteral("en");
    locales[1].languageCode = QStringLiteral("zh");
    return locales;
}

bool AppLocalizationDelegate::_isSupported(const AppLocale& locale) const {
    for (const AppLocale& supported : supportedLocales()) {
        if (supported.languageCode == locale.languageCode) return true;
    }
    return false;
}

} // namespace tressel
