/*
 * Answers each text request of S by looking its key up in the catalogue of the current locale
 * name, with the key's English text as the default. load() registers a catalogue and sets the
 * shared name; a generated operation then turns its arguments into strings and hands them, with
 * its key and default, to _resolve(). The operations are expanded from message_list.inc through
 * the macros below, so texts are added or changed there.
 */
#include "tressel/generated/l10n.h"

#include <stdexcept>

#include "tressel/generated/intl.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/generated/messages_all.h"

namespace tressel {

namespace {
// The overloads let one macro serve int and string parameters; a number becomes plain digits
// without grouping, so 1234 gives "1234".
QString _text(int value) { return QString::number(value); }
QString _text(const QString& value) { return value; }
} // namespace

const S& S::of(const QObject* context) {
    if (const S* s = maybeOf(context)) return *s;
    throw std::logic_error("S::of: no localisation scope has loaded the texts yet");
}

const S* S::maybeOf(const QObject*) { return LocalizationScope::current(); }

// For "zh-cn" the name becomes "zh_CN", the catalogue is registered under "zh", and later lookups
// fit "zh_CN" to "zh" by its bare language.
S S::load(const AppLocale& locale) {
    const QString name = intl::canonicalizedLocale(locale.localeName());
    // A name without a catalogue still becomes current: its lookups give the defaults.
    messages_all::initializeMessages(name);
    intl::setCurrentLocaleName(name);
    return S();
}

QString S::_resolve(const QString& key, const QStringList& args, DefaultText fallback) {
    const MessageLookupBase* catalogue = intl::catalogueForCurrentLocale();
    // Null when nothing registered fits the current name, as for "fr_FR".
    if (!catalogue) return fallback(args);
    const MessageLookupBase::Message message = catalogue->find(key);
    return message ? message(args) : fallback(args);
}

// Each operation carries its English text as the default, built from the same pieces as the
// English catalogue's message.
#define TRESSEL_PLAIN_AS(method, key, english, chinese)                                      \
    QString S::method() const {                                                             \
        return _resolve(QStringLiteral(#key), {},                                           \
                        [](const QStringList&) { return QStringLiteral(english); });        \
    }
#define TRESSEL_PLAIN(key, english, chinese) TRESSEL_PLAIN_AS(key, key, english, chinese)
#define TRESSEL_PARAM1(key, m, T1, a1, e0, e1, z0, z1)                                       \
    QString S::key(T1 a1) const {                                                           \
        return _resolve(QStringLiteral(#key), {_text(a1)}, [](const QStringList& a) {       \
            return QStringLiteral(e0) + a.value(0) + QStringLiteral(e1);                    \
        });                                                                                 \
    }
// The list fixes the positions: a1 is value(0) and a2 is value(1), in the default and in the
// catalogue's message alike.
#define TRESSEL_PARAM2(key, m, T1, a1, T2, a2, e0, e1, e2, z0, z1, z2)                       \
    QString S::key(T1 a1, T2 a2) const {                                                    \
        return _resolve(QStringLiteral(#key), {_text(a1), _text(a2)},                       \
                        [](const QStringList& a) {                                          \
                            return QStringLiteral(e0) + a.value(0) + QStringLiteral(e1) +   \
                                   a.value(1) + QStringLiteral(e2);                         \
                        });                                                                 \
    }
#include "tressel/generated/message_list.inc"
#undef TRESSEL_PLAIN
#undef TRESSEL_PLAIN_AS
#undef TRESSEL_PARAM1
#undef TRESSEL_PARAM2

} // namespace tressel
