#pragma once
// MediaMuxer: the host's media writer, one output file.
//
// The container follows the lower-cased extension: ".mp4" holds H.264 and AAC, ".avi" MPEG-4
// Part 2 (tag XVID) and MP3, ".mp3" MP3 alone. Encoders attach their stream when they are linked;
// the header is written once every expected stream is there. finish() writes the trailer and
// closes the file; the destructor does it too, so an export that stops half-way (cancelled,
// failed, or its writer dropped) still leaves a file that opens and plays up to where it got.
// Thread-safe: both encoders of an export write through it.
#include <mutex>

#include "platform/dorv_host/av_util.h"

namespace dorv {

class MediaMuxer {
public:
    enum class Kind { Audio, Video };

    explicit MediaMuxer(const MediaWriterParams& params);
    ~MediaMuxer();

    AVCodecID videoCodec() const { return _videoCodec; }
    AVCodecID audioCodec() const { return _audioCodec; }
    // Whether the container keeps codec headers apart from the stream (encoders must then be
    // opened with AV_CODEC_FLAG_GLOBAL_HEADER).
    bool needsGlobalHeader() const;
    bool videoEnabled() const { return _videoEnabled; }

    // Adds the stream of an opened encoder. Throws when the kind is not expected or the codec does
    // not belong in this container.
    void attach(Kind kind, const AVCodecContext* encoder);
    // Writes one packet (timestamps in `timeBase`); the packet is consumed. Throws on failure.
    void write(Kind kind, AVPacket* packet, AVRational timeBase);
    // Writes the trailer and closes the file; safe to call again. Throws when the file cannot be
    // completed (after closing it all the same).
    void finish();

private:
    void writeHeaderIfReady();

    std::mutex _mutex;
    QString _path;
    AVFormatContext* _output = nullptr;
    AVCodecID _videoCodec = AV_CODEC_ID_NONE;
    AVCodecID _audioCodec = AV_CODEC_ID_NONE;
    bool _videoEnabled = false;
    AVStream* _streams[2] = {nullptr, nullptr};
    bool _headerWritten = false;
    bool _finished = false;
    QString _failure; // the first write error; later writes report it again
};

} // namespace dorv
