/*
 * Turns an argument list into compact JSON bytes and back; decoding gives the whole list or
 * nothing, and never a partial one.
 */
#include "tressel/ui/app/instance_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace tressel {

QByteArray encodeInstanceMessage(const QStringList& args) {
    return QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact);
}

std::optional<QStringList> decodeInstanceMessage(const QByteArray& bytes) {
    if (bytes.size() > kMaxInstanceMessageBytes) return std::nullopt;
    // The JSON parser would let broken sequences through as replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QStringList args;
    for (const QJsonValue& value : doc.array()) {
        // One element of another type rejects the whole message: ["a", 1] gives nothing, while []
        // skips the loop and gives an empty list, which a caller can tell from a rejection.
        if (!value.isString()) return std::nullopt;
        args << value.toString();
    }
    return args;
}

} // namespace tressel
