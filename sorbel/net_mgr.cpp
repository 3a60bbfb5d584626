/*
 * Posts signed, encrypted fields to the service and turns what comes back into a NetAnswer.
 * doPostEnc sets up the proxy, adds the signature, has body encrypt the fields and suspends until
 * the reply ends. The HTTP status then decides where the code and message come from, and only an
 * errcode of 0 in the answer leads to decrypting a result. Exceptions during the exchange become a
 * network error message in the answer.
 */
#include "sorbel/net_mgr.h"

#include <QCoro/QCoroNetworkReply>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <memory>

#include "sorbel/app_localization_util.h"
#include "sorbel/sorbel.h"

namespace sorbel {
namespace {

// A member of the answer that does not have the expected type.
struct WrongType {};

// Errors listed here get the network message; others, such as a failed TLS handshake, get the
// service message. Consulted only when no HTTP status arrived.
bool isConnectionFailure(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // our own time-out
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

void readCodeAndMessage(const QJsonObject& object, NetAnswer& answer) {
    const QJsonValue code = object.value(QStringLiteral("errcode"));
    const QJsonValue message = object.value(QStringLiteral("errmsg"));
    // The code must be a whole number: 0 passes, 1.5 and the string "0" do not. Both checks come
    // before the assignments, so a throw leaves the answer as it was.
    if (!code.isDouble() || code.toDouble() != double(qint64(code.toDouble()))) throw WrongType{};
    if (!message.isString() && !message.isNull() && !message.isUndefined()) throw WrongType{};
    answer.errcode = int(code.toInteger());
    answer.errmsg = message.toString();
}

// Any JSON value (not only objects and arrays) parsed from `bytes`.
std::optional<QJsonValue> parseValue(const QByteArray& bytes) {
    QJsonParseError error{};
    // The brackets let a bare value through a parser that expects an array or object: 5 becomes
    // [5] and yields 5. The size check rejects empty input, which gives [], and "1,2", which gives
    // two elements.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) return std::nullopt;
    return doc.array().at(0);
}

void applyProxy(QNetworkAccessManager& manager, const Sorbel& client, const QString& url) {
    if (!client.useSystemProxy) {
        manager.setProxy(QNetworkProxy::NoProxy);
        return;
    }
    ProxySettings proxy;
    try {
        if (client.host.readSystemProxy) proxy = client.host.readSystemProxy(url);
    } catch (...) {
        qDebug() << "fail to get proxy settings";
        proxy = {};
    }
    if (proxy.enabled && !proxy.server.trimmed().isEmpty()) {
        qDebug().noquote() << "Using proxy: " + proxy.server;
        const QString server = proxy.server.trimmed();
        // The last colon separates the port: "proxy:3128" gives port 3128, and a bare "proxy" gets
        // 8080.
        const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
        const QString host = colon > 0 ? server.left(colon) : server;
        const int port = colon > 0 ? server.mid(colon + 1).toInt() : 8080;
        manager.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, quint16(port)));
    } else {
        qDebug() << "No proxy configured.";
        manager.setProxy(QNetworkProxy::NoProxy);
    }
}

} // namespace

// The result is left out when there is none, so a null in the map means that the service sent
// null.
QJsonObject NetAnswer::toMap() const {
    QJsonObject map;
    if (result) map.insert(QStringLiteral("result"), *result);
    map.insert(QStringLiteral("errcode"), errcode);
    map.insert(QStringLiteral("errmsg"), errmsg);
    return map;
}

// Nests one JSON text in another: the fields are serialised and encrypted into a single string,
// which becomes params beside the version in the outer object.
QByteArray NetMgr::body(const FieldMap& fields, const QByteArray& aesKey) {
    FieldMap wrapper;
    wrapper.set(QStringLiteral("version"), kBodyVersion);
    wrapper.set(QStringLiteral("params"), NetUtils::aesEncrypt(fields.toJsonText(), aesKey));
    return wrapper.toJsonText().toUtf8();
}

QCoro::Task<NetAnswer> NetMgr::doPostEnc(QString url, FieldMap fields, QString token, const Sorbel& client) {
    NetAnswer answer;
    answer.errcode = -1;
    // Copied before the wait, so the answer is decrypted with the key that encrypted the request
    // even if the settings change meanwhile.
    const QByteArray aesKey = client.settings.aesKey;
    try {
        auto manager = std::make_unique<QNetworkAccessManager>();
        applyProxy(*manager, client, url);
        // Computed before sign is added, so the signature does not cover itself. body must run
        // afterwards, or the payload would lack it.
        fields.set(QStringLiteral("sign"), NetUtils::signMapParams(fields, client.settings.signSalt));
        const QByteArray payload = body(fields, aesKey);

        QNetworkRequest request{QUrl(url)};
        request.setRawHeader("Authorization", ("Bearer " + token).toUtf8());
        request.setRawHeader("Content-Type", "application/json;Charset=UTF-8");
        request.setTransferTimeout(int(kTimeout.count()));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(tls);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

        // Declared after manager and so destroyed before it. The manager is the reply's parent and
        // would otherwise delete it first, leaving a second delete here.
        std::unique_ptr<QNetworkReply> reply(manager->post(request, payload));
        // The wrapper too: its wait refers to it.
        auto watched = qCoro(reply.get());
        // Waits five seconds longer than the transfer time-out, so a stalled request normally ends
        // itself first; the abort below covers a reply still running.
        auto finishing = watched.waitForFinished(kTimeout + std::chrono::seconds(5));
        co_await finishing;
        if (reply->isRunning()) reply->abort();

        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray bytes = reply->readAll();
        if (!statusAttribute.isValid()) {
            // No response at all.
            answer.errmsg = isConnectionFailure(reply->error()) ? AppLocalizationUtil::networkError()
                                                                 : AppLocalizationUtil::serviceError();
        } else if (const int status = statusAttribute.toInt(); status >= 500) {
            answer.errcode = status;
            answer.errmsg = QString::fromUtf8(bytes);
        } else if (status == 200 || status == 400) {
            const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
            const bool jsonBody = contentType.contains(QLatin1String("json"), Qt::CaseInsensitive);
            const std::optional<QJsonValue> parsed = parseValue(bytes);
            QJsonObject object;
            if (!parsed) {
                QJsonParseError parseError{};
                // Parsed again without the brackets, only to log an error that refers to the
                // original bytes; errcode stays -1.
                QJsonDocument::fromJson(bytes, &parseError);
                qDebug().noquote() << QStringLiteral("JSON解析失败: ") + parseError.errorString();
                answer.errmsg = QString::fromUtf8(bytes);
            } else if (parsed->isObject()) {
                object = parsed->toObject();
                readCodeAndMessage(object, answer);
            } else if (jsonBody) {
                answer.errmsg = QStringLiteral("doPostEnc error!");
                answer.errcode = -1;
            } else {
                throw WrongType{}; // text that is JSON but not an object
            }
            if (answer.errcode == 0) {
                const QJsonValue result = object.value(QStringLiteral("result"));
                // An errcode of 0 requires an encrypted string as result; its plain text may be
                // any JSON value, such as a bare true.
                if (!result.isString()) throw WrongType{};
                const QByteArray plain = NetUtils::aesDecrypt(result.toString(), aesKey);
                const std::optional<QJsonValue> value = parseValue(plain);
                if (!value) throw WrongType{};
                answer.result = *value;
            }
        } else {
            // A 404 gives errcode 404 with the reason phrase as message, not the body.
            answer.errcode = status;
            answer.errmsg = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        }
    } catch (...) {
        // WrongType lands here too, so an answer of the wrong shape carries the network error
        // text.
        answer.errmsg = AppLocalizationUtil::networkError();
    }
    co_return answer;
}

} // namespace sorbel
