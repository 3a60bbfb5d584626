#pragma once
// The Chinese catalogue (locale name "zh"), the language of a first start. Expanded from
// message_list.inc, like the English one, so both hold exactly the same keys.
#include "tressel/generated/message_lookup.h"

namespace tressel::messages_zh {

class MessageLookup final : public MessageLookupBase {
public:
    MessageLookup();
    QString localeName() const override { return QStringLiteral("zh"); }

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

} // namespace tressel::messages_zh
