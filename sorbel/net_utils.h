#pragma once
// NetUtils: the pieces every request of the service layer is built from: the ordered field
// map, its signature, MD5, and AES-128-ECB with PKCS7 padding (OpenSSL EVP).
//
// The field map keeps insertion order, because the service reads the JSON members in the order
// they were written and the signature is taken over the fields sorted by key. The AES key and
// the signing salt are settings shared with the service (ServiceSettings); nothing here holds
// one. Pure functions, any thread.
#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QCoro/QCoroTask>
#include <stdexcept>

namespace sorbel {

class Sorbel;

// Fields in insertion order; a key appears once (set() replaces in place).
class FieldMap {
public:
    void set(const QString& key, const QJsonValue& value);
    bool contains(const QString& key) const;
    QJsonValue value(const QString& key) const;
    const QList<QPair<QString, QJsonValue>>& entries() const { return _entries; }
    QStringList keys() const;

    // The JSON object text of the fields, members in insertion order, compact.
    QString toJsonText() const;

private:
    QList<QPair<QString, QJsonValue>> _entries;
};

// Thrown by the crypto helpers: a key of the wrong length, text that does not decrypt.
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NetUtils {
public:
    // The MD5 digest of the UTF-8 bytes of `text`, as 32 lower-case hexadecimal digits.
    static QString md5Encrypt(const QString& text);

    // AES-128-ECB with PKCS7 padding of the UTF-8 bytes of `text` under `key` (exactly 16
    // bytes), as standard Base64 with padding.
    static QString aesEncrypt(const QString& text, const QByteArray& key);
    // The cipher itself on raw bytes (padding included); throws CryptoError.
    static QByteArray aesEncryptBytes(const QByteArray& plain, const QByteArray& key);
    static QByteArray aesDecryptBytes(const QByteArray& cipher, const QByteArray& key);
    // The inverse: Base64 text to the decrypted bytes. Throws CryptoError on bad input.
    static QByteArray aesDecrypt(const QString& base64, const QByteArray& key);

    // The text that is signed: each key in ascending UTF-16 code-unit order as
    // key=value&, then the salt.
    static QString signText(const FieldMap& fields, const QString& salt);
    // md5Encrypt of signText.
    static QString signMapParams(const FieldMap& fields, const QString& salt);
    // A value as it enters the signed text: integers in decimal, null as "null", a list as its
    // elements joined by ",".
    static QString plainText(const QJsonValue& value);

    // The base fields of every request, from the configured client and the machine; the
    // host's calls are awaited. An error of a host call escapes to the caller.
    static QCoro::Task<FieldMap> baseMapParams(Sorbel& client);
};

} // namespace sorbel
