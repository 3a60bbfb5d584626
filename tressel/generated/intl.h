#pragma once
// The message-catalogue machinery underneath S: locale-name rules, the current locale name,
// and the registry of catalogues by locale name with its one-entry lookup cache.
//
// User-interface thread only. The current locale name, the registry and the cache are plain
// process state without a lock; no worker thread looks up a text.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "tressel/generated/message_lookup.h"

namespace tressel::intl {

// "zh-cn" and "zh_cn" -> "zh_CN": the parts joined by "_", the country upper-cased. A name
// without a separator is returned unchanged.
QString canonicalizedLocale(const QString& name);

// The language part of a name, lower-cased: "zh_TW" -> "zh", "EN" -> "en".
QString shortLocale(const QString& name);

// Fits `name` (the current locale name when absent) to a set of known names: the name itself
// when it exists, else its canonical form, else its bare language; else what `onFailure` gives.
std::optional<QString> verifiedLocale(
    const std::optional<QString>& name, const std::function<bool(const QString&)>& exists,
    const std::function<std::optional<QString>(const QString&)>& onFailure);

// The name every lookup uses. Reading it before anyone set it makes it "en_US".
QString currentLocaleName();
void setCurrentLocaleName(const QString& name);

// Registry of catalogues by locale name. It does not exist until the first registration.
bool registryExists();
void ensureRegistry();
bool isRegistered(const QString& name);
void registerCatalogue(const QString& name, const MessageLookupBase* catalogue);
QStringList registeredNames();

// The catalogue for the current locale name, or nullptr. The fitting of names runs only when
// the current name differs from the one of the previous lookup.
const MessageLookupBase* catalogueForCurrentLocale();

} // namespace tressel::intl
