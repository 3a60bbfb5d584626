#pragma once
// Small helpers around the FFmpeg C API: owning pointers, error text, checked calls.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <QString>
#include <memory>

#include "platform/dorv_host/dorv_host.h"

namespace dorv::av {

struct FormatInputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
struct SwrDeleter {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FifoDeleter {
    void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};

using InputPtr = std::unique_ptr<AVFormatContext, FormatInputDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using FifoPtr = std::unique_ptr<AVAudioFifo, FifoDeleter>;

inline QString errorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// Throws HostError naming `what` when an FFmpeg call returned a negative code.
inline int check(int code, const char* what) {
    if (code < 0) throw HostError(QStringLiteral("%1: %2").arg(QLatin1String(what), errorText(code)));
    return code;
}

inline FramePtr newFrame() {
    FramePtr f(av_frame_alloc());
    if (!f) throw HostError(QStringLiteral("out of memory"));
    return f;
}

inline PacketPtr newPacket() {
    PacketPtr p(av_packet_alloc());
    if (!p) throw HostError(QStringLiteral("out of memory"));
    return p;
}

// Opens a media file for reading and reads its stream information.
InputPtr openInput(const QString& path);

// Opens a decoder for stream `index` of `input`; `threads` 0 lets FFmpeg choose.
CodecPtr openDecoder(AVFormatContext* input, int index, int threads);

// The rotation a stream asks for, in degrees clockwise 0, 90, 180 or 270.
int streamRotation(const AVStream* stream);

} // namespace dorv::av
