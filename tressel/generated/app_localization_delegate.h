#pragma once
// AppLocalizationDelegate: which locales S can be loaded for, and the loading itself. The
// application's localisation scope asks it; there is one constant instance.
#include <QList>

#include "tressel/generated/app_locale.h"
#include "tressel/generated/l10n.h"

namespace tressel {

class AppLocalizationDelegate {
public:
    static const AppLocalizationDelegate& instance();

    // English, then Chinese; neither with a script or a country.
    QList<AppLocale> supportedLocales() const;

    // True when the locale's language is the language of a supported locale; script and
    // country are ignored, so a Chinese locale of any region is supported.
    bool isSupported(const AppLocale& locale) const { return _isSupported(locale); }

    S load(const AppLocale& locale) const { return S::load(locale); }

    // The language is fixed for a run: rebuilding the root never reloads S on our account.
    bool shouldReload(const AppLocalizationDelegate&) const { return false; }

private:
    AppLocalizationDelegate() = default;
    bool _isSupported(const AppLocale& locale) const;
};

} // namespace tressel
