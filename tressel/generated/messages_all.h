#pragma once
// Registration of the catalogues for a locale name.
//
// Only "en" and "zh" have catalogues; any other name is fitted to one of them through its
// canonical form or its bare language ("zh_CN", "zh_TW", "ZH" -> "zh"), or refused.
// User-interface thread only, like the registry it fills.
#include <QString>

#include "tressel/generated/message_lookup.h"

namespace tressel::messages_all {

// Registers the catalogue that fits `localeName`. True when one is registered for it, now or
// earlier; false when no catalogue fits the name, in which case nothing is registered.
bool initializeMessages(const QString& localeName);

// The catalogue whose locale name fits `localeName`, or nullptr.
const MessageLookupBase* findGeneratedMessagesFor(const QString& localeName);

// The English catalogue for exactly "en", the Chinese one for exactly "zh", else nullptr.
const MessageLookupBase* findExact(const QString& localeName);

} // namespace tressel::messages_all
