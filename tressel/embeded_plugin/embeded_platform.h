#pragma once
// The client of the host channel "DorvEmbeded".
//
// EmbededPlatform is the client of the calling thread: every thread that talks to the host has
// its own (instance() is per thread) and its own handle objects. The user-interface thread's
// client installs the handler of the host's notices (ensureInitialized), so notices, device-list
// listeners and recorders' stop callbacks all run on the user-interface thread. A worker thread
// (the export) first connects its client with the connection that the user-interface thread
// hands it in its start message.
//
// Writing coroutines against the host: take the call's QFuture into a local first and then
// co_await the local. GCC 12 mishandles temporaries with destructors (a request struct holding
// a QByteArray or QString) that live across a co_await in one expression: they are destroyed
// twice.
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "platform/dorv_host/dorv_host.h"

namespace tressel {

// What a worker thread needs to reach the host: the host connection of another thread.
using HostConnection = std::shared_ptr<dorv::DorvHost>;

// A recorder that is recording now; "onRecordStopped" with its handle runs its stop callback.
class RecordListener {
public:
    virtual ~RecordListener() = default;
    virtual int64_t recordHandle() const = 0;
    virtual void runOnStopped() = 0;
};

class EmbededPlatform {
public:
    virtual ~EmbededPlatform() = default;

    // The client of the calling thread, made on first use.
    static EmbededPlatform& instance();

    // The host calls of this thread's client.
    virtual dorv::DorvHost& host() = 0;
    virtual HostConnection connection() const = 0;
    // Connects this thread's client to the host of `connection` (a worker, before its first call).
    virtual void connect(HostConnection connection) = 0;

    virtual QCoro::Task<std::optional<int64_t>> getChannelId() = 0;
    virtual QCoro::Task<> showFileInExplorer(QString path) = 0;

    virtual const QList<RecordListener*>& recordListeners() const = 0;
    virtual void addRecordListener(RecordListener* recorder) = 0;
    virtual void removeRecordListener(RecordListener* recorder) = 0;
};

class EmbededMethodChannel final : public EmbededPlatform, public dorv::NoticeHandler {
public:
    explicit EmbededMethodChannel(HostConnection connection);
    ~EmbededMethodChannel() override;

    // Installs the notice handler of the user-interface thread's client. Called once at
    // start-up, on the user-interface thread, before any other host call.
    static void ensureInitialized();

    dorv::DorvHost& host() override { return *methodChannel; }
    HostConnection connection() const override { return methodChannel; }
    void connect(HostConnection connection) override;

    QCoro::Task<std::optional<int64_t>> getChannelId() override;
    // Windows wants "\" in Explorer paths; everywhere else the path goes as it is.
    QCoro::Task<> showFileInExplorer(QString path) override;
    static QString explorerPath(QString path);

    const QList<RecordListener*>& recordListeners() const override { return _recordListeners; }
    void addRecordListener(RecordListener* recorder) override;
    void removeRecordListener(RecordListener* recorder) override;

    // The host's notices.
    void onDeviceListChanged(const QList<dorv::DeviceEntry>& devices) override;
    void onRecordStopped(int64_t recorder) override;
    void onDefaultInputDeviceChanged(const QString& id) override;
    void onDefaultOutputDeviceChanged() override;

private:
    QList<RecordListener*> _recordListeners;
    HostConnection methodChannel;
    bool _handlerInstalled = false;
};

} // namespace tressel
