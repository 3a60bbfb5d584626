/*
 * Picks a compiled-in catalogue for a locale name and enters it in the registry that text lookups
 * read. initializeMessages() fits the name to the table of known languages, then
 * findGeneratedMessagesFor() fits the result again through findExact(), which hands out the
 * catalogue itself. A new language therefore needs an entry both in the table and in findExact().
 */
#include "tressel/generated/messages_all.h"

#include <QMap>
#include <exception>
#include <functional>

#include "tressel/generated/intl.h"
#include "tressel/generated/messages_en.h"
#include "tressel/generated/messages_zh.h"

namespace tressel::messages_all {

namespace {

// The locale names that have a catalogue. Their loaders exist so that a catalogue could be
// loaded lazily; ours are compiled in, so loading has nothing to do.
const QMap<QString, std::function<void()>>& _deferredLibraries() {
    static const QMap<QString, std::function<void()>> libraries = {
        {QStringLiteral("en"), [] {}},
        {QStringLiteral("zh"), [] {}},
    };
    return libraries;
}

// Asking builds the catalogue on first use, as findExact() returns the real one; a std::exception
// on the way counts as no catalogue.
bool _messagesExistFor(const QString& localeName) {
    try {
        return findExact(localeName) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

const MessageLookupBase* findExact(const QString& localeName) {
    if (localeName == u"en") return &messages_en::messages();
    if (localeName == u"zh") return &messages_zh::messages();
    return nullptr;
}

const MessageLookupBase* findGeneratedMessagesFor(const QString& localeName) {
    const std::optional<QString> actual = intl::verifiedLocale(
        localeName, _messagesExistFor, [](const QString&) { return std::optional<QString>(); });
    return actual ? findExact(*actual) : nullptr;
}

bool initializeMessages(const QString& localeName) {
    // "zh_TW" is not in the table, nor is its canonical form, but its short form "zh" is, so
    // fitted becomes "zh".
    const std::optional<QString> fitted = intl::verifiedLocale(
        localeName, [](const QString& n) { return _deferredLibraries().contains(n); },
        [](const QString&) { return std::optional<QString>(); });
    if (!fitted) return false;
    _deferredLibraries().value(*fitted)();
    intl::ensureRegistry();
    // A second call for the same language stops here and so keeps the lookup cache, which
    // registerCatalogue() would clear.
    if (intl::isRegistered(*fitted)) return true;
    const QString canonical = intl::canonicalizedLocale(*fitted);
    if (const MessageLookupBase* catalogue = findGeneratedMessagesFor(canonical)) {
        intl::registerCatalogue(*fitted, catalogue);
        intl::registerCatalogue(canonical, catalogue);
    }
    return true;
}

} // namespace tressel::messages_all
