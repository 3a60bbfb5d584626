#pragma once
// UiProxy: draws text images on the user-interface thread on behalf of worker threads.
//
// Text is rasterised only on the user-interface thread, but the export thread builds its own
// project whose text slices need their images too. The export's set-up creates a UiProxy on
// the user-interface thread and hands its sendPort() to the export thread, whose text slices
// send a _DrawTextProxyMessage for each image and wait for the PNG bytes on their own reply
// port.
//
// Thread rules: create(), onMessage() and the destructor run on the user-interface thread;
// UiProxyPort::send and drawTextToImageProxy may be called from any thread. A request the
// user-interface thread fails to draw is answered with empty bytes, and the worker's wait ends
// after a time-out, so an export never hangs on a text image. Once the proxy is gone its port
// is closed and requests are answered at once with nothing.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <any>
#include <chrono>
#include <memory>

#include "tressel/drawable/text_draw_request.h"
#include "tressel/runtime/message_port.h"

namespace tressel {

class UiProxy;

// A port that carries any message; the proxy and the reply ports look at what arrives and
// ignore what they do not expect.
using AnyPort = MessagePort<std::any>;

// A request to draw one text image; the answer is one QByteArray (PNG bytes) on replyPort.
struct _DrawTextProxyMessage {
    TextDrawRequest request;
    AnyPort::Ptr replyPort;
};

// The send end of a proxy's port. Sending queues the message and wakes the user-interface
// thread, which hands it to the proxy's onMessage().
class UiProxyPort {
public:
    UiProxyPort(AnyPort::Ptr queue, std::weak_ptr<UiProxy> proxy);
    // False when the proxy is gone and the message was dropped.
    bool send(std::any message) const;

private:
    AnyPort::Ptr _queue;
    std::weak_ptr<UiProxy> _proxy; // written once, before the port is handed out
};

using UiProxySendPort = std::shared_ptr<const UiProxyPort>;

class UiProxy : public std::enable_shared_from_this<UiProxy> {
    struct Token {};

public:
    // How long a worker waits for one text image before it goes on without it.
    static constexpr std::chrono::milliseconds kReplyTimeout{10'000};

    static std::shared_ptr<UiProxy> create();
    explicit UiProxy(Token);
    ~UiProxy();

    const UiProxySendPort& sendPort() const { return _sendPort; }

    // Draws a _DrawTextProxyMessage and answers on its reply port (empty bytes when the drawing
    // fails); any other message is ignored.
    QCoro::Task<> onMessage(std::any message);

    // Sends the request to `port` and waits for the bytes, blocking the calling worker thread
    // for at most `timeout`. Empty bytes when the proxy is gone, failed or did not answer in
    // time. On the user-interface thread itself it draws locally instead of waiting on itself.
    static QCoro::Task<QByteArray> drawTextToImageProxy(TextDrawRequest request, UiProxySendPort port,
                                                        std::chrono::milliseconds timeout = kReplyTimeout);

private:
    friend class UiProxyPort;
    void _drain();

    AnyPort::Ptr _queue;
    UiProxySendPort _sendPort;
};

} // namespace tressel
