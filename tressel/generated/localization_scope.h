#pragma once
// LocalizationScope: the application-wide holder of the loaded S, which S::of() reads.
//
// Start-up installs it once with the locale the language provider restored, before any view
// asks for a text. Installing also tells Qt the locale, so its own controls (number formats,
// standard dialog buttons, text direction) follow the same language.
//
// User-interface thread only.
#include <optional>

#include "tressel/generated/app_locale.h"
#include "tressel/generated/l10n.h"

namespace tressel {

class LocalizationScope {
public:
    // Loads S for `locale` through AppLocalizationDelegate when the delegate supports it; an
    // unsupported locale loads nothing and leaves the scope as it was. Installing the locale the
    // scope already holds does not reload. Returns whether the scope holds an S afterwards.
    static bool install(const AppLocale& locale);

    // The loaded S, or nullptr before a supported locale was installed.
    static const S* current();

    // The locale of the loaded S, if any.
    static std::optional<AppLocale> locale();
};

} // namespace tressel
