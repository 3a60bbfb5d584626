/*
 * Opens media files and decoders through FFmpeg and reads a stream's rotation. openDecoder() works
 * on a stream of an input that is already open, such as one from openInput(). Failures leave as
 * HostError, and the owning pointers free whatever was opened before the throw.
 */
#include "platform/dorv_host/av_util.h"

#include <QFileInfo>
#include <cmath>

namespace dorv::av {

InputPtr openInput(const QString& path) {
    if (!QFileInfo(path).isFile()) throw HostError(QStringLiteral("no such file: %1").arg(path));
    AVFormatContext* raw = nullptr;
    const QByteArray name = QFileInfo(path).absoluteFilePath().toUtf8();
    check(avformat_open_input(&raw, name.constData(), nullptr, nullptr), "open media file");
    // Ownership starts only after the check, because avformat_open_input() frees the context
    // itself when it fails.
    InputPtr input(raw);
    check(avformat_find_stream_info(input.get(), nullptr), "read stream information");
    return input;
}

CodecPtr openDecoder(AVFormatContext* input, int index, int threads) {
    AVStream* stream = input->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) throw HostError(QStringLiteral("no decoder for this stream"));
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) throw HostError(QStringLiteral("out of memory"));
    check(avcodec_parameters_to_context(ctx.get(), stream->codecpar), "decoder parameters");
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    ctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    check(avcodec_open2(ctx.get(), codec, nullptr), "open decoder");
    return ctx;
}

int streamRotation(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    // The display matrix angle is counter-clockwise; files mean clockwise rotation.
    const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(angle)) return 0;
    // Rounds to the nearest quarter turn: a matrix angle of 90 counter-clockwise becomes -90 here
    // and 270 after the correction below.
    int degrees = static_cast<int>(std::lround(angle / 90.0)) * 90 % 360;
    if (degrees < 0) degrees += 360;
    return degrees;
}

} // namespace dorv::av
