/*
 * Builds the Chinese catalogue by expanding message_list.inc twice with different macros: first
 * into the functions for messages with parameters, then into a table that pairs each key with its
 * message. The constructor stores the table in the inherited map, and messages() hands out the
 * single instance.
 */
#include "tressel/generated/messages_zh.h"

#include <initializer_list>
#include <utility>

namespace tressel::messages_zh {

// Empty in this pass, since a plain message needs no named function; the table below gives it a
// lambda.
#define TRESSEL_PLAIN(key, english, chinese)
// Where assertions are compiled out, a short list still gives a text: value() returns an empty
// string for an absent index.
#define TRESSEL_PARAM1(key, m, T1, a1, e0, e1, z0, z1)                                       \
    QString MessageLookup::m(const QStringList& args) {                                     \
        Q_ASSERT(args.size() == 1);                                                         \
        return QStringLiteral(z0) + args.value(0) + QStringLiteral(z1);                     \
    }
#define TRESSEL_PARAM2(key, m, T1, a1, T2, a2, e0, e1, e2, z0, z1, z2)                       \
    QString MessageLookup::m(const QStringList& args) {                                     \
        Q_ASSERT(args.size() == 2);                                                         \
        return QStringLiteral(z0) + args.value(0) + QStringLiteral(z1) + args.value(1) +    \
               QStringLiteral(z2);                                                          \
    }
#include "tressel/generated/message_list.inc"
#undef TRESSEL_PLAIN
#undef TRESSEL_PARAM1
#undef TRESSEL_PARAM2

QMap<QString, MessageLookupBase::Message> MessageLookup::_notInlinedMessages() {
    const std::initializer_list<std::pair<QString, Message>> list = {
#define TRESSEL_PLAIN(key, english, chinese) \
    {QStringLiteral(#key), [](const QStringList&) { return QStringLiteral(chinese); }},
#define TRESSEL_PARAM1(key, m, T1, a1, e0, e1, z0, z1) {QStringLiteral(#key), &MessageLookup::m},
#define TRESSEL_PARAM2(key, m, T1, a1, T2, a2, e0, e1, e2, z0, z1, z2) \
    {QStringLiteral(#key), &MessageLookup::m},
#include "tressel/generated/message_list.inc"
#undef TRESSEL_PLAIN
#undef TRESSEL_PARAM1
#undef TRESSEL_PARAM2
    };
    QMap<QString, Message> map;
    for (const auto& [key, message] : list) map.insert(key, message);
    return map;
}

// Inside the class, messages means the inherited map, not the free function of that name below.
MessageLookup::MessageLookup() { messages = _notInlinedMessages(); }

const MessageLookup& messages() {
    static const MessageLookup catalogue;
    return catalogue;
}

} // namespace tressel::messages_zh
