/*
 * Muxes the packets of one audio and, where enabled, one video encoder into a single file through
 * libavformat. The constructor picks container and codecs from the extension and opens the file;
 * encoders then register through attach(), and the last expected one triggers the header, before
 * which write() refuses packets. finish() completes the file and frees the libavformat context
 * together with its streams. One mutex orders attach, write and finish, and _failure carries a
 * write error over to later calls.
 */
#include "platform/dorv_host/media_muxer.h"

#include <QDebug>
#include <QFileInfo>

namespace dorv {

MediaMuxer::MediaMuxer(const MediaWriterParams& params) : _path(params.path) {
    const QString ext = QFileInfo(params.path).suffix().toLower();
    const char* format = nullptr;
    if (ext == QLatin1String("mp4")) {
        format = "mp4";
        _videoCodec = AV_CODEC_ID_H264;
        _audioCodec = AV_CODEC_ID_AAC;
        _videoEnabled = params.enableVideo;
    } else if (ext == QLatin1String("avi")) {
        format = "avi";
        _videoCodec = AV_CODEC_ID_MPEG4;
        _audioCodec = AV_CODEC_ID_MP3;
        _videoEnabled = params.enableVideo;
    } else if (ext == QLatin1String("mp3")) {
        format = "mp3";
        _audioCodec = AV_CODEC_ID_MP3;
        _videoEnabled = false;
    } else {
        throw HostError(QStringLiteral("unsupported output file type: %1").arg(params.path));
    }
    if (_videoEnabled && (params.width <= 0 || params.height <= 0))
        throw HostError(QStringLiteral("bad picture size %1x%2").arg(params.width).arg(params.height));
    const QByteArray name = params.path.toUtf8();
    av::check(avformat_alloc_output_context2(&_output, nullptr, format, name.constData()), "create output");
    const int opened = avio_open(&_output->pb, name.constData(), AVIO_FLAG_WRITE);
    // The destructor does not run for a constructor that throws, so the context is freed by hand
    // before check() turns the error into an exception.
    if (opened < 0) {
        avformat_free_context(_output);
        _output = nullptr;
        av::check(opened, "open output file");
    }
}

MediaMuxer::~MediaMuxer() {
    try {
        // An exception leaving a destructor would end the program, so a failure is only logged
        // here. After an explicit finish() this call does nothing.
        finish();
    } catch (const std::exception& e) {
        qWarning() << "media writer:" << e.what();
    }
}

bool MediaMuxer::needsGlobalHeader() const {
    return _output && (_output->oformat->flags & AVFMT_GLOBALHEADER);
}

void MediaMuxer::attach(Kind kind, const AVCodecContext* encoder) {
    std::lock_guard lock(_mutex);
    if (_finished) throw HostError(QStringLiteral("the media writer is closed"));
    const int slot = kind == Kind::Video ? 1 : 0;
    const AVCodecID wanted = kind == Kind::Video ? _videoCodec : _audioCodec;
    if (kind == Kind::Video && !_videoEnabled) throw HostError(QStringLiteral("this output has no video"));
    if (encoder->codec_id != wanted) throw HostError(QStringLiteral("codec does not fit the output file"));
    if (_streams[slot]) throw HostError(QStringLiteral("the stream is linked already"));
    if (_headerWritten) throw HostError(QStringLiteral("the output file has started already"));
    AVStream* stream = avformat_new_stream(_output, nullptr);
    if (!stream) throw HostError(QStringLiteral("out of memory"));
    av::check(avcodec_parameters_from_context(stream->codecpar, encoder), "stream parameters");
    // This is only a proposal: avformat_write_header() may replace it with a base that suits the
    // container, which is why write() reads the stream's value again.
    stream->time_base = encoder->time_base;
    if (kind == Kind::Video) {
        stream->avg_frame_rate = encoder->framerate;
        if (_videoCodec == AV_CODEC_ID_MPEG4) stream->codecpar->codec_tag = MKTAG('X', 'V', 'I', 'D');
    }
    _streams[slot] = stream;
    writeHeaderIfReady();
}

void MediaMuxer::writeHeaderIfReady() {
    // Slot 0 is audio and slot 1 video. Sound is required in each container, video only when
    // enabled, so an .mp4 without video starts as soon as its audio encoder is attached.
    if (_headerWritten || !_streams[0] || (_videoEnabled && !_streams[1])) return;
    try {
        av::check(avformat_write_header(_output, nullptr), "write file header");
    } catch (const HostError& e) {
        _failure = e.message();
        throw;
    }
    _headerWritten = true;
}

void MediaMuxer::write(Kind kind, AVPacket* packet, AVRational timeBase) {
    std::lock_guard lock(_mutex);
    AVStream* stream = _streams[kind == Kind::Video ? 1 : 0];
    // Tested before the stream is touched, because finish() has freed what the pointer refers to.
    // The refusals below unref the packet too, since the caller counts it as consumed.
    if (_finished) {
        av_packet_unref(packet);
        throw HostError(QStringLiteral("the media writer is closed"));
    }
    if (!stream || !_headerWritten) {
        av_packet_unref(packet);
        throw HostError(QStringLiteral("the media writer is not ready: link every encoder first"));
    }
    if (!_failure.isEmpty()) {
        av_packet_unref(packet);
        throw HostError(_failure);
    }
    packet->stream_index = stream->index;
    // For example, tick 2 of a 1/30 encoder base becomes 6000 in a 1/90000 stream base.
    av_packet_rescale_ts(packet, timeBase, stream->time_base);
    // This call takes over the packet's reference even when it fails, so no unref follows.
    const int written = av_interleaved_write_frame(_output, packet);
    if (written < 0) {
        _failure = QStringLiteral("write to %1: %2").arg(_path, av::errorText(written));
        throw HostError(_failure);
    }
}

void MediaMuxer::finish() {
    std::lock_guard lock(_mutex);
    if (_finished) return;
    // Set before anything can fail, so that a second call never touches the freed context.
    _finished = true;
    int result = 0;
    if (_headerWritten) result = av_write_trailer(_output);
    int closed = 0;
    if (_output) {
        if (_output->pb) closed = avio_closep(&_output->pb);
        avformat_free_context(_output);
        _output = nullptr;
    }
    // Errors wait until the file is closed and the context freed. A failed header was already
    // reported by attach(), so it raises nothing more below.
    if (result < 0) throw HostError(QStringLiteral("finish %1: %2").arg(_path, av::errorText(result)));
    if (closed < 0) throw HostError(QStringLiteral("close %1: %2").arg(_path, av::errorText(closed)));
    if (!_headerWritten && _failure.isEmpty())
        throw HostError(QStringLiteral("%1 was closed before its encoders were linked").arg(_path));
}

} // namespace dorv
