/*
 * Host calls go out through methodChannel. Notices come back through the NoticeHandler overrides,
 * which pass device changes to AudioDeviceEnumerator and a stop to the recorder with the matching
 * handle. connect() swaps the channel and, if this client holds the notice handler, takes that
 * role along to the new connection.
 */
#include "tressel/embeded_plugin/embeded_platform.h"

#include "tressel/embeded_plugin/audio_device_enumerator.h"

namespace tressel {

EmbededPlatform& EmbededPlatform::instance() {
    // Lives as long as its thread; the user-interface thread's lives until the process ends.
    thread_local EmbededMethodChannel client(dorv::processHost());
    return client;
}

EmbededMethodChannel::EmbededMethodChannel(HostConnection connection) : methodChannel(std::move(connection)) {}

EmbededMethodChannel::~EmbededMethodChannel() {
    // The connection is shared and may outlive this client, so its raw pointer to the handler is
    // cleared here. A client that never installed itself must not clear the handler of another
    // client on the same connection.
    if (_handlerInstalled && methodChannel) methodChannel->setNoticeHandler(nullptr);
}

void EmbededMethodChannel::ensureInitialized() {
    // The cast holds because instance() makes no other type than EmbededMethodChannel.
    auto& self = static_cast<EmbededMethodChannel&>(instance());
    self.methodChannel->setNoticeHandler(&self);
    self._handlerInstalled = true;
}

void EmbededMethodChannel::connect(HostConnection connection) {
    // A null connection is ignored and the present one stays in use.
    if (!connection) return;
    if (_handlerInstalled) {
        // Clear first, then set: if both pointers name the same host, the reverse order would
        // leave it without a handler.
        methodChannel->setNoticeHandler(nullptr);
        connection->setNoticeHandler(this);
    }
    methodChannel = std::move(connection);
}

QCoro::Task<std::optional<int64_t>> EmbededMethodChannel::getChannelId() {
    co_return methodChannel->getChannelId();
}

QString EmbededMethodChannel::explorerPath(QString path) {
#ifdef Q_OS_WIN
    // On Windows "C:/a/b.mp4" becomes "C:\a\b.mp4"; path is a copy, so the caller's string keeps
    // its slashes.
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
#endif
    return path;
}

QCoro::Task<> EmbededMethodChannel::showFileInExplorer(QString path) {
    methodChannel->showFileInExplorer(explorerPath(path));
    co_return;
}

void EmbededMethodChannel::addRecordListener(RecordListener* recorder) {
    // The list does not own its recorders: each must be removed before it is destroyed.
    if (recorder && !_recordListeners.contains(recorder)) _recordListeners.append(recorder);
}

void EmbededMethodChannel::removeRecordListener(RecordListener* recorder) { _recordListeners.removeAll(recorder); }

void EmbededMethodChannel::onDeviceListChanged(const QList<dorv::DeviceEntry>& devices) {
    QList<AudioDeviceInfo> all;
    all.reserve(devices.size());
    for (const auto& d : devices) all.append(AudioDeviceInfo{d.id, d.name, d.isInput});
    AudioDeviceEnumerator::instance().onDeviceListChanged(all);
}

void EmbededMethodChannel::onRecordStopped(int64_t recorder) {
    // The callback stops the recorder, which leaves the list: walk a copy.
    const QList<RecordListener*> listeners = _recordListeners;
    for (RecordListener* listener : listeners) {
        if (listener->recordHandle() == recorder) {
            listener->runOnStopped();
            // Leaving here also keeps the loop off the copied pointers, which the callback may
            // have made stale.
            break;
        }
    }
}

void EmbededMethodChannel::onDefaultInputDeviceChanged(const QString&) {
    AudioDeviceEnumerator::instance().onDefaultInputDeviceChanged();
}

void EmbededMethodChannel::onDefaultOutputDeviceChanged() {
    AudioDeviceEnumerator::instance().onDefaultOutputDeviceChanged();
}

} // namespace tressel
