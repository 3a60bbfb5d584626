/*
 * Probes a file with FFmpeg and makes thumbnails from it. probeMedia() opens the file, picks one
 * video and one audio stream, and gathers duration, size, rotation and pixel format into a
 * MediaSource. readThumbnailOf() builds on that result: it hands the source to a VideoFrameReader,
 * takes one early frame and has FrameConverter shrink it to RGBA.
 */
#include "platform/dorv_host/media_source.h"

#include <QFileInfo>
#include <cmath>

#include "platform/dorv_host/frame_convert.h"
#include "platform/dorv_host/picture_bound.h"
#include "platform/dorv_host/video_frame_reader.h"

namespace dorv {

namespace {

// Cover art in a music file is stored as a video stream with this flag; such a file counts as
// sound only.
bool isStillPicture(const AVStream* s) {
    return (s->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

int bestStream(AVFormatContext* input, AVMediaType type) {
    // With no decoder pointer passed, FFmpeg chooses without asking whether the stream can be
    // decoded, so that is looked up separately below.
    const int index = av_find_best_stream(input, type, -1, -1, nullptr, 0);
    if (index < 0) return -1;
    if (type == AVMEDIA_TYPE_VIDEO && isStillPicture(input->streams[index])) return -1;
    if (!avcodec_find_decoder(input->streams[index]->codecpar->codec_id)) return -1;
    return index;
}

} // namespace

std::optional<MediaSource> probeMedia(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile()) throw HostError(QStringLiteral("no such file: %1").arg(path));
    if (!file.isReadable()) throw HostError(QStringLiteral("cannot read: %1").arg(path));
    av::InputPtr input;
    try {
        input = av::openInput(path);
    } catch (const HostError&) {
        return std::nullopt; // readable, but not media that can be opened
    }
    MediaSource source;
    source.path = file.absoluteFilePath();
    source.videoStream = bestStream(input.get(), AVMEDIA_TYPE_VIDEO);
    source.audioStream = bestStream(input.get(), AVMEDIA_TYPE_AUDIO);
    if (source.videoStream < 0 && source.audioStream < 0) return std::nullopt;

    MediaInfoAnswer& info = source.info;
    int64_t duration = input->duration != AV_NOPTS_VALUE ? input->duration : 0;
    // One of the two indexes is valid here, because the case without either has returned.
    const int main = source.videoStream >= 0 ? source.videoStream : source.audioStream;
    const AVStream* mainStream = input->streams[main];
    // When the container gives no duration, the main stream's is converted to microseconds: 90000
    // ticks of 1/30000 s become 3000000.
    if (duration <= 0 && mainStream->duration != AV_NOPTS_VALUE)
        duration = av_rescale_q(mainStream->duration, mainStream->time_base, AVRational{1, AV_TIME_BASE});
    info.duration = std::max<int64_t>(duration, 0);
    info.pixelFormat = 0;
    if (source.videoStream >= 0) {
        const AVCodecParameters* par = input->streams[source.videoStream]->codecpar;
        // A picture beyond the bound is refused like a damaged file, before any decoder exists.
        if (par->width <= 0 || par->height <= 0 || !pictureSizeWithinBound(par->width, par->height))
            return std::nullopt;
        info.width = par->width;
        info.height = par->height;
        info.rotate = av::streamRotation(input->streams[source.videoStream]);
        info.pixelFormat = isI420Bt709(static_cast<AVPixelFormat>(par->format), par->color_space,
                                       par->color_range, par->height)
                               ? kPixelI420
                               : kPixelRgba;
    }
    return source;
}

std::optional<ThumbnailAnswer> readThumbnailOf(const QString& path, int maxWidth, int maxHeight) {
    auto source = probeMedia(path);
    if (!source || source->videoStream < 0) return std::nullopt;
    VideoFrameReader reader(*source, 0);
    // A little way in, so that a fade from black does not make every thumbnail black.
    const int64_t at = std::min<int64_t>(source->info.duration / 1000 / 10, 1000);
    const AVFrame* frame = reader.frameAt(at);
    // The decoded frame can differ in size from what the stream header declared, so the bound is
    // tested again before scaling.
    if (!frame || frame->width <= 0 || frame->height <= 0 || !pictureSizeWithinBound(frame->width, frame->height))
        return std::nullopt;
    // A 1920x1080 frame in a 320x320 box gets min(1, 0.167, 0.296) and becomes 320x180. The 1.0
    // prevents enlarging.
    const double scale = std::min({1.0, double(maxWidth) / frame->width, double(maxHeight) / frame->height});
    // A very flat picture could round to zero: 4000x2 in 100x100 scales the height to 0.05, which
    // is raised to 1.
    const int w = std::max(1, int(std::lround(frame->width * scale)));
    const int h = std::max(1, int(std::lround(frame->height * scale)));
    FrameConverter converter;
    FramePlane plane = converter.toRgba(frame, w, h);
    ThumbnailAnswer answer;
    answer.pixel = std::move(plane.data);
    answer.stride = plane.stride;
    answer.width = plane.width;
    answer.height = plane.height;
    return answer;
}

} // namespace dorv
