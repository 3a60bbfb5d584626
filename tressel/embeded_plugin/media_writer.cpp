/*
 * Asks the host for a writer of an output file and holds its handle until destroy() or the
 * destructor releases it. The creating thread's connection is kept for that release.
 */
#include "tressel/embeded_plugin/media_writer.h"

#include <QCoro/QCoroFuture>

namespace tressel {

QCoro::Task<std::shared_ptr<MediaWriter>> MediaWriter::create(QString path, QByteArray audioExtradata, bool enableVideo,
                                                               int width, int height, int fps, int64_t videoBitrate,
                                                               int keyFrameInterval, QByteArray sps, QByteArray pps) {
    HostConnection host = EmbededPlatform::instance().connection();
    dorv::MediaWriterParams params;
    params.path = path;
    // The audio side is fixed at 44100 Hz, two channels and 128000 bits per second; callers choose
    // only the extradata.
    params.sampleRate = 44100;
    params.channelNum = 2;
    params.audioBitrate = 128000;
    // A null array is replaced by one that is not null, here and for sps and pps below, so the
    // host never receives a null array in these fields.
    params.audioExtradata = audioExtradata.isNull() ? QByteArray("") : audioExtradata;
    params.enableVideo = enableVideo;
    params.width = width;
    params.height = height;
    params.fps = fps;
    params.videoBitrate = videoBitrate;
    params.keyFrameInterval = keyFrameInterval;
    params.sps = sps.isNull() ? QByteArray("") : sps;
    params.pps = pps.isNull() ? QByteArray("") : pps;
    auto pending = host->createMediaWriter(params);
    const int64_t handle = co_await pending;
    co_return std::make_shared<MediaWriter>(host, handle);
}

MediaWriter::MediaWriter(HostConnection host, int64_t handle) : _handle(handle), _host(std::move(host)) {}

MediaWriter::~MediaWriter() {
    if (_attached && _handle != 0 && _host) _host->destroyMediaWriter(_handle); // not awaited
}

QCoro::Task<> MediaWriter::destroy() {
    // From here on the destructor sends nothing; the release belongs to this call.
    _attached = false;
    if (_handle == 0) co_return;
    // The answer is awaited, unlike in the destructor, because the file is complete only after it.
    auto pending = _host->destroyMediaWriter(_handle);
    co_await pending;
    _handle = 0;
}

} // namespace tressel
