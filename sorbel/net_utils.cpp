/*
 * Turns request fields into ordered JSON text, an MD5 signature and AES-encrypted Base64 text, and
 * decrypts such text again. baseMapParams gathers the common fields in a FieldMap; signMapParams
 * hashes what signText builds from the sorted keys and plainText, while toJsonText writes the same
 * fields in insertion order. The AES functions all go through aes128Ecb, which reports failure by
 * throwing CryptoError. Apart from the awaited host calls, results depend only on the arguments.
 */
#include "sorbel/net_utils.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <memory>
#include <openssl/evp.h>

#include "sorbel/sorbel.h"

namespace sorbel {
namespace {

// One JSON value as compact text (strings quoted and escaped).
QString jsonText(const QJsonValue& value) {
    // QJsonDocument takes only an array or object at its top, so the value is wrapped in an array
    // and the two brackets are cut off: ["a"] becomes "a", quotes kept.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

QByteArray aes128Ecb(const QByteArray& input, const QByteArray& key, bool encrypt) {
    // EVP is handed a bare pointer and reads 16 bytes from it, so a shorter key would be read past
    // its end.
    if (key.size() != 16) throw CryptoError("the AES key must be 16 bytes");
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw CryptoError("no cipher context");
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1) {
        throw CryptoError("cipher init failed");
    }
    // PKCS7 padding is EVP's default.
    QByteArray out(input.size() + 16, Qt::Uninitialized);
    // Padding adds 1 to 16 bytes, hence the 16 spare ones. Encrypting 20 bytes gives 16 from the
    // update and 16 from the final step; decrypting those 32 gives 16 and then 4. The resize below
    // cuts the buffer to that sum.
    int written = 0, tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         int(input.size())) != 1) {
        throw CryptoError("cipher update failed");
    }
    // The last block is written behind what the update produced. When decrypting, a length that is
    // no multiple of 16 or malformed padding shows up here.
    if (EVP_CipherFinal_ex(ctx.get(), o + written, &tail) != 1) throw CryptoError("bad padding or key");
    out.resize(written + tail);
    return out;
}

} // namespace

// Setting a, b and then a again leaves the order a, b with the new value for a, so a replacement
// never moves a member in the JSON text.
void FieldMap::set(const QString& key, const QJsonValue& value) {
    for (auto& entry : _entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    _entries.append({key, value});
}

bool FieldMap::contains(const QString& key) const {
    return std::any_of(_entries.begin(), _entries.end(), [&](const auto& e) { return e.first == key; });
}

QJsonValue FieldMap::value(const QString& key) const {
    for (const auto& entry : _entries)
        if (entry.first == key) return entry.second;
    // Undefined tells a missing key from one that is stored with null.
    return QJsonValue(QJsonValue::Undefined);
}

QStringList FieldMap::keys() const {
    QStringList keys;
    for (const auto& entry : _entries) keys.append(entry.first);
    return keys;
}

// Written by hand because QJsonObject sorts its members by key and would lose the insertion order.
// Keys pass through jsonText too, so they are quoted and escaped like string values.
QString FieldMap::toJsonText() const {
    QString text = QStringLiteral("{");
    bool first = true;
    for (const auto& [key, value] : _entries) {
        if (!first) text += QLatin1Char(',');
        first = false;
        text += jsonText(key) + QLatin1Char(':') + jsonText(value);
    }
    return text + QLatin1Char('}');
}

QString NetUtils::md5Encrypt(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QByteArray NetUtils::aesEncryptBytes(const QByteArray& plain, const QByteArray& key) {
    return aes128Ecb(plain, key, true);
}

QByteArray NetUtils::aesDecryptBytes(const QByteArray& cipher, const QByteArray& key) {
    return aes128Ecb(cipher, key, false);
}

QString NetUtils::aesEncrypt(const QString& text, const QByteArray& key) {
    return QString::fromLatin1(aes128Ecb(text.toUtf8(), key, true).toBase64());
}

QByteArray NetUtils::aesDecrypt(const QString& base64, const QByteArray& key) {
    // Without the abort option, characters outside the Base64 alphabet would be skipped and
    // damaged text would reach the cipher.
    auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw CryptoError("not Base64");
    return aes128Ecb(*decoded, key, false);
}

QString NetUtils::plainText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers are signed without point or exponent, so 3.0 gives "3"; others get 17
        // significant digits, enough to identify a double exactly.
        if (d == double(qint64(d))) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QStringList parts;
        for (const QJsonValue& element : value.toArray()) parts.append(plainText(element));
        return parts.join(QLatin1Char(','));
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

QString NetUtils::signText(const FieldMap& fields, const QString& salt) {
    QStringList keys = fields.keys();
    // QString's operator< compares UTF-16 code units; a prefix sorts before the longer key.
    std::sort(keys.begin(), keys.end());
    // With b=2, a="x" and the salt S this yields "a=x&b=2&S". Only the copied key list is sorted;
    // the map keeps its order.
    QString text;
    for (const QString& key : keys) text += key + QLatin1Char('=') + plainText(fields.value(key)) + QLatin1Char('&');
    return text + salt;
}

QString NetUtils::signMapParams(const FieldMap& fields, const QString& salt) {
    return md5Encrypt(signText(fields, salt));
}

QCoro::Task<FieldMap> NetUtils::baseMapParams(Sorbel& client) {
    auto askingInfo = client.host.packageInfo();
    const ApplicationInfo info = co_await askingInfo;
    auto askingCode = client.getMachineCode();
    const std::optional<QString> machineCode = co_await askingCode;
    auto askingMac = client.getMacAddress();
    const std::optional<QString> mac = co_await askingMac;
    QString version = info.version;
    if (client.channelId > 0) version += QLatin1Char('.') + QString::number(client.channelId);

    FieldMap fields;
    fields.set(QStringLiteral("app_version"), version);
    fields.set(QStringLiteral("app_name"), client.appName);
    fields.set(QStringLiteral("platform"), 1);
    fields.set(QStringLiteral("os_name"), QStringLiteral("windows"));
    fields.set(QStringLiteral("product_type"), client.productType);
    fields.set(QStringLiteral("device_name"), client.getDeviceName());
    // A missing machine code leaves the member out, whereas a missing MAC address is sent as null.
    if (machineCode) fields.set(QStringLiteral("machine_code"), md5Encrypt(*machineCode));
    fields.set(QStringLiteral("channel_id"), client.channelId);
    fields.set(QStringLiteral("mac_addr"), mac ? QJsonValue(*mac) : QJsonValue(QJsonValue::Null));
    // Taken after the host calls have been awaited, so their duration does not age the request
    // time.
    fields.set(QStringLiteral("req_time"), QDateTime::currentSecsSinceEpoch());
    co_return fields;
}

} // namespace sorbel
