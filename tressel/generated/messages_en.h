#pragma once
// The English catalogue (locale name "en"). Its texts are also what every key of S answers
// when no catalogue fits the current locale, so the two can never drift apart: both are
// expanded from message_list.inc.
#include "tressel/generated/message_lookup.h"

namespace tressel::messages_en {

class MessageLookup final : public MessageLookupBase {
public:
    MessageLookup();
    QString localeName() const override { return QStringLiteral("en"); }

    // The parametric messages, named by their position among the parametric keys.
#define TRESSEL_PLAIN(key, english, chinese)
#define TRESSEL_PARAM1(key, m, T1, a1, e0, e1, z0, z1) static QString m(const QStringList& args);
#define TRESSEL_PARAM2(key, m, T1, a1, T2, a2, e0, e1, e2, z0, z1, z2) \
    static QString m(const QStringList& args);
#include "tressel/generated/message_list.inc"
#undef TRESSEL_PLAIN
#undef TRESSEL_PARAM1
#undef TRESSEL_PARAM2

private:
    static QMap<QString, Message> _notInlinedMessages();
};

// The catalogue, built on first use and kept until the process ends.
const MessageLookup& messages();

} // namespace tressel::messages_en
