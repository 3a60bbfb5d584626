/*
 * Makes small media files by running the ffmpeg program and reads media files back through
 * libavformat and libavcodec. The clip functions differ in their arguments and share one path:
 * ffmpegFixture looks for the name in a temporary folder and runs ffmpeg when it is not there yet.
 * The inspecting half opens a file, sets up a decoder for the first video stream, then counts
 * packets and decodes pictures into a report. The folder lives as long as the test program, so
 * paths stay valid across tests.
 */
#include "media_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace tressel::test {

namespace {
// Made on the first call and removed with its files when the static is destroyed at program exit.
// The X's become random characters, so two test programs running at once get separate folders.
QTemporaryDir& folder() {
    static QTemporaryDir dir(QDir::tempPath() + "/tressel-host-fixtures-XXXXXX");
    return dir;
}
} // namespace

QString fixturePath(const QString& name) { return folder().filePath(name); }

QString ffmpegFixture(const QString& name, const QStringList& args) {
    const QString path = fixturePath(name);
    // The name alone decides reuse: a second call with the same name and other arguments returns
    // the first file. Each set of arguments therefore needs its own name.
    if (QFileInfo::exists(path)) return path;
    QProcess ffmpeg;
    QStringList all{"-hide_banner", "-loglevel", "error", "-y"};
    // The output path goes last because ffmpeg applies options to the file that follows them.
    all << args << path;
    ffmpeg.start("ffmpeg", all);
    // False after two minutes, and also when the program could not be started. The failure is
    // recorded without ending the test, and the caller gets an empty path.
    const bool done = ffmpeg.waitForFinished(120000);
    if (!done || ffmpeg.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed for " << name.toStdString() << ": "
                      << ffmpeg.readAllStandardError().toStdString();
        return {};
    }
    return path;
}

QString clipMp4() {
    return ffmpegFixture("clip.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=1", "-f", "lavfi",
                                      "-i", "sine=frequency=440:sample_rate=44100:duration=1", "-c:v", "libx264",
                                      "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-shortest"});
}

QString rotatedMp4() {
    // Copies the streams without encoding again, so the pictures stay 320x240 and just the
    // rotation is added.
    return ffmpegFixture("rotated.mp4", {"-i", clipMp4(), "-c", "copy", "-metadata:s:v:0", "rotate=90"});
}

QString indexClip() {
    // The luma tells which frame is shown: frame 0 has 16, frame 10 has 46 and the last, frame 59,
    // has 193. Quantizer 0 keeps these values exact through the encoder.
    return ffmpegFixture("index.mp4", {"-f", "lavfi", "-i", "color=c=black:size=64x64:rate=30:duration=2,format=yuv420p,geq=lum='16+3*N':cb=128:cr=128",
                                       "-c:v", "libx264", "-qp", "0", "-g", "15", "-pix_fmt", "yuv420p",
                                       "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"});
}

QString colourClip() {
    return ffmpegFixture("colour.mp4", {"-f", "lavfi", "-i",
                                        "color=c=red:size=320x240:rate=30:duration=0.5[a];"
                                        "color=c=blue:size=320x240:rate=30:duration=0.5[b];[a][b]concat=n=2:v=1:a=0",
                                        "-c:v", "libx264", "-pix_fmt", "yuv420p"});
}

QString greenPng() {
    return ffmpegFixture("green.png", {"-f", "lavfi", "-i", "color=c=0x00ff00:size=64x48", "-frames:v", "1"});
}

QString toneWav() {
    return ffmpegFixture("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=1", "-ac",
                                      "2", "-c:a", "pcm_s16le"});
}

QString smallGif() {
    return ffmpegFixture("small.gif", {"-f", "lavfi", "-i", "testsrc2=size=80x60:rate=10:duration=0.5"});
}

StreamReport inspect(const QString& path) {
    StreamReport report;
    AVFormatContext* input = nullptr;
    const QByteArray name = path.toUtf8();
    if (avformat_open_input(&input, name.constData(), nullptr, nullptr) < 0) return report;
    if (avformat_find_stream_info(input, nullptr) < 0) {
        avformat_close_input(&input);
        return report;
    }
    report.opened = true;
    // The duration is counted in AV_TIME_BASE units, so 2000000 becomes 2.0 seconds. An unknown
    // duration is negative and is reported as 0.
    report.duration = input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0;
    int video = -1;
    AVCodecContext* decoder = nullptr;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* par = input->streams[i]->codecpar;
        // The first video stream alone is described and decoded. With several audio streams, the
        // codec name of the last one stays.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) {
            video = int(i);
            report.videoCodec = avcodec_get_name(par->codec_id);
            report.videoTag = par->codec_tag;
            report.width = par->width;
            report.height = par->height;
            const AVCodec* codec = avcodec_find_decoder(par->codec_id);
            decoder = avcodec_alloc_context3(codec);
            avcodec_parameters_to_context(decoder, par);
            avcodec_open2(decoder, codec, nullptr);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            report.audioCodec = avcodec_get_name(par->codec_id);
        }
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        // One packet can release no picture or several, so this reads until the decoder wants more
        // input or has ended.
        while (decoder && avcodec_receive_frame(decoder, frame) == 0) {
            ++report.decodedFrames;
            double sum = 0;
            // Rows are linesize bytes apart, which can be more than the width, so the padding must
            // not enter the sum. The mean is over the first plane's bytes, which is luma for
            // planar 8-bit YUV.
            for (int r = 0; r < frame->height; ++r)
                for (int c = 0; c < frame->width; ++c) sum += frame->data[0][r * frame->linesize[0] + c];
            report.meanLuma.push_back(sum / (double(frame->width) * frame->height));
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == video) {
            ++report.videoFrames;
            if (packet->flags & AV_PKT_FLAG_KEY) ++report.keyFrames;
            if (decoder && avcodec_send_packet(decoder, packet) >= 0) drain();
        } else if (input->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++report.audioPackets;
        }
        av_packet_unref(packet);
    }
    if (decoder) {
        // A null packet tells the decoder that the input is over. Without it the pictures it holds
        // back for reordering would not be counted.
        avcodec_send_packet(decoder, nullptr);
        drain();
        avcodec_free_context(&decoder);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&input);
    return report;
}

} // namespace tressel::test
