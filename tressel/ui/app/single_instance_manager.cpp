/*
 * Keeps one running editor per user folder: the first process holds a lock file, and later ones
 * send it their arguments over a local socket and exit. ensureSingleInstance() asks the host which
 * case applies. In the first process a reader thread takes one writer at a time, decodes the
 * message and posts it to a port; a call on the user-interface thread empties the port through
 * deliver(), which tells the listeners and raises the window. shutdown() ends the thread. Host,
 * exit function and window sit in replaceable slots.
 */
#include "tressel/ui/app/single_instance_manager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tressel/runtime/message_port.h"
#include "tressel/runtime/ui_call.h"
#include "tressel/runtime/worker_thread.h"

namespace tressel {

// Holds plain pointers it does not own, so a listener must be removed before it is destroyed. No
// lock guards the list, and deliver() reads it on the user-interface thread; change it there too.
QList<SingleInstanceListener*> SingleInstanceManager::_listeners;

namespace {

// A writer that connects and then stalls is given up after this long, so it cannot keep the
// next writer waiting for ever.
constexpr int kReadTimeoutMs = 5000;

struct ReaderState {
    std::atomic<bool> stop{false};
    MessagePort<QStringList>::Ptr port = MessagePort<QStringList>::create();
    WorkerThread thread;

    // The thread works on this object through a raw pointer, so it must have ended before the
    // members go. An idle reader notices the flag after one poll; one that is inside readMessage()
    // notices it only when that returns.
    ~ReaderState() {
        stop = true;
        port->close();
        if (thread.joinable()) thread.join();
    }
};

std::unique_ptr<ReaderState>& readerState() {
    static std::unique_ptr<ReaderState> state;
    return state;
}

std::shared_ptr<SingleInstanceHost>& hostSlot() {
    static std::shared_ptr<SingleInstanceHost> host;
    return host;
}

std::function<void(int)>& exitSlot() {
    static std::function<void(int)> exit;
    return exit;
}

// Turns null by itself when the window is destroyed, so bringToFront() then finds nothing to
// raise.
QPointer<QWidget>& windowSlot() {
    static QPointer<QWidget> window;
    return window;
}

// Reads one writer's message: everything it sends until it closes, but never more than one
// byte past the limit. Nothing when the writer stalls or the message is too long.
std::optional<QByteArray> readMessage(QLocalSocket& socket) {
    QByteArray bytes;
    // One deadline covers the whole message; arriving bytes do not renew it, so a slow trickle
    // ends as well.
    QDeadlineTimer deadline(kReadTimeoutMs);
    for (;;) {
        // With N bytes in hand this asks for at most limit + 1 - N. The extra byte tells a message
        // of exactly the limit, which passes, from a longer one, and keeps the request at 1 or
        // more.
        bytes += socket.read(SingleInstanceManager::kMaxMessageBytes + 1 - bytes.size());
        if (bytes.size() > SingleInstanceManager::kMaxMessageBytes) {
            std::fprintf(stderr, "single instance: message longer than %lld bytes dropped\n",
                         static_cast<long long>(SingleInstanceManager::kMaxMessageBytes));
            return std::nullopt;
        }
        // The writer's disconnect marks the end of the message, but bytes can still be buffered
        // after it, so both conditions are needed. A writer that sent nothing yields empty bytes,
        // which the decoder rejects.
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0) return bytes;
        if (deadline.hasExpired()) {
            std::fprintf(stderr, "single instance: writer gave no complete message\n");
            return std::nullopt;
        }
        if (socket.bytesAvailable() == 0) socket.waitForReadyRead(std::min<qint64>(100, deadline.remainingTime()));
    }
}

void runPipeReader(QString path, ReaderState* state) {
    // Gives this thread an event dispatcher, which the socket classes expect; the reader
    // itself only makes blocking calls and never runs the loop.
    QEventLoop dispatcher;
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crashed first instance would stop the listen; the lock says we
    // are the first now, so it is ours to remove.
    QLocalServer::removeServer(path);
    if (!server.listen(path)) {
        std::fprintf(stderr, "single instance: pipe not created: %s\n", qPrintable(server.errorString()));
        return;
    }
    while (!state->stop) {
        // A timeout is the normal idle result and leads back to the check of the stop flag; other
        // real errors end the thread.
        if (!server.waitForNewConnection(SingleInstanceManager::kPollMs)) {
            if (server.serverError() != QAbstractSocket::SocketTimeoutError &&
                server.serverError() != QAbstractSocket::UnknownSocketError) {
                std::fprintf(stderr, "single instance: pipe failed: %s\n", qPrintable(server.errorString()));
                return;
            }
            continue;
        }
        std::unique_ptr<QLocalSocket> socket(server.nextPendingConnection());
        if (!socket) continue;
        const std::optional<QByteArray> bytes = readMessage(*socket);
        socket->abort();
        if (!bytes) continue;
        std::optional<QStringList> args = decodeInstanceMessage(*bytes);
        if (!args) {
            std::fprintf(stderr, "single instance: malformed message dropped\n");
            continue;
        }
        if (state->port->post(std::move(*args))) {
            auto port = state->port;
            // Holds its own pointer to the port, because it may run after shutdown() has destroyed
            // the reader state. It takes all that is queued: of two quick messages the first call
            // may deliver both, and the second then finds the port empty.
            postToUi([port] {
                while (std::optional<QStringList> forwarded = port->tryTake()) SingleInstanceManager::deliver(*forwarded);
            });
        }
    }
}

} // namespace

// --- the desktop's guard ------------------------------------------------------------------

LockFileInstanceHost::LockFileInstanceHost() = default;
LockFileInstanceHost::~LockFileInstanceHost() = default;

QCoro::Task<bool> LockFileInstanceHost::isFirstInstance(QString pipeName) {
    if (!_lock) {
        QDir().mkpath(SingleInstanceManager::pipeFolder());
        _lock = std::make_unique<QLockFile>(QDir(SingleInstanceManager::pipeFolder()).filePath(pipeName + ".lock"));
        // Held for the whole run; only a lock whose process is gone counts as stale.
        _lock->setStaleLockTime(0);
    }
    if (_lock->isLocked()) co_return true;
    if (_lock->tryLock(0)) co_return true;
    // This error means that another process holds the lock. Other errors throw instead, since
    // answering false would make the caller end this process.
    if (_lock->error() == QLockFile::LockFailedError) co_return false;
    throw std::runtime_error("single-instance lock unusable: " + _lock->fileName().toStdString());
}

void LockFileInstanceHost::bringToFront() {
    QWidget* w = SingleInstanceManager::window();
    if (!w) return;
    // Only a minimized window is restored; showNormal() on a maximized one would shrink it.
    if (w->isMinimized()) w->showNormal();
    w->raise();
    w->activateWindow();
}

// --- the manager --------------------------------------------------------------------------

QString SingleInstanceManager::pipeFolder() {
    // Lock file and socket both lie here, so two instances find each other only if they resolve
    // the same folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QString SingleInstanceManager::pipePath() { return QDir(pipeFolder()).filePath(QString::fromLatin1(kPipeName)); }

std::shared_ptr<SingleInstanceHost> SingleInstanceManager::host() {
    auto& slot = hostSlot();
    if (!slot) slot = std::make_shared<LockFileInstanceHost>();
    return slot;
}

void SingleInstanceManager::setHost(std::shared_ptr<SingleInstanceHost> host) { hostSlot() = std::move(host); }

void SingleInstanceManager::setExit(std::function<void(int)> exit) { exitSlot() = std::move(exit); }

void SingleInstanceManager::setWindow(QWidget* window) { windowSlot() = window; }

QWidget* SingleInstanceManager::window() { return windowSlot(); }

bool SingleInstanceManager::sendToFirstInstance(const QStringList& args, const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::WriteOnly);
    if (!socket.waitForConnected(1000)) return false;
    const QByteArray message = encodeInstanceMessage(args);
    const qint64 written = socket.write(message);
    // write() only queues the bytes; the loop pushes them out, with up to 1000 ms for each wait.
    bool sent = written == message.size();
    while (sent && socket.bytesToWrite() > 0) sent = socket.waitForBytesWritten(1000);
    // Closing the connection is what tells the reader that the message is complete.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
    return sent;
}

QCoro::Task<> SingleInstanceManager::ensureSingleInstance(QStringList args) {
    // The shared pointer keeps this host alive across the await, even if setHost() replaces it
    // meanwhile.
    auto guard = host();
    auto asking = guard->isFirstInstance(QString::fromLatin1(kPipeName));
    const bool first = co_await asking;
    if (!first) {
        sendToFirstInstance(args); // the arguments may be lost; this instance ends all the same
        if (const auto& exit = exitSlot()) {
            exit(0);
        } else {
            std::fflush(nullptr);
            std::_Exit(0);
        }
        // Reached when a replaced exit function returns; it keeps a later instance from starting a
        // reader.
        co_return;
    }
    _startReader(pipePath());
}

void SingleInstanceManager::_startReader(const QString& path) {
    auto& state = readerState();
    if (state) return;
    state = std::make_unique<ReaderState>();
    ReaderState* raw = state.get();
    raw->thread = WorkerThread("single-instance", [path, raw] { runPipeReader(path, raw); });
    // Joins the thread while the application object still exists, not during the destruction of
    // statics.
    if (auto* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { SingleInstanceManager::shutdown(); });
}

bool SingleInstanceManager::isReading() { return readerState() != nullptr; }

void SingleInstanceManager::shutdown() { readerState().reset(); }

void SingleInstanceManager::addListener(SingleInstanceListener* listener) { _listeners.append(listener); }

void SingleInstanceManager::removeListener(SingleInstanceListener* listener) { _listeners.removeAll(listener); }

void SingleInstanceManager::deliver(const QStringList& args) {
    // Iterates over a copy, so a listener may add or remove entries during its call. One removed
    // in mid-round is still called in that round and must live that long.
    const QList<SingleInstanceListener*> listeners = _listeners;
    for (SingleInstanceListener* listener : listeners) listener->onSecondInstance(args);
    host()->bringToFront();
}

} // namespace tressel
