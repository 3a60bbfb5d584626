#pragma once
// The host's audio and video encoders of an export.
//
// An encoder is opened at creation with the codec of an ".mp4" output (H.264 through libx264,
// AAC), so that its codec headers (extra data, SPS, PPS) can be read before the writer exists.
// Linking it to a writer whose container wants another codec (".avi": MPEG-4 Part 2 and MP3;
// ".mp3": MP3) reopens it with that codec and the same settings. Every encoder or writer error
// is thrown as HostError. Thread-safe.
#include "platform/dorv_host/serial_lane.h"
#include <mutex>

#include "platform/dorv_host/av_util.h"
#include "platform/dorv_host/media_muxer.h"

namespace dorv {

class AudioStreamEncoder {
public:
    explicit AudioStreamEncoder(const AudioEncoderParams& params);

    std::optional<QByteArray> extradata();
    void linkTo(std::shared_ptr<MediaMuxer> writer);
    // Encodes interleaved s16 samples; answers the number of packets written.
    int64_t send(const QByteArray& data, int64_t pts);
    void flush();
    // Destroy: what is still in the encoder goes to the writer (when there is one and it is still
    // open), then the encoder lets go of the writer. Never throws.
    void abandon() noexcept;

    // The host runs the sends and the flush in the order they were made.
    const std::shared_ptr<SerialLane> calls = std::make_shared<SerialLane>();

private:
    void open(AVCodecID codec, bool globalHeader);
    void flushLocked();
    int encodeFrame(const AVFrame* frame);

    std::mutex _mutex;
    AudioEncoderParams _params;
    av::CodecPtr _codec;
    av::SwrPtr _swr;
    av::FifoPtr _fifo;
    std::shared_ptr<MediaMuxer> _writer;
    int64_t _nextPts = -1;
    bool _flushed = false;
};

class VideoStreamEncoder {
public:
    explicit VideoStreamEncoder(const VideoEncoderParams& params);

    std::optional<QByteArray> sps();
    std::optional<QByteArray> pps();
    void linkTo(std::shared_ptr<MediaMuxer> writer);
    // Encodes one NV12 picture read from the given memory; answers the packets written.
    int64_t send(const NV12FrameRequest& frame);
    void flush();
    void abandon() noexcept;

    // The host runs the sends and the flush in the order they were made.
    const std::shared_ptr<SerialLane> calls = std::make_shared<SerialLane>();

private:
    void open(AVCodecID codec, bool globalHeader);
    void flushLocked();
    std::optional<QByteArray> parameterSet(int nalType);
    int encodeFrame(const AVFrame* frame);

    std::mutex _mutex;
    VideoEncoderParams _params;
    av::CodecPtr _codec;
    av::SwsPtr _sws;
    int _swsW = 0, _swsH = 0;
    av::FramePtr _picture;
    std::shared_ptr<MediaMuxer> _writer;
    int64_t _lastPts = INT64_MIN;
    bool _flushed = false;
};

// The NV12 planes of a request copied out of the caller's memory, so that encoding can run
// after the caller's buffers are gone.
struct NV12Copy {
    QByteArray y, uv;
    NV12FrameRequest request; // with dataY/dataUV pointing into the copies
};
NV12Copy copyNV12(const NV12FrameRequest& request);

} // namespace dorv
