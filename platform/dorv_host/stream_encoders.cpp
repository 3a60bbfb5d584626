/*
 * Encodes 16-bit PCM sound and NV12 pictures and passes the packets to a shared MediaMuxer. Each
 * encoder opens a codec when constructed, may reopen it in linkTo() to suit the container, then
 * accepts send() until flush() or abandon(). Sound passes through a sample converter and a FIFO
 * that cuts it into codec-sized frames; pictures are copied or referenced, scaled if needed, and
 * given increasing timestamps. An encoder's _mutex is held through encoding and into the muxer's
 * own lock, while _copyMutex guards just the picture pools, so a picture can be copied while
 * another is being encoded.
 */
#include "platform/dorv_host/stream_encoders.h"

#include <algorithm>
#include <cstring>

namespace dorv {
namespace {
// Whether the encoder takes NV12 pictures as they are (x264 works in NV12 itself): the frames
// the engine sends then reach it without a conversion.
// The encoders speak at warning level: what they say at info level (x264's statistics, the AAC
// encoder's average quantiser) is said at every export's end and tells the user nothing. The
// libraries' log hears a context's message shifted by its offset, so its info lines fall below
// the level that is printed and its warnings and errors still come through.
void logAtWarningLevel(AVCodecContext* ctx) { ctx->log_level_offset = AV_LOG_INFO - AV_LOG_WARNING; }

// The format list ends with AV_PIX_FMT_NONE. A codec without a list counts as not taking NV12, and
// open() then falls back to YUV420P.
bool takesNv12(const AVCodec* codec) {
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_NV12) return true;
    return false;
}
} // namespace

// ---------------------------------------------------------------- audio

AudioStreamEncoder::AudioStreamEncoder(const AudioEncoderParams& params) : _params(params) {
    if (params.type != 1 && params.type != 2)
        throw HostError(QStringLiteral("unknown audio encoder type %1").arg(params.type));
    if (params.sampleRate <= 0 || params.channelNum < 1 || params.channelNum > 2)
        throw HostError(QStringLiteral("unsupported audio format"));
    // The writer is not known yet, so this choice is provisional; it lets extradata() answer
    // before linking, and linkTo() opens the codec again if the container needs something else.
    open(params.type == 1 ? AV_CODEC_ID_AAC : AV_CODEC_ID_MP3, params.type == 1);
}

void AudioStreamEncoder::open(AVCodecID id, bool globalHeader) {
    // LAME is preferred for MP3; when it is absent, the lookup below accepts whichever encoder
    // FFmpeg has for that codec.
    const AVCodec* codec = id == AV_CODEC_ID_MP3 ? avcodec_find_encoder_by_name("libmp3lame")
                                                 : avcodec_find_encoder(id);
    if (!codec) codec = avcodec_find_encoder(id);
    if (!codec) throw HostError(QStringLiteral("no encoder for %1").arg(QLatin1String(avcodec_get_name(id))));
    av::CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) throw HostError(QStringLiteral("out of memory"));
    logAtWarningLevel(ctx.get());
    ctx->sample_rate = _params.sampleRate;
    av_channel_layout_default(&ctx->ch_layout, _params.channelNum);
    ctx->bit_rate = _params.bitrate > 0 ? _params.bitrate : 128000;
    // One tick is one sample, so audio timestamps are plain sample counts.
    ctx->time_base = AVRational{1, _params.sampleRate};
    // Starts from the codec's first format and lets a 16-bit one, planar or interleaved, replace
    // it. FFmpeg's own AAC encoder offers only planar float and therefore keeps that.
    ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16P || *f == AV_SAMPLE_FMT_S16) ctx->sample_fmt = *f;
    if (globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av::check(avcodec_open2(ctx.get(), codec, nullptr), "open audio encoder");

    AVChannelLayout in{};
    av_channel_layout_default(&in, _params.channelNum);
    SwrContext* raw = nullptr;
    // Rate and channel count are the same on both sides, so the converter changes nothing but the
    // sample format, from interleaved 16-bit to what the codec takes.
    const int made = swr_alloc_set_opts2(&raw, &ctx->ch_layout, ctx->sample_fmt, ctx->sample_rate, &in,
                                         AV_SAMPLE_FMT_S16, _params.sampleRate, 0, nullptr);
    av::SwrPtr swr(raw);
    if (made < 0 || swr_init(swr.get()) < 0) throw HostError(QStringLiteral("cannot convert samples for the encoder"));
    // 4096 samples is just the starting capacity; av_audio_fifo_write() enlarges the FIFO when
    // more arrive.
    av::FifoPtr fifo(av_audio_fifo_alloc(ctx->sample_fmt, ctx->ch_layout.nb_channels, 4096));
    if (!fifo) throw HostError(QStringLiteral("out of memory"));
    // The members are replaced only after every step has succeeded, so a failed reopening leaves
    // the earlier codec, converter and FIFO in place.
    _codec = std::move(ctx);
    _swr = std::move(swr);
    _fifo = std::move(fifo);
}

std::optional<QByteArray> AudioStreamEncoder::extradata() {
    std::lock_guard lock(_mutex);
    if (!_codec->extradata || _codec->extradata_size <= 0) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(_codec->extradata), _codec->extradata_size);
}

void AudioStreamEncoder::linkTo(std::shared_ptr<MediaMuxer> writer) {
    if (!writer) throw HostError(QStringLiteral("no media writer"));
    std::lock_guard lock(_mutex);
    if (_writer) throw HostError(QStringLiteral("the audio encoder is linked already"));
    // Reopening discards the FIFO as well, but no sound is lost: send() refuses data until _writer
    // is set.
    if (_codec->codec_id != writer->audioCodec() ||
        bool(_codec->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != writer->needsGlobalHeader())
        open(writer->audioCodec(), writer->needsGlobalHeader());
    // Attach comes after a possible reopening, because the muxer copies the codec's parameters and
    // time base. If it throws, _writer stays empty and the encoder still counts as unlinked.
    writer->attach(MediaMuxer::Kind::Audio, _codec.get());
    _writer = std::move(writer);
}

int AudioStreamEncoder::encodeFrame(const AVFrame* frame) {
    // A null frame tells the codec that input has ended, after which it gives up what it still
    // holds. Callers must hold _mutex and have a writer.
    av::check(avcodec_send_frame(_codec.get(), frame), "encode audio");
    auto packet = av::newPacket();
    int written = 0;
    for (;;) {
        const int got = avcodec_receive_packet(_codec.get(), packet.get());
        // EAGAIN means the codec wants more input, EOF that it is fully drained. Reading until one
        // of them appears leaves room for the next frame. The count can be 0, as codecs may hold
        // packets back.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
        av::check(got, "encode audio");
        _writer->write(MediaMuxer::Kind::Audio, packet.get(), _codec->time_base);
        ++written;
    }
    return written;
}

int64_t AudioStreamEncoder::send(const QByteArray& data, int64_t pts) {
    std::lock_guard lock(_mutex);
    if (!_writer) throw HostError(QStringLiteral("the audio encoder has no media writer"));
    if (_flushed) throw HostError(QStringLiteral("the audio encoder was flushed"));
    // Two bytes per sample: a stereo sample frame has 4 bytes, so a block of 10 bytes is refused,
    // while an empty block passes and adds nothing.
    const int frameBytes = 2 * _params.channelNum;
    if (data.size() % frameBytes != 0) throw HostError(QStringLiteral("partial sample frame"));
    // Only the first call's pts is used, with a negative one raised to 0. From then on the
    // position advances by the samples encoded, and later pts values have no effect.
    if (_nextPts < 0) _nextPts = std::max<int64_t>(pts, 0);
    const int count = int(data.size() / frameBytes);
    if (count > 0) {
        // This is an upper limit for the buffer; swr_convert() returns the number really produced,
        // and just that many samples are queued.
        const int room = swr_get_out_samples(_swr.get(), count);
        auto converted = av::newFrame();
        converted->format = _codec->sample_fmt;
        converted->nb_samples = room;
        av::check(av_channel_layout_copy(&converted->ch_layout, &_codec->ch_layout), "audio layout");
        av::check(av_frame_get_buffer(converted.get(), 0), "audio buffer");
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(data.constData())};
        const int n = av::check(swr_convert(_swr.get(), converted->extended_data, room, in, count), "convert samples");
        av::check(av_audio_fifo_write(_fifo.get(), reinterpret_cast<void**>(converted->extended_data), n), "queue samples");
    }
    const int frameSize = _codec->frame_size > 0 ? _codec->frame_size : 1152;
    int64_t written = 0;
    // With AAC's 1024-sample frames, 2500 queued samples give two frames, at pts 0 and 1024 for a
    // stream starting at 0. The other 452 wait for the next send() or the flush.
    while (av_audio_fifo_size(_fifo.get()) >= frameSize) {
        auto frame = av::newFrame();
        frame->format = _codec->sample_fmt;
        frame->nb_samples = frameSize;
        frame->sample_rate = _codec->sample_rate;
        av::check(av_channel_layout_copy(&frame->ch_layout, &_codec->ch_layout), "audio layout");
        av::check(av_frame_get_buffer(frame.get(), 0), "audio buffer");
        av_audio_fifo_read(_fifo.get(), reinterpret_cast<void**>(frame->extended_data), frameSize);
        frame->pts = _nextPts;
        _nextPts += frameSize;
        written += encodeFrame(frame.get());
    }
    return written;
}

void AudioStreamEncoder::flush() {
    std::lock_guard lock(_mutex);
    if (!_writer) throw HostError(QStringLiteral("the audio encoder has no media writer"));
    flushLocked();
}

void AudioStreamEncoder::abandon() noexcept {
    std::lock_guard lock(_mutex);
    // Being noexcept, this must not let an error escape, so a failed flush is swallowed.
    try {
        if (_writer) flushLocked();
    } catch (const std::exception&) {
        // The writer may be closed already; what was written stays.
    }
    // Dropping the reference lets the muxer's destructor complete the file once no one else holds
    // it. Later sends fail for lack of a writer.
    _writer.reset();
}

void AudioStreamEncoder::flushLocked() {
    if (_flushed) return;
    // Set before encoding, so a flush that throws is not repeated and send() refuses data from
    // here on; a codec that was told its input has ended accepts no more frames.
    _flushed = true;
    if (_nextPts < 0) _nextPts = 0;
    const int rest = av_audio_fifo_size(_fifo.get());
    if (rest > 0) {
        // The encoders take a shorter last frame.
        auto frame = av::newFrame();
        frame->format = _codec->sample_fmt;
        frame->nb_samples = rest;
        frame->sample_rate = _codec->sample_rate;
        av::check(av_channel_layout_copy(&frame->ch_layout, &_codec->ch_layout), "audio layout");
        av::check(av_frame_get_buffer(frame.get(), 0), "audio buffer");
        av_audio_fifo_read(_fifo.get(), reinterpret_cast<void**>(frame->extended_data), rest);
        frame->pts = _nextPts;
        _nextPts += rest;
        encodeFrame(frame.get());
    }
    // Must follow the short last frame, since it ends the input; the codec's delayed packets are
    // written here.
    encodeFrame(nullptr);
}

// ---------------------------------------------------------------- video

VideoStreamEncoder::VideoStreamEncoder(const VideoEncoderParams& params) : _params(params) {
    // 4:2:0 video has one chroma sample for each 2x2 block of pixels, hence the even sides.
    if (params.width <= 0 || params.height <= 0 || params.width % 2 || params.height % 2)
        throw HostError(QStringLiteral("bad picture size %1x%2").arg(params.width).arg(params.height));
    if (params.fps <= 0 || params.fps > 240) throw HostError(QStringLiteral("bad frame rate %1").arg(params.fps));
    // Opened with global headers so that the parameter sets land in extradata, where sps() and
    // pps() look for them before any picture is sent.
    open(AV_CODEC_ID_H264, true);
}

void VideoStreamEncoder::open(AVCodecID id, bool globalHeader) {
    // H.264 is tied to libx264 with no substitute, and the preset and crf options below are that
    // encoder's own.
    const AVCodec* codec = id == AV_CODEC_ID_H264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(id);
    if (!codec) throw HostError(QStringLiteral("no encoder for %1").arg(QLatin1String(avcodec_get_name(id))));
    av::CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) throw HostError(QStringLiteral("out of memory"));
    logAtWarningLevel(ctx.get());
    ctx->width = _params.width;
    ctx->height = _params.height;
    // One tick is one picture, so timestamps count frames at the nominal rate.
    ctx->time_base = AVRational{1, _params.fps};
    ctx->framerate = AVRational{_params.fps, 1};
    // When YUV420P is chosen, sendLocked() converts each NV12 picture through _picture.
    ctx->pix_fmt = takesNv12(codec) ? AV_PIX_FMT_NV12 : AV_PIX_FMT_YUV420P;
    // These four fields only label the stream as limited-range BT.709; they do not convert any
    // pixels.
    ctx->colorspace = AVCOL_SPC_BT709;
    ctx->color_primaries = AVCOL_PRI_BT709;
    ctx->color_trc = AVCOL_TRC_BT709;
    ctx->color_range = AVCOL_RANGE_MPEG;
    // The interval arrives in seconds: taken as frames, the values the export sends (1, 4)
    // would make every picture a key frame.
    if (_params.keyFrameInterval > 0) ctx->gop_size = int(std::min<int64_t>(int64_t(_params.keyFrameInterval) * _params.fps, 100000));
    if (globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (id == AV_CODEC_ID_H264) {
        // An export renders as fast as it can encode: "veryfast" keeps x264 from being the
        // slowest stage while the quality stays that of the rate control below.
        av_dict_set(&options, "preset", "veryfast", 0);
        // A positive bitrate is a target rate; without one x264 works at constant quality.
        if (_params.bitrate > 0) ctx->bit_rate = _params.bitrate;
        else av_dict_set(&options, "crf", "23", 0);
    } else {
        // The same tag that MediaMuxer::attach() puts on the stream.
        ctx->codec_tag = MKTAG('X', 'V', 'I', 'D');
        if (_params.bitrate > 0) {
            ctx->bit_rate = _params.bitrate;
        } else {
            // Without a bitrate the quantiser is fixed at 3. FFmpeg expects it in lambda units, so
            // it is multiplied by FF_QP2LAMBDA (118), giving 354.
            ctx->flags |= AV_CODEC_FLAG_QSCALE;
            ctx->global_quality = FF_QP2LAMBDA * 3;
        }
    }
    // The encoder's own threads, started by the open, run at the priority of the rest of the
    // export: they do most of its work, and where the machine has other work at that priority
    // a lower one would leave them only what that work leaves over.
    const int opened = avcodec_open2(ctx.get(), codec, &options);
    // Freed before the result is checked, because check() throws on failure and would leak
    // whatever options were left.
    av_dict_free(&options);
    av::check(opened, "open video encoder");
    // This is the conversion target in the codec's own size and format, used when a picture cannot
    // go in as it is.
    auto picture = av::newFrame();
    picture->format = ctx->pix_fmt;
    picture->width = ctx->width;
    picture->height = ctx->height;
    av::check(av_frame_get_buffer(picture.get(), 0), "picture buffer");
    _codec = std::move(ctx);
    _picture = std::move(picture);
}

std::optional<QByteArray> VideoStreamEncoder::parameterSet(int nalType) {
    std::lock_guard lock(_mutex);
    if (_codec->codec_id != AV_CODEC_ID_H264 || !_codec->extradata) return std::nullopt;
    // The extra data is Annex B: NAL units behind 00 00 01 or 00 00 00 01 start codes.
    const uint8_t* p = _codec->extradata;
    const int n = _codec->extradata_size;
    int i = 0;
    // Gives the index of the next 00 00 01 at or after `from`, or n when there is none, which also
    // ends the loop below.
    auto nextStart = [&](int from) {
        for (int k = from; k + 2 < n; ++k)
            if (p[k] == 0 && p[k + 1] == 0 && p[k + 2] == 1) return k;
        return n;
    };
    i = nextStart(0);
    while (i < n) {
        // Take 00 00 00 01 67 AA 00 00 00 01 68 BB. The first start code is found at 1, so the
        // unit begins at 4; the next is found at 7, and trimming the zero at 6 leaves 67 AA. A NAL
        // unit never ends in a zero byte, so trimming takes nothing from it.
        const int begin = i + 3;
        int end = nextStart(begin);
        const int next = end;
        while (end > begin && p[end - 1] == 0) --end; // the leading zero of a 4-byte start code
        // The low five bits of the first byte are the unit type: 0x67 gives 7 and 0x68 gives 8.
        // The answer leaves out the start code.
        if (begin < n && (p[begin] & 0x1f) == nalType)
            return QByteArray(reinterpret_cast<const char*>(p + begin), end - begin);
        i = next;
    }
    return std::nullopt;
}

// In H.264, type 7 is the sequence parameter set and type 8 the picture parameter set.
std::optional<QByteArray> VideoStreamEncoder::sps() { return parameterSet(7); }
std::optional<QByteArray> VideoStreamEncoder::pps() { return parameterSet(8); }

void VideoStreamEncoder::linkTo(std::shared_ptr<MediaMuxer> writer) {
    if (!writer) throw HostError(QStringLiteral("no media writer"));
    std::lock_guard lock(_mutex);
    if (_writer) throw HostError(QStringLiteral("the video encoder is linked already"));
    // Tested before the codecs are compared: an .mp3 writer has no video codec, and reopening for
    // it would fail with a less telling message.
    if (!writer->videoEnabled()) throw HostError(QStringLiteral("the media writer takes no video"));
    // An .avi writer asks for MPEG-4, so the H.264 codec is replaced here, and sps() and pps()
    // answer nothing afterwards.
    if (_codec->codec_id != writer->videoCodec() ||
        bool(_codec->flags & AV_CODEC_FLAG_GLOBAL_HEADER) != writer->needsGlobalHeader())
        open(writer->videoCodec(), writer->needsGlobalHeader());
    writer->attach(MediaMuxer::Kind::Video, _codec.get());
    _writer = std::move(writer);
}

int VideoStreamEncoder::encodeFrame(const AVFrame* frame) {
    av::check(avcodec_send_frame(_codec.get(), frame), "encode video");
    auto packet = av::newPacket();
    // Zero is an ordinary result for the first pictures, since x264 looks ahead before it gives
    // out packets.
    int written = 0;
    for (;;) {
        const int got = avcodec_receive_packet(_codec.get(), packet.get());
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) break;
        av::check(got, "encode video");
        _writer->write(MediaMuxer::Kind::Video, packet.get(), _codec->time_base);
        ++written;
    }
    return written;
}

namespace {
// The plane addresses arrive as integers, with 0 meaning none. Strides shorter than the width, and
// so negative ones too, are refused.
bool wellFormed(const NV12FrameRequest& f) {
    return f.dataY && f.dataUV && f.width > 0 && f.height > 0 && f.linesizeY >= f.width && f.linesizeUV >= f.width;
}
} // namespace

av::FramePtr VideoStreamEncoder::copyPicture(const NV12FrameRequest& f) {
    // A malformed request gives null rather than an exception; sendLocked() turns that into the
    // error.
    if (!wellFormed(f)) return nullptr;
    // Chroma has half the rows, rounded up: 5 rows of luma go with 3 of chroma.
    const int rows[2] = {f.height, (f.height + 1) / 2};
    // Rows start on 64 bytes, as FFmpeg's own picture buffers do, for the codec's vector loads.
    const int stride = FFALIGN(f.width + (f.width & 1), 64);
    auto picture = av::newFrame();
    {
        std::lock_guard lock(_copyMutex);
        // The pools are kept while the size stays the same, so buffers are reused instead of
        // allocated for each picture.
        if (!_planePools[0] || _poolW != f.width || _poolH != f.height) {
            for (int i = 0; i < 2; ++i) {
                _planePools[i].reset(av_buffer_pool_init(size_t(stride) * rows[i], nullptr));
                if (!_planePools[i]) throw HostError(QStringLiteral("out of memory"));
            }
            _poolW = f.width;
            _poolH = f.height;
        }
        // Only taking the buffers needs the lock; the pixels are copied after it is released, so
        // several pictures can be copied at once.
        for (int i = 0; i < 2; ++i) {
            picture->buf[i] = av_buffer_pool_get(_planePools[i].get());
            if (!picture->buf[i]) throw HostError(QStringLiteral("out of memory"));
        }
    }
    picture->format = AV_PIX_FMT_NV12;
    picture->width = f.width;
    picture->height = f.height;
    const uint8_t* from[2] = {reinterpret_cast<const uint8_t*>(f.dataY), reinterpret_cast<const uint8_t*>(f.dataUV)};
    const int fromStride[2] = {f.linesizeY, f.linesizeUV};
    for (int i = 0; i < 2; ++i) {
        picture->data[i] = picture->buf[i]->data;
        picture->linesize[i] = stride;
        // An odd width has one chroma pair more than it has pixels; the request's rows may end
        // before it.
        const int bytes = std::min(i == 0 ? f.width : f.width + (f.width & 1), fromStride[i]);
        av_image_copy_plane(picture->data[i], stride, from[i], fromStride[i], bytes, rows[i]);
    }
    return picture;
}

namespace {
// The caller's planes as a picture that refers to them: no copy, and nothing of theirs is freed.
av::FramePtr callersPicture(const NV12FrameRequest& f) {
    auto picture = av::newFrame();
    picture->format = AV_PIX_FMT_NV12;
    picture->width = f.width;
    picture->height = f.height;
    const int rows[2] = {f.height, (f.height + 1) / 2};
    const int rowBytes[2] = {f.width, f.width + (f.width & 1)};
    const int64_t planes[2] = {f.dataY, f.dataUV};
    const int strides[2] = {f.linesizeY, f.linesizeUV};
    for (int i = 0; i < 2; ++i) {
        auto* bytes = reinterpret_cast<uint8_t*>(planes[i]);
        // The last row counts only up to its picture bytes, as the caller's memory may end there:
        // 1920x1080 luma with a stride of 2048 gives 2048 * 1079 + 1920 = 2211712.
        const size_t size = size_t(strides[i]) * size_t(rows[i] - 1) + size_t(std::min(rowBytes[i], strides[i]));
        // The empty free function leaves the memory with the caller. Having a buffer at all lets
        // avcodec_send_frame() take a reference instead of copying the frame.
        picture->buf[i] = av_buffer_create(bytes, size, [](void*, uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
        if (!picture->buf[i]) throw HostError(QStringLiteral("out of memory"));
        picture->data[i] = bytes;
        picture->linesize[i] = strides[i];
    }
    return picture;
}
} // namespace

// The pixels come from `picture`, made beforehand by copyPicture(); `f` supplies the size and
// timestamp, and its planes are not read again.
int64_t VideoStreamEncoder::send(const NV12FrameRequest& f, av::FramePtr picture) {
    std::lock_guard lock(_mutex);
    return sendLocked(f, std::move(picture));
}

int64_t VideoStreamEncoder::sendFromCallersPlanes(const NV12FrameRequest& f) {
    std::lock_guard lock(_mutex);
    // x264 copies a picture while taking it in, so the caller's planes need to last only for this
    // call. Another codec might keep its reference longer and therefore gets a copy.
    const bool copiesItself = _codec && std::strcmp(_codec->codec->name, "libx264") == 0;
    if (!copiesItself || !wellFormed(f)) return sendLocked(f, copyPicture(f));
    return sendLocked(f, callersPicture(f));
}

int64_t VideoStreamEncoder::sendLocked(const NV12FrameRequest& f, av::FramePtr picture) {
    if (!_writer) throw HostError(QStringLiteral("the video encoder has no media writer"));
    if (_flushed) throw HostError(QStringLiteral("the video encoder was flushed"));
    if (!picture || !wellFormed(f)) throw HostError(QStringLiteral("bad NV12 frame"));
    AVFrame* input = picture.get();
    if (_codec->pix_fmt != AV_PIX_FMT_NV12 || f.width != _codec->width || f.height != _codec->height) {
        // The codec may still hold a reference to the previous contents; in that case this
        // provides a fresh buffer instead of overwriting them.
        av::check(av_frame_make_writable(_picture.get()), "picture buffer");
        scaleInto(*picture);
        input = _picture.get();
    }
    // Microseconds become frame numbers, rounded to the nearest. At 30 fps, 33333 gives 1; 40000
    // would give 1 again and is moved to 2, because the encoder needs strictly increasing
    // timestamps.
    int64_t pts = av_rescale_q(f.pts, AVRational{1, 1000000}, _codec->time_base);
    if (pts <= _lastPts) pts = _lastPts + 1;
    _lastPts = pts;
    input->pts = pts;
    return encodeFrame(input);
}

void VideoStreamEncoder::scaleInto(const AVFrame& from) {
    // The scaler is rebuilt only when the source size changes. The target stays fixed, since the
    // codec is not reopened once linked.
    if (!_sws || _swsW != from.width || _swsH != from.height) {
        _sws.reset(sws_getContext(from.width, from.height, AV_PIX_FMT_NV12, _codec->width, _codec->height,
                                  _codec->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!_sws) throw HostError(QStringLiteral("cannot convert NV12 pictures"));
        _swsW = from.width;
        _swsH = from.height;
    }
    sws_scale(_sws.get(), from.data, from.linesize, 0, from.height, _picture->data, _picture->linesize);
}

void VideoStreamEncoder::flush() {
    std::lock_guard lock(_mutex);
    if (!_writer) throw HostError(QStringLiteral("the video encoder has no media writer"));
    flushLocked();
}

void VideoStreamEncoder::abandon() noexcept {
    std::lock_guard lock(_mutex);
    try {
        // Without a writer there is nowhere to put packets, so an encoder that was never linked is
        // not drained.
        if (_writer) flushLocked();
    } catch (const std::exception&) {
    }
    _writer.reset();
}

void VideoStreamEncoder::flushLocked() {
    if (_flushed) return;
    _flushed = true;
    // Pictures still held for lookahead and reordering are written here; without this step the end
    // of the video would be missing.
    encodeFrame(nullptr);
}

} // namespace dorv
