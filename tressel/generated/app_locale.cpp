/*
 * Joins the non-empty parts of a locale into a name, with "_" for the catalogues and "-" for
 * QLocale.
 */
#include "tressel/generated/app_locale.h"

namespace tressel {

QString AppLocale::localeName() const {
    // An empty country drops the script too: "zh" with "Hans" gives "zh", but "zh_Hans" when the
    // country is absent.
    if (countryCode && countryCode->isEmpty()) return languageCode;
    QString name = languageCode;
    if (scriptCode && !scriptCode->isEmpty()) name += u'_' + *scriptCode;
    if (countryCode && !countryCode->isEmpty()) name += u'_' + *countryCode;
    return name;
}

QLocale AppLocale::toQLocale() const {
    QString name = languageCode;
    if (scriptCode && !scriptCode->isEmpty()) name += u'-' + *scriptCode;
    if (countryCode && !countryCode->isEmpty()) name += u'-' + *countryCode;
    return QLocale(name);
}

} // namespace tressel
