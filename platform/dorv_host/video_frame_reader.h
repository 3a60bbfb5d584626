#pragma once
// VideoFrameReader: the host's video decoder of one probed file.
//
// A request for time t (whole milliseconds from the start of the file) gives the frame with the
// largest time not after t, counted in whole milliseconds as the editor counts (a frame at
// 33.3 ms is the frame of t = 33). Playback and forward scrubbing decode forward from where the
// decoder stands; it seeks only to go back, or forward when a key frame lies between the decoded
// position and t (jumping there is cheaper than decoding up to it). Decoding runs with frame
// threads. Not thread-safe: the host serialises the calls of one decoder.
//
// On the way to a target, pictures that no other picture refers to are not decoded when another
// picture of the file lies between them and the target (so they cannot be the answer; packets
// are read a little ahead to know that): H.264 packets whose slices all have nal_ref_idc 0 are
// not even handed to the decoder (that spares the frame threads' hand-over of every such
// packet), other codecs are told to skip them. A picture followed by a pause in a variable-rate
// file is decoded even when the target lies far after it, since it is the answer.
//
// After a request that went on forward without a seek (playback, export), prepareNext() decodes
// the following picture and converts the next answer ahead, so that the next forward request
// finds both ready. It decodes what the next request would decode anyway, in the same order:
// the answers are the same, and a request that jumps drops the work as a seek always did.
#include "platform/dorv_host/frame_convert.h"
#include "platform/dorv_host/media_source.h"

#include <deque>

namespace dorv {

class VideoFrameReader {
public:
    // `threads` 0 lets FFmpeg choose. Throws HostError when the file has no decodable video.
    VideoFrameReader(const MediaSource& source, int threads);

    // The decoded frame for `ms`, or null when the file yields no frame at all (damaged file).
    const AVFrame* frameAt(int64_t ms);

    // frameAt plus conversion: I420 planes when `format` is 2 and the picture allows it, RGBA
    // otherwise. Nothing when there is no frame.
    std::optional<FrameAnswer> read(int64_t ms, int format);

    // Decodes the picture after the next one and converts the next answer, when the last
    // request went on forward a frame or two; does nothing otherwise or when that is done
    // already.
    void prepareNext();

    // Whether read(ms, format) would give an answer already converted, without decoding,
    // converting or seeking.
    bool answersAtOnce(int64_t ms, int format) const;

    // How many times the decoder repositioned the file (benchmarks and tests read it).
    int seekCount() const { return _seeks; }
    // Where the picture data stops short of the length the file declares (a file cut short or
    // damaged), in milliseconds from its start; none until reading has met such an end.
    std::optional<int64_t> dataEndsAtMs() const { return _dataEndsAtMs; }
    // How many answers were ready from prepareNext when they were asked for (tests read it).
    int preparedCount() const { return _preparedUsed; }

private:
    int64_t limitFor(int64_t ms) const;
    int64_t framePts(const AVFrame* frame) const;
    bool keyFrameBetween(int64_t from, int64_t limit) const;
    void seekTo(int64_t ts);
    // The next frame, decoded ahead or into a fresh AVFrame; null at the end of the stream.
    av::FramePtr decodeNext(int64_t limit);
    // The answer for `frame` in `format`, converted now.
    FrameAnswer convert(const AVFrame* frame, int format);
    // Whether this packet holds only H.264 pictures that nothing refers to.
    bool unreferenced(const AVPacket* packet) const;
    // The next packet of our stream, read ahead or from the file; null at the end of the file.
    av::PacketPtr nextPacket();
    // The next packet of our stream from the file; null at its end.
    av::PacketPtr readPacket();
    // Whether a picture read so far or a little ahead has a time after `pts` and before `limit`.
    bool superseded(int64_t pts, int64_t limit);

    av::InputPtr _input;
    av::CodecPtr _codec;
    AVStream* _stream = nullptr;
    int _index = -1;
    int64_t _origin = 0;
    int64_t _frameDuration = 1;
    bool _h264 = false;
    int _nalLengthSize = 0; // 0: start codes (Annex B); else the length field size of AVCC packets
    std::deque<av::PacketPtr> _readAhead; // packets of our stream read but not yet handed on
    std::deque<int64_t> _handedPts;       // times of the last packets handed on since the seek
    bool _endOfFile = false;
    int64_t _lastPacketEnd = AV_NOPTS_VALUE; // the furthest end of a packet of our stream read
    std::optional<int64_t> _dataEndsAtMs;
    av::FramePtr _current; // largest time not after the last request
    av::FramePtr _ahead;   // the next frame, already decoded
    av::FramePtr _later;   // the frame after _ahead, decoded ahead by prepareNext
    bool _drained = false; // the decoder has given its last frame
    bool _flushing = false;
    bool _fresh = true;    // nothing read since opening or seeking
    int _seeks = 0;
    FrameConverter _converter;
    std::optional<FrameAnswer> _cached;
    int _cachedFormat = 0;
    int64_t _cachedPts = 0;
    int _cachedEpoch = -1;
    int64_t _lastLimit = 0;
    bool _forward = false; // the last request went on forward without a seek
    std::optional<FrameAnswer> _prepared; // _ahead in _cachedFormat, converted ahead
    int64_t _preparedPts = 0;
    int _preparedEpoch = -1;
    int _preparedUsed = 0;
};

} // namespace dorv
