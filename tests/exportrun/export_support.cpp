/*
 * Prepares the media engine for the export tests, builds the projects they export and measures the
 * files they write. The engine, graphics device, shaders and source media are made once before the
 * first test, and the projects draw on that one set of media. A project is filled through the
 * shared change stack, turned into text for the export thread, and the resulting file is then
 * decoded back into a report. Fixture problems throw, while an unreadable export only leaves the
 * report unopened, so that a test can check it.
 */
#include "export_support.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <stdexcept>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "quelm/shader_assets.h"
#include "support/run_task.h"
#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/ui/view_model/edit_image_slice.h"
#include "tressel/ui/view_model/edit_material_data.h"
#include "tressel/ui/view_model/edit_material_reader.h"
#include "tressel/ui/view_model/edit_music_slice.h"
#include "tressel/ui/view_model/edit_text_slice.h"
#include "tressel/ui/view_model/edit_video_slice.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"
#include "tressel/works/works_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tressel::test {

namespace {

// GoogleTest calls this once before the first test of the program, so tests can use the engine and
// the media without setting them up.
class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        quelm::MediaCore::ensureInitialized(EXPORT_ENGINE, EXPORT_PLUGIN);
        // A failed assertion returns from here, so without a device neither the shaders nor the
        // media are prepared.
        ASSERT_TRUE(quelm::GsDevice::createGsDevice());
        quelm::registerShaders(QStringLiteral(TRESSEL_RUNTIME_DIR));
        // Made before any test points the temporary folder at its own home.
        exportMedia();
    }
};

// Registration happens during static initialisation, before the tests are run. GoogleTest owns the
// object and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] auto* const engineEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

// Runs ffmpeg and blocks until it ends. The output path goes last, after the caller's arguments,
// because ffmpeg takes it as the file to write.
QString makeFixture(const QTemporaryDir& dir, const QString& name, const QStringList& args) {
    const QString path = dir.filePath(name);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args + QStringList{path});
    // The wait also returns false when ffmpeg could not be started, so a missing program throws
    // here just as a timeout or a failing exit code does.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        throw std::runtime_error("ffmpeg failed for " + name.toStdString() + ": " +
                                 ffmpeg.readAllStandardError().toStdString());
    return path;
}

// Gives null when the reader returns nothing or a material of another kind; callers check before
// they use it.
std::shared_ptr<EditMediaData> mediaMaterial(const QString& path) {
    return std::dynamic_pointer_cast<EditMediaData>(runTask(EditMaterialReader::read(path, true)));
}

} // namespace

// The first call makes the files and later calls return the same paths. The folder is a static
// too, so the files last until the program exits. If ffmpeg fails, the exception leaves the media
// uninitialised and the next call tries again.
const ExportMedia& exportMedia() {
    static QTemporaryDir dir;
    static const ExportMedia media = [] {
        ExportMedia m;
        m.clip = makeFixture(dir, QStringLiteral("clip.mp4"),
                             {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=2", "-f", "lavfi", "-i",
                              "sine=frequency=440:duration=2:sample_rate=44100", "-c:v", "libx264", "-preset",
                              "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2", "-shortest"});
        // Copies the pictures of the clip made just above and drops its sound, so the clip has to
        // be made first.
        m.silentClip = makeFixture(dir, QStringLiteral("silent.mp4"), {"-i", m.clip, "-c", "copy", "-an"});
        m.gif = makeFixture(dir, QStringLiteral("moving.gif"),
                            {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=1"});
        m.picture = makeFixture(dir, QStringLiteral("picture.png"),
                                {"-f", "lavfi", "-i", "color=c=green:s=64x48", "-frames:v", "1"});
        // Four seconds, so that it outlasts a two-second project and can still be heard at its
        // end.
        m.tone = makeFixture(dir, QStringLiteral("tone.wav"),
                             {"-f", "lavfi", "-i", "sine=frequency=1000:duration=4:sample_rate=44100", "-ac", "2"});
        return m;
    }();
    return media;
}

// Needs at least two seconds: the transition joins the first two clips, and a one-second project
// would have only one.
EditProjectPtr fixtureProject(int seconds) {
    const ExportMedia& media = exportMedia();
    auto project = EditProject::create();
    project->resetScene(320, 240);
    ChangeStack& stack = ChangeStack::instance();
    const std::int64_t length = std::int64_t(seconds) * 1000;

    auto clipMaterial = mediaMaterial(media.clip);
    auto toneMaterial = mediaMaterial(media.tone);
    auto pictureMaterial =
        std::dynamic_pointer_cast<EditImageData>(runTask(EditMaterialReader::read(media.picture, true)));
    if (!clipMaterial || !toneMaterial || !pictureMaterial) throw std::runtime_error("fixture media unreadable");

    const auto& videoTrack = project->videoTracks.front();
    std::vector<EditSlicePtr> clips;
    // The first piece is cut to 1000 ms, so that there is a cut at 1000 even in the shortest
    // project. Later pieces take the whole clip or what is left: with a 2000 ms clip, 6 seconds
    // gives pieces of 1000, 2000, 2000 and 1000.
    for (std::int64_t start = 0; start < length;) {
        auto clip = EditVideoSlice::fromMaterial(*clipMaterial, start);
        if (!clip) throw std::runtime_error("no clip slice");
        const std::int64_t piece = start == 0 ? 1000 : std::min<std::int64_t>(clip->duration(), length - start);
        clip->setDuration(piece);
        clip->setVolume(64);
        stack.add(std::make_shared<AddSliceChange>(project, videoTrack, clip));
        clips.push_back(clip);
        start += piece;
    }
    // The position 1000 is where the first piece ends, so it must change together with that
    // piece's length. Both clips are already in the project at this point.
    auto cross = EditTransitionSlice::create(1000, 500, QStringLiteral("over_cross"), QSizeF(320, 240), clips[0],
                                             clips[1]);
    stack.add(std::make_shared<AddTransitionChange>(project, cross));

    auto picture = std::make_shared<EditImageSlice>(length, pictureMaterial->image, media.picture, 0);
    picture->gsItem()->setSize(QSizeF(160, 120));
    picture->gsItem()->setPos(QPointF(-40, -30));
    picture->setTranslucent(204);
    stack.add(std::make_shared<AddSliceChange>(project, project->imageTracks.front(), picture));

    EditTextSliceOptions options;
    options.contextText = QStringLiteral("Export");
    auto text = EditTextSlice::create(length / 2, QColor(255, 255, 0), QStringLiteral("DejaVu Sans"),
                                      QStringLiteral("Title"), length / 4, 24, true, false, false, false, options);
    // The image task is run to its end before the text is placed and added to the project.
    runTask(text->updateImage());
    text->gsItem()->setPos(QPointF(0, 80));
    stack.add(std::make_shared<AddSliceChange>(project, project->textTracks.front(), text));

    auto music = EditMusicSlice::fromMaterial(*toneMaterial, 0);
    if (!music) throw std::runtime_error("no music slice");
    music->setDuration(length);
    stack.add(std::make_shared<AddSliceChange>(project, project->musicTracks.front(), music));
    // The stack is one instance shared by the tests, so the steps that built the fixture must not
    // stay behind as history.
    stack.clearHistory();
    return project;
}

// The silent clip and the GIF follow each other for 1000 ms each, and the music is set to their
// sum of 2000. The music is therefore the only source of sound.
EditProjectPtr soundlessPicturesProject() {
    const ExportMedia& media = exportMedia();
    auto project = EditProject::create();
    project->resetScene(320, 240);
    ChangeStack& stack = ChangeStack::instance();
    std::int64_t start = 0;
    for (const QString& path : {media.silentClip, media.gif}) {
        auto material = mediaMaterial(path);
        auto slice = material ? EditVideoSlice::fromMaterial(*material, start) : nullptr;
        if (!slice) throw std::runtime_error("no video slice of " + path.toStdString());
        slice->setDuration(1000);
        stack.add(std::make_shared<AddSliceChange>(project, project->videoTracks.front(), slice));
        start += 1000;
    }
    auto toneMaterial = mediaMaterial(media.tone);
    // A missing material gives a null slice as well, so the one check below covers both failures.
    auto music = toneMaterial ? EditMusicSlice::fromMaterial(*toneMaterial, 0) : nullptr;
    if (!music) throw std::runtime_error("no music slice");
    music->setDuration(start);
    stack.add(std::make_shared<AddSliceChange>(project, project->musicTracks.front(), music));
    stack.clearHistory();
    return project;
}

QString projectText(const EditProjectPtr& project) {
    WorksWriter writer(project, nullptr);
    return writer.writeToString();
}

// Root mean square of the first channel over [from, to), with the range clamped to the decoded
// samples. An empty range gives 0, so sound that ends early reads as silence: with 80000 samples,
// asking for 86877 to 87759 moves the end to 80000, before the start.
double MediaReport::level(std::int64_t from, std::int64_t to) const {
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, std::int64_t(firstChannel.size()));
    if (to <= from) return 0;
    double sum = 0;
    for (std::int64_t k = from; k < to; ++k) sum += double(firstChannel[std::size_t(k)]) * firstChannel[std::size_t(k)];
    return std::sqrt(sum / double(to - from));
}

void installTexts() {
    // The static makes the installation happen once, however many tests call this in their set-up.
    static const bool installed = LocalizationScope::install(AppLocale("en"));
    (void)installed;
}

MediaReport inspect(const QString& path) {
    MediaReport report;
    AVFormatContext* format = nullptr;
    // On failure libavformat frees the context itself, so only the later failure has to close it.
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0) return report;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return report;
    }
    report.opened = true;
    report.container = QString::fromLatin1(format->iformat->name);
    // The container duration is in AV_TIME_BASE units, so 2000000 becomes 2.0 seconds. An unknown
    // duration is negative and becomes 0.
    report.duration = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;

    // The index stays -1 and the context null while no decodable stream of that kind is found, as
    // for the video of an MP3 file.
    struct Decoder {
        int index = -1;
        AVCodecContext* context = nullptr;
    } video, audio;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        Decoder* target = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO   ? &video
                          : stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? &audio
                                                                                 : nullptr;
        // The first decodable stream of each kind wins. The index is set only once a decoder is
        // found, so a stream without one leaves the place to a later stream.
        if (!target || target->index >= 0) continue;
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec) continue;
        target->index = int(i);
        target->context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(target->context, stream->codecpar);
        // The codec parameters do not carry the unit of the packet times, so the decoder is told
        // it separately.
        target->context->pkt_timebase = stream->time_base;
        avcodec_open2(target->context, codec, nullptr);
        const QString name = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
        if (target == &video) {
            report.videoCodec = name;
            report.width = stream->codecpar->width;
            report.height = stream->codecpar->height;
        } else {
            report.audioCodec = name;
            report.sampleRate = stream->codecpar->sample_rate;
            report.channels = stream->codecpar->ch_layout.nb_channels;
        }
    }

    // Both are in ticks of the video stream's time base, and AV_NOPTS_VALUE means that no timed
    // frame has been seen yet.
    std::int64_t firstPts = AV_NOPTS_VALUE, lastEnd = AV_NOPTS_VALUE;
    std::vector<float>& tail = report.firstChannel;
    AVFrame* frame = av_frame_alloc();
    // Takes frames until the decoder wants more input or is at its end; both come back as negative
    // results. The one frame is reused, as each receive call releases its previous contents.
    auto drain = [&](Decoder& decoder) {
        while (avcodec_receive_frame(decoder.context, frame) >= 0) {
            if (&decoder == &video) {
                ++report.videoFrames;
                const std::int64_t pts = frame->best_effort_timestamp;
                if (pts != AV_NOPTS_VALUE) {
                    if (firstPts == AV_NOPTS_VALUE || pts < firstPts) firstPts = pts;
                    std::int64_t step = frame->pkt_duration > 0 ? frame->pkt_duration : 0;
                    // Without a duration on the frame, one frame of the average rate is used: at
                    // 30 fps and a time base of 1/15360 that is 512 ticks.
                    if (step == 0) {
                        const AVRational rate = format->streams[video.index]->avg_frame_rate;
                        const AVRational base = format->streams[video.index]->time_base;
                        if (rate.num > 0) step = av_rescale_q(1, av_inv_q(rate), base);
                    }
                    // The end includes the last frame's own length. Sixty frames at 30 fps thus
                    // last 2.0 seconds, not the 59/30 between the first and last timestamps.
                    lastEnd = std::max(lastEnd == AV_NOPTS_VALUE ? pts + step : lastEnd, pts + step);
                }
            } else {
                // Counts samples per channel, so two seconds of stereo at 44100 Hz are 88200, not
                // twice that.
                report.audioSamples += frame->nb_samples;
                for (int k = 0; k < frame->nb_samples; ++k) {
                    // Only the first channel is kept, scaled to about -1 to 1. Planar formats have
                    // it in a plane of its own; interleaved ones need a stride of the channel
                    // count, so sample 3 of stereo is element 6. Other formats are counted but
                    // stored as silence.
                    float v = 0;
                    if (frame->format == AV_SAMPLE_FMT_FLTP) v = reinterpret_cast<const float*>(frame->extended_data[0])[k];
                    else if (frame->format == AV_SAMPLE_FMT_S16P) v = reinterpret_cast<const int16_t*>(frame->extended_data[0])[k] / 32768.f;
                    else if (frame->format == AV_SAMPLE_FMT_S16)
                        v = reinterpret_cast<const int16_t*>(frame->data[0])[k * frame->ch_layout.nb_channels] / 32768.f;
                    else if (frame->format == AV_SAMPLE_FMT_FLT)
                        v = reinterpret_cast<const float*>(frame->data[0])[k * frame->ch_layout.nb_channels];
                    tail.push_back(v);
                }
            }
        }
    };
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        Decoder* decoder = packet->stream_index == video.index ? &video
                           : packet->stream_index == audio.index ? &audio
                                                                  : nullptr;
        if (decoder && decoder->context) {
            avcodec_send_packet(decoder->context, packet);
            // Emptying the decoder after each packet makes room for the next one, which it could
            // otherwise refuse.
            drain(*decoder);
        }
        av_packet_unref(packet);
    }
    for (Decoder* decoder : {&video, &audio}) {
        if (!decoder->context) continue;
        // A null packet tells the decoder that the input has ended, so it gives out the frames it
        // still holds. Without this the frame and sample counts could fall short.
        avcodec_send_packet(decoder->context, nullptr);
        drain(*decoder);
        avcodec_free_context(&decoder->context);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    // The time base belongs to the stream, so this has to come before the file is closed. Without
    // a timed video frame the duration is left as it was.
    if (video.index >= 0 && firstPts != AV_NOPTS_VALUE)
        report.videoDuration = double(lastEnd - firstPts) * av_q2d(format->streams[video.index]->time_base);
    avformat_close_input(&format);
    return report;
}

} // namespace tressel::test
