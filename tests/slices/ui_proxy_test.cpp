// Text drawn on the user-interface thread for worker threads through UiProxy.
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <atomic>
#include <gtest/gtest.h>

#include "model_support.h"
#include "quelm/media_core.h"
#include "tressel/drawable/local_text_painter.h"
#include "tressel/drawable/ui_proxy.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/worker_thread.h"
#include "tressel/ui/view_model/edit_text_slice.h"

namespace tressel::test {
namespace {

using namespace std::chrono_literals;

// Checks the path of a text drawing from a worker to the user-interface thread and back. The
// worker sends a request with its own reply port and blocks; the proxy draws on the thread that
// runs the event loop and posts PNG bytes to that reply port. The main thread therefore has to
// serve events until the worker is done, and join only then. Other tests hand messages straight to
// onMessage() or put a bare port in the proxy's place, to reach stray, failed and unanswered
// requests. This request sets many style fields, so one lost on the way would show in the image.
TextDrawRequest styled() {
    TextDrawRequest r;
    r.size = QSizeF(420, 110);
    r.contextText = QStringLiteral("Proxy 字幕");
    r.fontFamily = QStringLiteral("WenQuanYi Micro Hei");
    r.fontSize = 36;
    r.color = QColor(250, 200, 10);
    r.textAlpha = 230;
    r.bold = true;
    r.underline = true;
    r.defaultBackgroundColor = QColor(10, 20, 30);
    r.defaultBackgroundAlpha = 120;
    r.enableBorder = true;
    r.borderWidth = 4;
    r.borderColor = QColor(0, 0, 255, 200);
    r.enableOutline = true;
    r.outlineWidth = 2;
    r.outlineAlpha = 180;
    r.outlineColor = Qt::black;
    r.maxWidth = 1280;
    return r;
}

// Runs the user-interface thread's event loop until `done` or a generous bound.
void serveUntil(const std::atomic<bool>& done) {
    // After 20 seconds the loop gives up without reporting it; the callers notice through the
    // missing image.
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 20'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QImage decode(const QByteArray& png) {
    QImage image;
    // Bytes that cannot be read leave a null image. The fixed format lets images be compared
    // whatever format the PNG reader chose.
    image.loadFromData(png, "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(UiProxy, WorkerGetsTheSameImageAsLocalDrawing) {
    auto proxy = UiProxy::create();
    // The first drawing of a text fills the glyph cache, whose antialiasing can differ from the
    // later ones in its last bits: compare with a drawing made after it.
    QCoro::waitFor(LocalTextPainter::drawTextToImage(styled()));
    const QByteArray local = QCoro::waitFor(LocalTextPainter::drawTextToImage(styled()));
    ASSERT_FALSE(local.isEmpty());

    QByteArray remote;
    std::atomic<bool> done = false;
    // The port is copied into the closure before the thread starts; the other variables are shared
    // by reference.
    WorkerThread worker("export", [&, port = proxy->sendPort()] {
        remote = QCoro::waitFor(UiProxy::drawTextToImageProxy(styled(), port));
        // Set after the result is stored, since the main thread stops serving events as soon as it
        // sees the flag.
        done = true;
    });
    serveUntil(done);
    worker.join();
    ASSERT_FALSE(remote.isEmpty());
    const QImage a = decode(remote);
    const QImage b = decode(local);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b) << "the proxy's image differs from the local drawing";
}

TEST(UiProxy, WorkerTextSliceDrawsThroughThePort) {
    auto proxy = UiProxy::create();
    RenderManager::instance().isUiThread = true;
    // Has the text, font, scaled size and italics of the worker's slice below, so the glyph cache
    // is filled before either compared drawing is made.
    TextDrawRequest warm;
    warm.size = QSizeF(500, 100);
    warm.contextText = QStringLiteral("from the export");
    warm.fontFamily = QStringLiteral("DejaVu Sans");
    warm.fontSize = 24 * EditTextSlice::density;
    warm.italic = true;
    QCoro::waitFor(LocalTextPainter::drawTextToImage(warm));
    std::optional<QImage> workerImage;
    TextDrawRequest sent;
    std::atomic<bool> done = false;
    WorkerThread worker("export", [&, port = proxy->sendPort()] {
        quelm::MediaCore::ensureInitialized(MODEL_ENGINE, MODEL_PLUGIN);
        auto slice = EditTextSlice::create(3000, QColor(200, 10, 10), QStringLiteral("DejaVu Sans"),
                                           QStringLiteral("Subtitle"), 0, 24, false, true, false, false,
                                           {QStringLiteral("from the export"), 60, QColor(Qt::white), port});
        // Switched on after create(), so the picture needs another updateImage() to show the
        // border.
        slice->enableBorder = true;
        QCoro::waitFor(slice->updateImage());
        workerImage = slice->image();
        // Keeps the very request the slice builds, so the main thread can repeat the same drawing
        // locally.
        sent = slice->drawRequest(slice->drawSize());
        done = true;
    });
    serveUntil(done);
    worker.join();
    // There is no fixture to reset the flag, and it must happen before the ASSERT below, which
    // would leave the test early.
    RenderManager::instance().isUiThread = false;
    ASSERT_TRUE(workerImage);
    EXPECT_EQ(workerImage->size(), QSize(500, 100));
    const QImage local = decode(QCoro::waitFor(LocalTextPainter::drawTextToImage(sent)));
    EXPECT_EQ(workerImage->convertToFormat(QImage::Format_ARGB32), local);
}

TEST(UiProxy, OtherMessagesAreIgnoredAndStrayBytesCompleteAWait) {
    auto proxy = UiProxy::create();
    auto reply = AnyPort::create();
    // Not a drawing request: no answer.
    QCoro::waitFor(proxy->onMessage(std::any(QStringLiteral("hello"))));
    QCoro::waitFor(proxy->onMessage(std::any(reply)));
    EXPECT_EQ(reply->size(), 0u);
    // A request is answered on its own reply port.
    QCoro::waitFor(proxy->onMessage(std::any(_DrawTextProxyMessage{styled(), reply})));
    auto answer = reply->tryTake();
    ASSERT_TRUE(answer);
    // The pointer form of any_cast gives null for another type, so a wrong answer fails here and
    // the cast by value below cannot throw.
    ASSERT_TRUE(std::any_cast<QByteArray>(&*answer));
    EXPECT_FALSE(std::any_cast<QByteArray>(*answer).isEmpty());

    // A worker's wait ignores what is no byte list and takes the first byte list, whoever sent it.
    auto fakeUi = AnyPort::create();
    std::atomic<bool> done = false;
    QByteArray got;
    WorkerThread worker("export", [&] {
        // A port made by hand around fakeUi, with no proxy behind it: the test plays the
        // user-interface side itself.
        auto port = std::make_shared<const UiProxyPort>(fakeUi, std::weak_ptr<UiProxy>());
        got = QCoro::waitFor(UiProxy::drawTextToImageProxy(styled(), port, 5s));
        done = true;
    });
    // Blocks until the worker's request arrives, for at most 5 seconds.
    auto request = fakeUi->take(5s);
    ASSERT_TRUE(request);
    auto* message = std::any_cast<_DrawTextProxyMessage>(&*request);
    ASSERT_TRUE(message);
    // Posted first, so the worker meets the number before the bytes and has to pass over it.
    message->replyPort->post(std::any(42));
    message->replyPort->post(std::any(QByteArray("stray")));
    worker.join();
    EXPECT_EQ(got, QByteArray("stray"));
}

TEST(UiProxy, WorkerWaitEndsWhenTheUiThreadNeverAnswers) {
    auto silent = AnyPort::create(); // nobody serves it
    auto port = std::make_shared<const UiProxyPort>(silent, std::weak_ptr<UiProxy>());
    // A filled start value tells an empty answer from a result that was never assigned.
    QByteArray got = "unset";
    WorkerThread worker("export", [&] { got = QCoro::waitFor(UiProxy::drawTextToImageProxy(styled(), port, 200ms)); });
    worker.join();
    EXPECT_TRUE(got.isEmpty());
    // The wait ended after its 200 ms, but the request is still queued, which shows that it had
    // been sent.
    EXPECT_EQ(silent->size(), 1u);
}

TEST(UiProxy, AFailedDrawingIsAnsweredWithEmptyBytes) {
    auto proxy = UiProxy::create();
    auto reply = AnyPort::create();
    auto request = styled();
    request.size = QSizeF(1e6, 1e6); // more pixels than an image can hold
    // A failure is still answered, so a worker blocked on its reply port wakes up instead of
    // waiting for its time limit.
    QCoro::waitFor(proxy->onMessage(std::any(_DrawTextProxyMessage{request, reply})));
    auto answer = reply->tryTake();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(std::any_cast<QByteArray>(*answer).isEmpty());
}

TEST(UiProxy, RequestsToAProxyThatIsGoneGetNothingAtOnce) {
    auto proxy = UiProxy::create();
    const UiProxySendPort port = proxy->sendPort();
    // The port held above does not keep the proxy alive, so this destroys it while the worker can
    // still use the port.
    proxy.reset();
    QByteArray got = "unset";
    QElapsedTimer timer;
    timer.start();
    WorkerThread worker("export", [&] { got = QCoro::waitFor(UiProxy::drawTextToImageProxy(styled(), port, 30s)); });
    worker.join();
    EXPECT_TRUE(got.isEmpty());
    // Sending reports false once the proxy is gone, so a caller can tell that no answer will come.
    EXPECT_FALSE(port->send(std::any(1)));
}

} // namespace
} // namespace tressel::test
