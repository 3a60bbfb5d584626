/*
 * Accepts connections, gathers the bytes of each socket until the headers and the announced body
 * are complete, then records the request and writes the canned reply. Each connection serves one
 * request and is closed after the answer. All of it runs on the event loop of the owning thread,
 * so a test must let events run while it waits. The reply is read at the moment of answering, so
 * it has to be set before the request is sent.
 */
#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the request-layer tests: it records every request
// (request line, headers, body) and answers each with the reply the test set. It listens on a
// port the system picks and only on the loopback address.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

namespace tressel::testing {

struct RecordedRequest {
    QByteArray requestLine;
    QList<QPair<QByteArray, QByteArray>> headers; // as sent, names lower-cased
    QByteArray body;

    // The given name may have any case, as the stored names are lower-cased. The first of several
    // equal headers wins; a missing header gives the same empty value as a blank one.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [n, v] : headers)
            if (n == name.toLower()) return v;
        return {};
    }
};

struct CannedReply {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray contentType = "application/json";
    QByteArray body = R"({"errcode":1,"errmsg":"none"})";
};

class LoopbackHttpServer : public QObject {
public:
    LoopbackHttpServer() {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so they are taken until none
            // is left.
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _read(socket); });
                // Deleted later, not at once, because the socket is still emitting its own signal
                // here.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    bool isListening() const { return _server.isListening(); }
    quint16 port() const { return _server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/goapi").arg(port()); }

    CannedReply reply;
    QList<RecordedRequest> requests;

private:
    // Runs for every piece that arrives. An incomplete request stays in the socket's buffer and is
    // parsed again from its start with the next piece.
    void _read(QTcpSocket* socket) {
        QByteArray& buffer = _buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        RecordedRequest request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        request.requestLine = lines.value(0).trimmed();
        // Without a Content-Length header the body counts as empty.
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r')) line.chop(1);
            const qsizetype colon = line.indexOf(':');
            if (colon < 0) continue;
            QByteArray value = line.mid(colon + 1);
            if (value.startsWith(' ')) value.remove(0, 1); // only the one separator blank
            request.headers.append({line.left(colon).toLower(), value});
            if (line.left(colon).toLower() == "content-length") length = value.trimmed().toLongLong();
        }
        // The 4 is the blank line that ends the headers: with end at 100 and a length of 20 the
        // buffer must hold 124 bytes.
        if (buffer.size() < end + 4 + length) return;
        request.body = buffer.mid(end + 4, length);
        // This ends the life of what buffer refers to, so the body has to be copied out before.
        _buffers.remove(socket);
        requests.append(request);

        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reply.reason + "\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n" + reply.body;
        socket->write(out);
        // Closes only after the bytes just written have gone out.
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QMap<QTcpSocket*, QByteArray> _buffers;
};

} // namespace tressel::testing
