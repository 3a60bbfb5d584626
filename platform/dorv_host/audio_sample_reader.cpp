/*
 * Serves spans of sound from a sliding buffer of resampled sample frames. read() turns
 * milliseconds into sample positions, seeks when the buffer cannot sensibly be extended to them,
 * then calls decodeMore() until the buffer covers the span or the stream ends. decodeMore() moves
 * packets into the decoder and passes each frame to append(), which resamples it onto the buffer's
 * end. _bufferStart and the buffer's size together give the decoded position, so they must change
 * together.
 */
#include "platform/dorv_host/audio_sample_reader.h"

#include <algorithm>
#include <cstring>

namespace dorv {

AudioSampleReader::AudioSampleReader(const MediaSource& source) {
    if (source.audioStream < 0) throw HostError(QStringLiteral("the file has no sound: %1").arg(source.path));
    _input = av::openInput(source.path);
    _index = source.audioStream;
    // The index comes from the MediaSource, not from this opening of the file, so it is checked
    // before it indexes the streams found now.
    if (_index >= int(_input->nb_streams)) throw HostError(QStringLiteral("the file changed: %1").arg(source.path));
    _stream = _input->streams[_index];
    for (unsigned i = 0; i < _input->nb_streams; ++i)
        if (int(i) != _index) _input->streams[i]->discard = AVDISCARD_ALL;
    _codec = av::openDecoder(_input.get(), _index, 1);
    // In the stream's own time base. append() subtracts it and seekTo() adds it, so sample 0 is
    // where the stream starts even if its timestamps do not begin at 0.
    _origin = _stream->start_time != AV_NOPTS_VALUE ? _stream->start_time : 0;
    _packet = av::newPacket();
    _frame = av::newFrame();
}

void AudioSampleReader::seekTo(int64_t sample) {
    ++_seeks;
    const int64_t ts = _origin + av_rescale_q(sample, AVRational{1, kRate}, _stream->time_base);
    if (av_seek_frame(_input.get(), _index, ts, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(_input.get(), _index, _origin, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    // Drops frames of the old position and ends a drain, so that a decoder that was already
    // flushed takes packets again.
    avcodec_flush_buffers(_codec.get());
    // The resampler holds back samples of the old position; append() makes a new one from the next
    // frame.
    _swr.reset();
    _buffer.clear();
    // Provisional: the first frame with a timestamp puts the real position here.
    _bufferStart = sample;
    _anchored = false;
    _eof = false;
    _flushing = false;
}

void AudioSampleReader::append(const AVFrame* frame) {
    if (!_swr) {
        // A frame may give only a channel count; the default layout for that count then stands in,
        // with at least one channel.
        AVChannelLayout in{};
        if (frame->ch_layout.nb_channels > 0 && frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_copy(&in, &frame->ch_layout);
        else
            av_channel_layout_default(&in, std::max(1, frame->ch_layout.nb_channels));
        AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        const int made = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, kRate, &in,
                                             static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                             nullptr);
        av_channel_layout_uninit(&in);
        // Held locally until swr_init() succeeds, so a failure leaves _swr empty.
        av::SwrPtr swr(raw);
        if (made < 0 || swr_init(swr.get()) < 0) throw HostError(QStringLiteral("cannot resample this sound"));
        _swr = std::move(swr);
    }
    if (!_anchored && frame && frame->pts != AV_NOPTS_VALUE) {
        // With a time base of 1/90000, a frame 9000 ticks after the origin starts at sample 4410.
        const int64_t at = av_rescale_q(frame->pts - _origin, _stream->time_base, AVRational{1, kRate});
        // The first decoded sound after a seek may start before or after the asked position.
        _buffer.clear();
        _bufferStart = at;
        _anchored = true;
    }
    // An upper bound in sample frames, while the buffer counts single values: room for 1024 frames
    // adds 2048 values. The resize after the conversion cuts this to what was really written, or
    // to nothing on an error.
    const int room = swr_get_out_samples(_swr.get(), frame ? frame->nb_samples : 0);
    if (room <= 0) return;
    const size_t old = _buffer.size();
    _buffer.resize(old + size_t(room) * kChannels);
    uint8_t* out = reinterpret_cast<uint8_t*>(_buffer.data() + old);
    const int got = swr_convert(_swr.get(), &out, room, frame ? const_cast<const uint8_t**>(frame->extended_data) : nullptr,
                                frame ? frame->nb_samples : 0);
    _buffer.resize(old + size_t(std::max(got, 0)) * kChannels);
}

bool AudioSampleReader::decodeMore() {
    if (_eof) return false;
    for (;;) {
        const int got = avcodec_receive_frame(_codec.get(), _frame.get());
        if (got == 0) {
            try {
                append(_frame.get());
            } catch (...) {
                av_frame_unref(_frame.get());
                throw;
            }
            av_frame_unref(_frame.get());
            return true;
        }
        // EAGAIN before the flush means the decoder wants a packet. Any other failure, or EAGAIN
        // while flushing, ends the stream until seekTo() clears _eof.
        if (got != AVERROR(EAGAIN) || _flushing) {
            if (_swr) {
                // The resampler's last few samples.
                const int room = swr_get_out_samples(_swr.get(), 0);
                if (room > 0) {
                    const size_t old = _buffer.size();
                    _buffer.resize(old + size_t(room) * kChannels);
                    uint8_t* out = reinterpret_cast<uint8_t*>(_buffer.data() + old);
                    const int n = swr_convert(_swr.get(), &out, room, nullptr, 0);
                    _buffer.resize(old + size_t(std::max(n, 0)) * kChannels);
                }
            }
            _eof = true;
            return false;
        }
        for (;;) {
            const int read = av_read_frame(_input.get(), _packet.get());
            if (read < 0) {
                // A null packet starts the drain: the frames the decoder still holds come out of
                // the next receive calls.
                avcodec_send_packet(_codec.get(), nullptr);
                _flushing = true;
                break;
            }
            if (_packet->stream_index != _index) {
                av_packet_unref(_packet.get());
                continue;
            }
            const int sent = avcodec_send_packet(_codec.get(), _packet.get());
            av_packet_unref(_packet.get());
            if (sent == 0 || sent == AVERROR(EAGAIN)) break;
            // A damaged packet: skip it and go on with the next one.
        }
    }
}

bool AudioSampleReader::readsOn(int64_t ptsMs, int64_t durationMs) const {
    // About 190 ms of sound: a few frames of any usual codec.
    constexpr int64_t kFewFrames = 8192;
    if (ptsMs < 0 || durationMs <= 0) return false;
    const int64_t start = ptsMs * kRate / 1000, end = start + durationMs * kRate / 1000;
    // Must stay the same test as in read(), or the answer would not match whether read() seeks.
    if (start < _bufferStart || (start > bufferEnd() + 5 * kRate && !_eof)) return false;
    // At 1000 ms with the buffer ending at sample 44100, 100 ms leaves 4410 frames to decode and
    // passes; 200 ms leaves 8820 and does not. After the end of the stream nothing is left to
    // decode.
    return _eof || end - bufferEnd() <= kFewFrames;
}

QByteArray AudioSampleReader::read(int64_t ptsMs, int64_t durationMs) {
    if (durationMs <= 0) return {};
    const int64_t start = std::max<int64_t>(ptsMs, 0) * kRate / 1000;
    // Fractions are dropped: 25 ms gives 1102 frames, not 1102.5.
    const int64_t count = durationMs * kRate / 1000;
    const int64_t end = start + count;
    QByteArray out(qsizetype(count) * kFrameBytes, '\0');
    if (ptsMs < 0) {
        // Only the part from 0 on has sound.
        const int64_t silent = std::min<int64_t>(count, -ptsMs * kRate / 1000);
        if (silent >= count) return out;
        QByteArray rest = read(0, durationMs + ptsMs);
        // Both parts are rounded down separately, so they can fall one frame short: 10 ms from -5
        // ms is 441 frames, made of 220 silent and 220 read, and the last one stays silent.
        std::memcpy(out.data() + silent * kFrameBytes, rest.constData(),
                    std::min<qsizetype>(rest.size(), out.size() - silent * kFrameBytes));
        return out;
    }

    // Up to five seconds (220500 frames) ahead is reached by decoding on. Past the end of the
    // stream a seek would find nothing more.
    if (start < _bufferStart || (start > bufferEnd() + 5 * kRate && !_eof)) seekTo(start);
    while (bufferEnd() < end && decodeMore()) {
    }

    // Copy the overlap of [start, end) with the buffer; the rest stays silent.
    const int64_t from = std::max(start, _bufferStart);
    const int64_t to = std::min(end, bufferEnd());
    if (to > from) {
        // If the span starts at 44100 and the buffer at 45000, the copy begins 900 frames, or 3600
        // bytes, into the answer.
        std::memcpy(out.data() + (from - start) * kFrameBytes,
                    reinterpret_cast<const char*>(_buffer.data() + (from - _bufferStart) * kChannels),
                    size_t(to - from) * kFrameBytes);
    }
    // Keep only what a following request can still use.
    const int64_t keepFrom = std::min(end, bufferEnd());
    if (keepFrom > _bufferStart) {
        _buffer.erase(_buffer.begin(), _buffer.begin() + (keepFrom - _bufferStart) * kChannels);
        // Moves by as many frames as were erased, which leaves bufferEnd() unchanged.
        _bufferStart = keepFrom;
    }
    return out;
}

} // namespace dorv
