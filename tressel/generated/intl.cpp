#include "tressel/generated/intl.h"

#include <QHash>

namespace tressel::intl {

namespace {

struct LookupCache {
    QString name;
    const MessageLookupBase* catalogue = nullptr;
};

std::optional<QString> _currentLocale;
std::optional<QHash<QString, const MessageLookupBase*>> _registry;
std::optional<LookupCache> _cache;

qsizetype _separatorIndex(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u'_' || name[i] == u'-') return i;
    }
    return -1;
}

} // namespace

QString canonicalizedLocale(const QString& name) {
    if (_separatorIndex(name) < 0) return name;
    QStringList parts;
    QString part;
    for (QChar c : name) {
        if (c == u'_' || c == u'-') {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    // The last part is the country when it is short enough to be one (two letters, three
    // digits); a four-letter last part is a script and keeps its case.
    if (parts.size() > 1 && parts.last().size() <= 3) parts.last() = parts.last().toUpper();
    return parts.join(u'_');
}

QString shortLocale(const QString& name) {
    const qsizetype sep = _separatorIndex(name);
    return (sep < 0 ? name : name.left(sep)).toLower();
}

std::optional<QString> verifiedLocale(
    const std::optional<QString>& name, const std::function<bool(const QString&)>& exists,
    const std::function<std::optional<QString>(const QString&)>& onFailure) {
    const QString n = name ? *name : currentLocaleName();
    if (exists(n)) return n;
    for (const QString& candidate : {canonicalizedLocale(n), shortLocale(n)}) {
        if (exists(candidate)) return candidate;
    }
    return onFailure(n);
}

QString currentLocaleName() {
    if (!_currentLocale) _currentLocale = QStringLiteral("en_US");
    return *_currentLocale;
}

void setCurrentLocaleName(const QString& name) { _currentLocale = name; }

bool registryExists() { return _registry.has_value(); }

void ensureRegistry() {
    if (!_registry) _registry.emplace();
}

bool isRegistered(const QString& name) { return _registry && _registry->contains(name); }

void registerCatalogue(const QString& name, const MessageLookupBase* catalogue) {
    ensureRegistry();
    _registry->insert(name, catalogue);
    // A name looked up before this registration may now fit differently; forgetting the cache
    // costs one fitting at the next lookup and never leaves a stale "no catalogue" behind.
    _cache.reset();
}

QStringList registeredNames() {
    if (!_registry) return {};
    QStringList names = _registry->keys();
    names.sort();
    return names;
}

const MessageLookupBase* catalogueForCurrentLocale() {
    const QString name = currentLocaleName();
    if (_cache && _cache->name == name) return _cache->catalogue;
    const std::optional<QString> fitted = verifiedLocale(
        name, [](const QString& n) { return isRegistered(n); },
        [](const QString& n) { return std::optional<QString>(n); });
    const MessageLookupBase* catalogue = (_registry && fitted) ? _registry->value(*fitted) : nullptr;
    _cache = LookupCache{name, catalogue};
    return catalogue;
}

} // namespace tressel::intl
