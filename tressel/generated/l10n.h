#pragma once
// S: every text the program shows, one operation per message key.
//
// Views never write a user-visible text as a literal; they ask S::of(this) for it by key:
//     label->setText(S::of(this).cancel());
//     dialog->setText(S::of(this).resAskDelete(count));
// Every operation looks its key up in the catalogue of the current locale name and falls back
// to the key's English text when no catalogue fits the name or the catalogue lacks the key; no
// lookup ever fails. All instances answer alike: a lookup always uses the shared current locale
// name, never the locale an instance was loaded for.
//
// The operations are named exactly like the keys, case and typos included (materialAreadyExist,
// tranparent, recommand, ...). The two keys that are C++ keywords are spelt delete_() and
// export_(); their catalogue keys remain "delete" and "export".
//
// User-interface thread only.
#include <QString>
#include <QStringList>

#include "tressel/generated/app_locale.h"

class QObject;

namespace tressel {

class S {
public:
    // The S loaded by the application's localisation scope (see LocalizationScope). Asking
    // before the scope has loaded one is a programming error and throws std::logic_error;
    // start-up installs the scope, and a test that builds views installs it itself, e.g.
    // LocalizationScope::install(AppLocale("zh")).
    // `context` is the asking view; every view shares the application's one scope.
    static const S& of(const QObject* context = nullptr);
    // As of(), but nullptr when no scope holds an S.
    static const S* maybeOf(const QObject* context = nullptr);

    // Registers the catalogue that fits `locale`, makes the locale's canonical name the current
    // locale name for every lookup, and hands back a new S. A locale without a catalogue still
    // loads; its lookups then answer with the English defaults.
    static S load(const AppLocale& locale);

#define TRESSEL_PLAIN(key, english, chinese) QString key() const;
#define TRESSEL_PLAIN_AS(method, key, english, chinese) QString method() const;
#define TRESSEL_PARAM1(key, m, T1, a1, e0, e1, z0, z1) QString key(T1 a1) const;
#define TRESSEL_PARAM2(key, m, T1, a1, T2, a2, e0, e1, e2, z0, z1, z2) \
    QString key(T1 a1, T2 a2) const;
#include "tressel/generated/message_list.inc"
#undef TRESSEL_PLAIN
#undef TRESSEL_PLAIN_AS
#undef TRESSEL_PARAM1
#undef TRESSEL_PARAM2

private:
    S() = default;
    using DefaultText = QString (*)(const QStringList& args);
    static QString _resolve(const QString& key, const QStringList& args, DefaultText fallback);
};

} // namespace tressel
