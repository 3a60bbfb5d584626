#pragma once
// AudioSampleReader: the host's audio decoder of one probed file.
//
// Every request gives exactly the requested span as interleaved s16 stereo at 44100 Hz:
// duration x 44.1 sample frames, silence where the file has no sound (before its first sample,
// past its end, or after a damaged stretch). Consecutive requests decode forward; a request
// behind the decoded position or far ahead of it seeks. Not thread-safe: the host serialises
// the calls of one decoder.
#include <vector>

#include "platform/dorv_host/av_util.h"
#include "platform/dorv_host/media_source.h"

namespace dorv {

class AudioSampleReader {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;
    static constexpr int kFrameBytes = 4;

    explicit AudioSampleReader(const MediaSource& source);

    // ptsMs and durationMs in milliseconds from the start of the file.
    QByteArray read(int64_t ptsMs, int64_t durationMs);

    // Whether read(ptsMs, durationMs) goes on from where the reader stands: no seek, and at most
    // a few of the file's frames left to decode (what a caller may have done on its own thread).
    bool readsOn(int64_t ptsMs, int64_t durationMs) const;

    int seekCount() const { return _seeks; }

private:
    void seekTo(int64_t sample);
    // Decodes one more frame into the buffer; false at the end of the stream.
    bool decodeMore();
    void append(const AVFrame* frame);
    int64_t bufferEnd() const { return _bufferStart + int64_t(_buffer.size() / kChannels); }

    av::InputPtr _input;
    av::CodecPtr _codec;
    av::SwrPtr _swr;
    av::PacketPtr _packet;
    av::FramePtr _frame;
    AVStream* _stream = nullptr;
    int _index = -1;
    int64_t _origin = 0;
    std::vector<int16_t> _buffer; // interleaved, starts at sample frame _bufferStart
    int64_t _bufferStart = 0;
    bool _anchored = false; // _bufferStart was set from a decoded time
    bool _eof = false;
    bool _flushing = false;
    int _seeks = 0;
};

} // namespace dorv
