/*
 * Carries drawing requests from other threads through a queue to the user-interface thread and
 * brings the PNG bytes back through a reply port made for each call. send() queues a message and
 * schedules _drain(), which starts onMessage() for each one it finds, while the caller blocks in
 * drawTextToImageProxy(). A failed drawing and a closing proxy also post an answer, so the caller
 * sees empty bytes instead of an error.
 */
#include "tressel/drawable/ui_proxy.h"

#include <QDebug>

#include "tressel/drawable/local_text_painter.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/runtime/ui_call.h"

namespace tressel {

UiProxyPort::UiProxyPort(AnyPort::Ptr queue, std::weak_ptr<UiProxy> proxy)
    : _queue(std::move(queue)), _proxy(std::move(proxy)) {}

bool UiProxyPort::send(std::any message) const {
    if (!_queue->post(std::move(message))) return false;
    // Scheduled after the post so that _drain() finds the message. The closure holds a weak
    // reference, so a wake-up that outlives the proxy does nothing.
    postToUi([proxy = _proxy] {
        if (auto alive = proxy.lock()) alive->_drain();
    });
    return true;
}

std::shared_ptr<UiProxy> UiProxy::create() {
    auto proxy = std::make_shared<UiProxy>(Token{});
    // The port refers back weakly: a strong reference would form a cycle and the proxy would never
    // be destroyed.
    proxy->_sendPort = std::make_shared<const UiProxyPort>(proxy->_queue, proxy);
    return proxy;
}

UiProxy::UiProxy(Token) : _queue(AnyPort::create()) {}

UiProxy::~UiProxy() {
    // Closed before it is emptied, so no request slips in after the loop and leaves its sender
    // waiting for the full time-out.
    _queue->close();
    // Requests still queued get no drawing; their senders' waits end with nothing.
    while (auto message = _queue->tryTake()) {
        if (auto* request = std::any_cast<_DrawTextProxyMessage>(&*message); request && request->replyPort)
            request->replyPort->post(QByteArray());
    }
}

void UiProxy::_drain() {
    // One wake-up may take several messages; later wake-ups then find the queue empty.
    while (auto message = _queue->tryTake()) {
        detach([self = shared_from_this(), message = std::move(*message)]() mutable {
            return self->onMessage(std::move(message));
        }, "text proxy drawing");
    }
}

QCoro::Task<> UiProxy::onMessage(std::any message) {
    auto* request = std::any_cast<_DrawTextProxyMessage>(&message);
    if (!request || !request->replyPort) co_return;
    const _DrawTextProxyMessage copy = *request;
    QByteArray bytes;
    try {
        auto drawing = LocalTextPainter::drawTextToImage(copy.request);
        bytes = co_await drawing;
    } catch (const std::exception& e) {
        qWarning() << "text proxy drawing failed:" << e.what();
        bytes.clear();
    }
    copy.replyPort->post(std::move(bytes));
}

QCoro::Task<QByteArray> UiProxy::drawTextToImageProxy(TextDrawRequest request, UiProxySendPort port,
                                                      std::chrono::milliseconds timeout) {
    // Waiting here would block the very thread that has to run _drain(), so no answer could come
    // before the time-out.
    if (onUiThread()) {
        auto drawing = LocalTextPainter::drawTextToImage(std::move(request));
        co_return co_await drawing;
    }
    if (!port) co_return QByteArray();

    auto reply = AnyPort::create();
    if (!port->send(_DrawTextProxyMessage{std::move(request), reply})) co_return QByteArray();

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QByteArray bytes;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            qWarning() << "text proxy: no answer within" << timeout.count() << "ms";
            break;
        }
        // Waits only for the time left: with 10000 ms, an unexpected message after 4000 ms leaves
        // 6000 ms, not a fresh 10000.
        auto answer = reply->take(deadline - now);
        if (!answer) continue; // timed out: the loop ends at the deadline check
        if (auto* png = std::any_cast<QByteArray>(&*answer)) {
            bytes = *png;
            break;
        }
    }
    // A late answer has nowhere to go.
    reply->close();
    co_return bytes;
}

} // namespace tressel
