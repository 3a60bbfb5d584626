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
    int64_t sendLocked(const NV12FrameRequest& frame, av::FramePtr picture);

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
    // The planes of `frame` copied out of the caller's memory into a picture of its own size,
    // which send() takes as it is when it is the encoder's size: the one copy of a picture on
    // its way to the codec. The buffers come back to the encoder once the codec has taken
    // them, so no picture costs a fresh allocation and its page faults. Runs on the caller's
    // thread, beside a send() of an earlier picture. Nothing for a malformed request, which
    // send() then refuses.
    av::FramePtr copyPicture(const NV12FrameRequest& frame);
    // Encodes one NV12 picture, `picture` being copyPicture(frame); answers the packets written.
    int64_t send(const NV12FrameRequest& frame, av::FramePtr picture);
    // Encodes one NV12 picture straight from the caller's memory, which is read only until the
    // call returns: x264 copies a picture into its own frames inside the encode call (other
    // codecs may keep it, so they get copyPicture's copy). For a caller that has no earlier
    // send() of this encoder running or queued; answers the packets written.
    int64_t sendFromCallersPlanes(const NV12FrameRequest& frame);
    // Encodes one NV12 picture read from the given memory; answers the packets written.
    int64_t send(const NV12FrameRequest& frame) { return send(frame, copyPicture(frame)); }
    void flush();
    void abandon() noexcept;

    // The host runs the sends and the flush in the order they were made.
    const std::shared_ptr<SerialLane> calls = std::make_shared<SerialLane>();

private:
    void open(AVCodecID codec, bool globalHeader);
    void flushLocked();
    std::optional<QByteArray> parameterSet(int nalType);
    int encodeFrame(const AVFrame* frame);
    int64_t sendLocked(const NV12FrameRequest& frame, av::FramePtr picture);

    std::mutex _mutex;
    VideoEncoderParams _params;
    av::CodecPtr _codec;
    // Another size or format than the encoder's: converted and scaled into _picture.
    void scaleInto(const AVFrame& from);
    av::SwsPtr _sws;
    int _swsW = 0, _swsH = 0;
    av::FramePtr _picture;
    // Buffers of the copied pictures (copyPicture), by plane; a size change makes new ones
    // (buffers still in use free themselves). Its own lock: a send() holds _mutex meanwhile.
    struct PoolDeleter {
        void operator()(AVBufferPool* pool) const { av_buffer_pool_uninit(&pool); }
    };
    std::mutex _copyMutex;
    std::unique_ptr<AVBufferPool, PoolDeleter> _planePools[2];
    int _poolW = 0, _poolH = 0;
    std::shared_ptr<MediaMuxer> _writer;
    int64_t _lastPts = INT64_MIN;
    bool _flushed = false;
};

} // namespace dorv
