/*
 * Chooses between the English and Chinese texts of two error messages by one process-wide language
 * code, which starts as "zh".
 */
#include "sorbel/app_localization_util.h"

namespace sorbel {
namespace {

// Returned by reference, so setLanguageCode writes the same string that the readers see.
QString& code() {
    static QString value = QStringLiteral("zh");
    return value;
}

// Deprecated ISO 639 codes and the codes that replaced them.
QString canonical(const QString& c) {
    if (c == QLatin1String("iw")) return QStringLiteral("he");
    if (c == QLatin1String("in")) return QStringLiteral("id");
    if (c == QLatin1String("ji")) return QStringLiteral("yi");
    if (c == QLatin1String("jw")) return QStringLiteral("jv");
    if (c == QLatin1String("mo")) return QStringLiteral("ro");
    return c;
}

} // namespace

// Only an exact "en" counts: "en_US" or "fr" selects the Chinese texts.
bool AppLocalizationUtil::isEnglish() { return canonical(code()) == QLatin1String("en"); }

// "iw" is stored as "he", so languageCode can return a code other than the one passed in.
void AppLocalizationUtil::setLanguageCode(const QString& c) { code() = canonical(c); }

QString AppLocalizationUtil::languageCode() { return code(); }

QString AppLocalizationUtil::networkError() {
    return isEnglish() ? QStringLiteral("Network failure") : QStringLiteral("网络故障");
}

QString AppLocalizationUtil::serviceError() {
    return isEnglish() ? QStringLiteral("Service or network malfunction, please try again later")
                       : QStringLiteral("服务或网络异常，请稍后重试");
}

} // namespace sorbel
