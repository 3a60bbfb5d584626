#include "tressel/generated/app_localization_delegate.h"

namespace tressel {

const AppLocalizationDelegate& AppLocalizationDelegate::instance() {
    static const AppLocalizationDelegate delegate;
    return delegate;
}

QList<AppLocale> AppLocalizationDelegate::supportedLocales() const {
    return {AppLocale(QStringLiteral("en")), AppLocale(QStringLiteral("zh"))};
}

bool AppLocalizationDelegate::_isSupported(const AppLocale& locale) const {
    for (const AppLocale& supported : supportedLocales()) {
        if (supported.languageCode == locale.languageCode) return true;
    }
    return false;
}

} // namespace tressel
