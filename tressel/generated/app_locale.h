#pragma once
// AppLocale: a language, with an optional script and an optional country, as the localisation
// code sees it. Unlike QLocale it keeps "no country" apart from "an empty country" and never
// invents a country for a bare language, because the catalogue lookup is keyed by exactly the
// name these parts make ("zh", "zh_CN", "zh_Hans_CN").
#include <QLocale>
#include <QString>
#include <optional>

namespace tressel {

struct AppLocale {
    QString languageCode;
    std::optional<QString> scriptCode;
    std::optional<QString> countryCode;

    AppLocale() = default;
    explicit AppLocale(QString language) : languageCode(std::move(language)) {}
    AppLocale(QString language, std::optional<QString> country)
        : languageCode(std::move(language)), countryCode(std::move(country)) {}
    AppLocale(QString language, std::optional<QString> script, std::optional<QString> country)
        : languageCode(std::move(language)), scriptCode(std::move(script)),
          countryCode(std::move(country)) {}

    // The locale's name for the catalogues: the bare language when a country is given but
    // empty, otherwise language, script and country, each non-empty one after "_".
    QString localeName() const;

    // The nearest QLocale, for Qt's own number formats and built-in texts.
    QLocale toQLocale() const;

    friend bool operator==(const AppLocale&, const AppLocale&) = default;
};

} // namespace tressel
