#pragma once
// MessageLookupBase: one language's catalogue, a map from message key to message.
//
// A message turns its arguments, already in text form and in the key's fixed order, into the
// text to show; a plain message ignores them. Catalogues are built once, on first use, and are
// never changed afterwards, so a pointer to one stays valid for the life of the process.
#include <QMap>
#include <QString>
#include <QStringList>

namespace tressel {

class MessageLookupBase {
public:
    using Message = QString (*)(const QStringList& args);

    virtual ~MessageLookupBase() = default;

    // The locale name the catalogue was written for ("en", "zh").
    virtual QString localeName() const = 0;

    // The key's message, or nullptr when the catalogue lacks the key.
    Message find(const QString& key) const { return messages.value(key, nullptr); }

    // Keyed by QString, so iteration runs in code-unit order of the keys.
    QMap<QString, Message> messages;
};

} // namespace tressel
