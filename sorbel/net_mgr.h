#pragma once
// NetMgr: one encrypted POST to the service and the answer it makes of whatever comes back.
//
// The fields are signed, written as JSON, encrypted with the shared AES key and sent as
// {"version":100,"params":...}. Every outcome, a failure of the network included, becomes an
// answer with an error code and message; nothing is thrown. Each request has its own network
// client, verifies TLS certificates and gives up after 15 seconds. UI thread only.
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <chrono>
#include <optional>

#include "sorbel/net_utils.h"

namespace sorbel {

struct NetAnswer {
    int errcode = -1;
    QString errmsg;
    std::optional<QJsonValue> result; // the decrypted "result" of a successful call

    // {"result"?, "errcode", "errmsg"}.
    QJsonObject toMap() const;
};

class NetMgr {
public:
    static constexpr int kBodyVersion = 100;
    static constexpr std::chrono::milliseconds kTimeout{15000};

    // POSTs `fields` (a "sign" member is appended) to `url` with "Authorization: Bearer <token>".
    static QCoro::Task<NetAnswer> doPostEnc(QString url, FieldMap fields, QString token, const Sorbel& client);

    // The request body for `fields` (already signed).
    static QByteArray body(const FieldMap& fields, const QByteArray& aesKey);
};

} // namespace sorbel
