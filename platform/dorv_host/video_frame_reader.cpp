#include "platform/dorv_host/video_frame_reader.h"

#include "platform/dorv_host/picture_bound.h"

namespace dorv {

VideoFrameReader::VideoFrameReader(const MediaSource& source, int threads) {
    if (source.videoStream < 0) throw HostError(QStringLiteral("the file has no video: %1").arg(source.path));
    _input = av::openInput(source.path);
    _index = source.videoStream;
    if (_index >= int(_input->nb_streams)) throw HostError(QStringLiteral("the file changed: %1").arg(source.path));
    _stream = _input->streams[_index];
    for (unsigned i = 0; i < _input->nb_streams; ++i)
        if (int(i) != _index) _input->streams[i]->discard = AVDISCARD_ALL;
    _codec = av::openDecoder(_input.get(), _index, threads);
    _origin = _stream->start_time != AV_NOPTS_VALUE ? _stream->start_time : 0;
    AVRational rate = _stream->avg_frame_rate.num > 0 ? _stream->avg_frame_rate : _stream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
    _frameDuration = std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), _stream->time_base));
    const AVCodecParameters* par = _stream->codecpar;
    if (par->codec_id == AV_CODEC_ID_H264) {
        _h264 = true;
        // AVCC extradata (version 1) gives the size of the length field before each unit.
        if (par->extradata_size >= 7 && par->extradata[0] == 1) _nalLengthSize = (par->extradata[4] & 3) + 1;
    }
}

bool VideoFrameReader::unreferenced(const AVPacket* packet) const {
    if (!_h264 || !packet->data || packet->size <= 0) return false;
    const uint8_t* p = packet->data;
    const uint8_t* end = p + packet->size;
    int slices = 0;
    // True while the unit with this header byte may be left out with the picture.
    auto take = [&](uint8_t header) {
        const int type = header & 31;
        const int refIdc = (header >> 5) & 3;
        if (type >= 1 && type <= 5) { // coded slice
            ++slices;
            return refIdc == 0;
        }
        return type == 6 || type == 9 || type == 12; // SEI, delimiter, filler; anything else is kept
    };
    if (_nalLengthSize > 0) {
        while (end - p > _nalLengthSize) {
            uint32_t length = 0;
            for (int i = 0; i < _nalLengthSize; ++i) length = (length << 8) | p[i];
            p += _nalLengthSize;
            if (length == 0 || length > uint32_t(end - p)) return false; // not what we expect: decode it
            if (!take(*p)) return false;
            p += length;
        }
        return p == end && slices > 0;
    }
    // Start codes: 00 00 01 before every unit.
    for (const uint8_t* q = p; end - q > 3; ++q) {
        if (q[0] == 0 && q[1] == 0 && q[2] == 1) {
            if (!take(q[3])) return false;
            q += 3;
        }
    }
    return slices > 0;
}

av::PacketPtr VideoFrameReader::nextPacket() {
    if (!_readAhead.empty()) {
        auto packet = std::move(_readAhead.front());
        _readAhead.pop_front();
        return packet;
    }
    return readPacket();
}

av::PacketPtr VideoFrameReader::readPacket() {
    while (!_endOfFile) {
        auto packet = av::newPacket();
        // End of file, or a truncated or damaged file: the caller hands out what the decoder holds.
        const int got = av_read_frame(_input.get(), packet.get());
        if (got < 0) {
            _endOfFile = true;
            // An error, or an end before the stream's declared end: the data stops short there.
            const int64_t declared = _stream->duration > 0 ? _origin + _stream->duration : AV_NOPTS_VALUE;
            const bool cutShort = declared != AV_NOPTS_VALUE &&
                                (_lastPacketEnd == AV_NOPTS_VALUE || _lastPacketEnd < declared - _frameDuration);
            if (!_dataEndsAtMs && (got != AVERROR_EOF || cutShort)) {
                const int64_t end = _lastPacketEnd == AV_NOPTS_VALUE ? _origin : _lastPacketEnd;
                _dataEndsAtMs = std::max<int64_t>(0, av_rescale_q(end - _origin, _stream->time_base, AVRational{1, 1000}));
            }
        } else if (packet->stream_index == _index) {
            if (packet->pts != AV_NOPTS_VALUE) {
                const int64_t end = packet->pts + std::max<int64_t>(packet->duration, 0);
                if (_lastPacketEnd == AV_NOPTS_VALUE || end > _lastPacketEnd) _lastPacketEnd = end;
            }
            return packet;
        }
    }
    return nullptr;
}

bool VideoFrameReader::superseded(int64_t pts, int64_t limit) {
    auto between = [&](int64_t t) { return t != AV_NOPTS_VALUE && t > pts && t < limit; };
    for (int64_t t : _handedPts)
        if (between(t)) return true;
    // Reordered pictures sit a few packets apart in decoding order; a pause needs no longer look.
    constexpr size_t kLookAhead = 16;
    for (size_t i = 0; i < kLookAhead; ++i) {
        if (i == _readAhead.size()) {
            auto packet = readPacket();
            if (!packet) return false;
            _readAhead.push_back(std::move(packet));
        }
        if (between(_readAhead[i]->pts)) return true;
    }
    return false;
}

int64_t VideoFrameReader::limitFor(int64_t ms) const {
    // First time in stream units that belongs to millisecond ms + 1.
    return _origin + av_rescale_q_rnd(std::max<int64_t>(ms, 0) + 1, AVRational{1, 1000}, _stream->time_base,
                                      static_cast<AVRounding>(AV_ROUND_UP | AV_ROUND_PASS_MINMAX));
}

int64_t VideoFrameReader::framePts(const AVFrame* frame) const {
    const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    return pts != AV_NOPTS_VALUE ? pts : _origin;
}

bool VideoFrameReader::keyFrameBetween(int64_t from, int64_t limit) const {
    const int entries = avformat_index_get_entries_count(_stream);
    if (entries <= 0) {
        // Without an index only a long jump is worth a seek.
        return av_rescale_q(limit - from, _stream->time_base, AVRational{1, 1}) > 10;
    }
    const int i = av_index_search_timestamp(_stream, limit - 1, AVSEEK_FLAG_BACKWARD);
    if (i < 0) return false;
    const AVIndexEntry* entry = avformat_index_get_entry(_stream, i);
    // Index times are decode times; a few frames of reordering make no difference here.
    return entry && entry->timestamp > from + 2 * _frameDuration;
}

void VideoFrameReader::seekTo(int64_t ts) {
    ++_seeks;
    if (av_seek_frame(_input.get(), _index, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        // Some files only seek by the container's own clock or from the beginning.
        if (avformat_seek_file(_input.get(), _index, INT64_MIN, ts, ts, 0) < 0)
            av_seek_frame(_input.get(), _index, _origin, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    }
    avcodec_flush_buffers(_codec.get());
    _readAhead.clear();
    _handedPts.clear();
    _endOfFile = false;
    _current.reset();
    _ahead.reset();
    _later.reset();
    _cached.reset();
    _prepared.reset();
    _drained = false;
    _flushing = false;
    _fresh = true;
}

av::FramePtr VideoFrameReader::decodeNext(int64_t limit) {
    if (_later) return std::move(_later);
    if (_drained) return nullptr;
    auto frame = av::newFrame();
    for (;;) {
        const int got = avcodec_receive_frame(_codec.get(), frame.get());
        if (got == 0) {
            _fresh = false;
            return frame;
        }
        if (got == AVERROR_EOF || _flushing) {
            _drained = true;
            return nullptr;
        }
        if (got != AVERROR(EAGAIN)) {
            _drained = true;
            return nullptr;
        }
        // Feed the next packet of our stream.
        for (;;) {
            auto packet = nextPacket();
            if (!packet) {
                avcodec_send_packet(_codec.get(), nullptr);
                _flushing = true;
                break;
            }
            const int64_t pts = packet->pts;
            _handedPts.push_back(pts);
            if (_handedPts.size() > 32) _handedPts.pop_front();
            // A picture before the target that nothing refers to need not be decoded once another
            // picture is known to come between it and the target.
            const bool candidate = pts != AV_NOPTS_VALUE && pts < limit && (!_h264 || unreferenced(packet.get()));
            const bool skip = candidate && superseded(pts, limit);
            if (skip && _h264) continue;
            _codec->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            const int sent = avcodec_send_packet(_codec.get(), packet.get());
            if (sent == 0 || sent == AVERROR_INVALIDDATA) break;
            if (sent == AVERROR(EAGAIN)) break; // should not happen after EAGAIN on receive
            _drained = true;
            return nullptr;
        }
    }
}

const AVFrame* VideoFrameReader::frameAt(int64_t ms) {
    const int64_t limit = limitFor(ms);
    const bool onward = limit >= _lastLimit;
    _lastLimit = limit;
    _forward = onward;
    if (_current && framePts(_current.get()) < limit && ((_ahead && framePts(_ahead.get()) >= limit) ||
                                                          (!_ahead && !_later && _drained)))
        return _current.get();

    const AVFrame* latest = _ahead ? _ahead.get() : _current.get();
    bool seek = false;
    if (latest) {
        if (_current && framePts(_current.get()) >= limit) seek = true; // going back
        else if (!_current && framePts(latest) >= limit) seek = true;
        else seek = keyFrameBetween(framePts(latest), limit);
    } else if (!_fresh || _drained) {
        seek = true;
    } else if (limit > _origin + 2 * _frameDuration) {
        seek = keyFrameBetween(_origin, limit);
    }
    if (seek) seekTo(limit - 1);
    _forward = onward && !seek;
    int decoded = 0;

    for (int attempt = 0;; ++attempt) {
        for (;;) {
            if (_ahead) {
                if (framePts(_ahead.get()) < limit) {
                    _current = std::move(_ahead);
                } else {
                    break;
                }
            }
            auto next = decodeNext(limit);
            if (!next) break;
            // Many pictures decoded on the way to the target: a jump, not playback.
            if (++decoded > 3) _forward = false;
            if (framePts(next.get()) >= limit) _ahead = std::move(next);
            else if (!_current || framePts(next.get()) >= framePts(_current.get())) _current = std::move(next);
            // else a picture given out of order after a later one: the later one stays the answer
        }
        // A seek that landed after the target: go further back, then from the beginning. Demuxers
        // without an index (MPEG-TS) land on the last packet whose decode time is not after the
        // target, often past the key frame, and the decoder shows nothing before the next one.
        // Near the start that is past the first key frame even when seeking to the first picture
        // time (decode times of B-frame streams begin earlier), so the target is not clamped to it:
        // a time before the first packet takes every demuxer to the start.
        // A seek past the last key frame of such a file gives nothing at all: go back as well.
        if (!_current && seek && attempt < 2 && (!_ahead || framePts(_ahead.get()) > _origin)) {
            const int64_t back = av_rescale_q(attempt == 0 ? 3 : 30, AVRational{1, 1}, _stream->time_base);
            seekTo(limit - back);
            continue;
        }
        break;
    }
    if (!_current && _ahead) return _ahead.get(); // before the first frame: the first frame
    return _current.get();
}

std::optional<FrameAnswer> VideoFrameReader::read(int64_t ms, int format) {
    const AVFrame* frame = frameAt(ms);
    // A stream may change its size midway: a picture beyond the bound is never converted.
    if (!frame || frame->width <= 0 || frame->height <= 0 || !pictureSizeWithinBound(frame->width, frame->height))
        return std::nullopt;
    const int64_t pts = framePts(frame);
    auto answer = [this] {
        std::optional<FrameAnswer> given = _cached;
        given->dataEndsAtMs = _dataEndsAtMs;
        return given;
    };
    if (_cached && _cachedEpoch == _seeks && _cachedPts == pts && _cachedFormat == format) return answer();
    if (_prepared && _preparedEpoch == _seeks && _preparedPts == pts && _cachedFormat == format) {
        _cached = std::move(_prepared);
        _prepared.reset();
        ++_preparedUsed;
    } else {
        _cached = convert(frame, format);
    }
    _cachedPts = pts;
    _cachedEpoch = _seeks;
    _cachedFormat = format;
    return answer();
}

bool VideoFrameReader::answersAtOnce(int64_t ms, int format) const {
    const int64_t limit = limitFor(ms);
    if (!_current || framePts(_current.get()) >= limit || format != _cachedFormat) return false;
    if ((_ahead && framePts(_ahead.get()) >= limit) || (!_ahead && !_later && _drained))
        return _cached && _cachedEpoch == _seeks && _cachedPts == framePts(_current.get());
    // The answer is the next picture when the one after it is decoded and comes after the target.
    if (!_ahead || !_later || framePts(_later.get()) < limit) return false;
    if (keyFrameBetween(framePts(_ahead.get()), limit)) return false;
    return _prepared && _preparedEpoch == _seeks && _preparedPts == framePts(_ahead.get());
}

void VideoFrameReader::prepareNext() {
    if (!_forward || !_ahead) return;
    if (!_later) _later = decodeNext(_lastLimit);
    const AVFrame* next = _ahead.get();
    if (next->width <= 0 || next->height <= 0 || !pictureSizeWithinBound(next->width, next->height) || !_cached)
        return;
    const int64_t pts = framePts(next);
    if (_prepared && _preparedEpoch == _seeks && _preparedPts == pts) return;
    _prepared = convert(next, _cachedFormat);
    _preparedPts = pts;
    _preparedEpoch = _seeks;
}

FrameAnswer VideoFrameReader::convert(const AVFrame* frame, int format) {
    FrameAnswer answer;
    if (format == 2 && isI420Bt709(static_cast<AVPixelFormat>(frame->format), frame->colorspace, frame->color_range,
                                   frame->height)) {
        _converter.toI420(frame, answer);
    } else {
        answer.planes[0] = _converter.toRgba(frame);
        answer.planeCount = 1;
        answer.pixelFormat = kPixelRgba;
        answer.width = frame->width;
        answer.height = frame->height;
    }
    answer.ptsMs =
        av_rescale_q_rnd(framePts(frame) - _origin, _stream->time_base, AVRational{1, 1000}, AV_ROUND_DOWN);
    return answer;
}

} // namespace dorv
