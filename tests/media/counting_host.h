#pragma once
// CountingHost: our real host, seen through a wrapper that counts the decoders it opens and
// closes and records the frame and sample requests, so tests can check what a slice asked for
// and that it let go of every decoder. Installed as the test thread's host connection.
#include <QCoreApplication>
#include <QFutureInterface>
#include <atomic>
#include <functional>
#include <memory>
#include <exception>
#include <set>
#include <utility>
#include <vector>

#include "platform/dorv_host/dorv_host.h"

namespace tressel::test {

class CountingHost : public dorv::DorvHost {
public:
    explicit CountingHost(std::shared_ptr<dorv::DorvHost> inner) : _inner(std::move(inner)) {}

    // Decoder handles open now, and how many were ever opened.
    std::set<int64_t> openVideo, openAudio;
    int videoCreated = 0, audioCreated = 0;
    // Calls whose answer is still to come back through the application's event queue; a test
    // that ends with such answers under way waits for this to reach 0 first (an answer posted
    // while the application is torn down never arrives and blocks the exit).
    int unanswered = 0;
    // pts asked of "readVideoFrame", and the frame time each answer carried (-1: no frame).
    std::vector<int64_t> framePts, answeredPts;
    std::vector<int> frameFormats;
    std::vector<dorv::AudioSamplesRequest> sampleRequests;
    // Makes every probe of a path containing this text fail.
    QString failProbeOf;
    // How many probes were asked for.
    int probes = 0;
    // While set, a picture decoder that opens is handed over only by releaseVideoDecoders(), so a
    // test can act while one is still opening, however fast the machine opens it.
    bool holdVideoDecoders = false;
    void releaseVideoDecoders() {
        for (auto& [opening, held] : _heldVideo) {
            opening.waitForFinished();
            try {
                held.reportResult(opening.result());
            } catch (...) {
                held.reportException(std::current_exception());
            }
            held.reportFinished();
        }
        _heldVideo.clear();
    }

    void setNoticeHandler(dorv::NoticeHandler* handler) override { _inner->setNoticeHandler(handler); }
    std::optional<int64_t> getChannelId() override { return _inner->getChannelId(); }
    void writeLog(const dorv::LogRequest& r) override { _inner->writeLog(r); }
    void showFileInExplorer(const QString& path) override { _inner->showFileInExplorer(path); }

    QFuture<std::optional<dorv::MediaInfoAnswer>> parseMediaInfo(const QString& path) override {
        ++probes;
        if (!failProbeOf.isEmpty() && path.contains(failProbeOf)) {
            QFutureInterface<std::optional<dorv::MediaInfoAnswer>> failed;
            failed.reportStarted();
            failed.reportException(dorv::HostError(QStringLiteral("probe refused")));
            failed.reportFinished();
            return failed.future();
        }
        return _inner->parseMediaInfo(path);
    }
    QFuture<std::optional<dorv::ThumbnailAnswer>> readThumbnail(const QString& path) override {
        return _inner->readThumbnail(path);
    }

    QFuture<int64_t> createAudioDecoder(int64_t media) override {
        ++unanswered;
        return _inner->createAudioDecoder(media).then(qApp, [this](int64_t h) {
            --unanswered;
            ++audioCreated;
            if (h) openAudio.insert(h);
            return h;
        });
    }
    QFuture<std::optional<QByteArray>> readAudioSamples(const dorv::AudioSamplesRequest& r) override {
        sampleRequests.push_back(r);
        return _inner->readAudioSamples(r);
    }
    QFuture<void> destroyDecoder(int64_t decoder) override {
        openVideo.erase(decoder);
        openAudio.erase(decoder);
        return _inner->destroyDecoder(decoder);
    }
    QFuture<int64_t> createVideoDecoder(int64_t media) override {
        ++unanswered;
        QFuture<int64_t> opening = _inner->createVideoDecoder(media);
        if (holdVideoDecoders) {
            QFutureInterface<int64_t> held;
            held.reportStarted();
            _heldVideo.emplace_back(opening, held);
            opening = held.future();
        }
        return opening.then(qApp, [this](int64_t h) {
            --unanswered;
            ++videoCreated;
            if (h) openVideo.insert(h);
            return h;
        });
    }
    QFuture<std::optional<dorv::FrameAnswer>> readVideoFrame(const dorv::VideoFrameRequest& r) override {
        framePts.push_back(r.pts);
        frameFormats.push_back(r.format);
        ++unanswered;
        return _inner->readVideoFrame(r).then(qApp, [this](std::optional<dorv::FrameAnswer> a) {
            --unanswered;
            answeredPts.push_back(a ? a->ptsMs : -1);
            return a;
        });
    }

    QFuture<int64_t> createLottieDecoder(const QString& path) override { return _inner->createLottieDecoder(path); }
    QFuture<std::optional<dorv::FrameAnswer>> readLottieFrame(const dorv::LottieFrameRequest& r) override {
        return _inner->readLottieFrame(r);
    }
    std::optional<dorv::LottieSizeAnswer> readLottieSize(int64_t d) override { return _inner->readLottieSize(d); }
    std::optional<int64_t> readLottieDuration(int64_t d) override { return _inner->readLottieDuration(d); }
    void destroyLottieDecoder(int64_t d) override { _inner->destroyLottieDecoder(d); }

    QFuture<int64_t> createAudioEncoder(const dorv::AudioEncoderParams& p) override {
        return _inner->createAudioEncoder(p);
    }
    std::optional<QByteArray> audioEncoderGetExtraData(int64_t e) override { return _inner->audioEncoderGetExtraData(e); }
    QFuture<int64_t> audioEncoderSendS16Samples(const dorv::S16SamplesRequest& r) override {
        return _inner->audioEncoderSendS16Samples(r);
    }
    QFuture<void> audioEncoderSetWriter(const dorv::SetWriterRequest& r) override {
        return _inner->audioEncoderSetWriter(r);
    }
    QFuture<void> audioEncoderFlush(int64_t e) override { return _inner->audioEncoderFlush(e); }
    QFuture<void> destroyAudioEncoder(int64_t e) override { return _inner->destroyAudioEncoder(e); }

    QFuture<int64_t> createVideoEncoder(const dorv::VideoEncoderParams& p) override {
        return _inner->createVideoEncoder(p);
    }
    std::optional<QByteArray> videoEncoderGetSps(int64_t e) override { return _inner->videoEncoderGetSps(e); }
    std::optional<QByteArray> videoEncoderGetPps(int64_t e) override { return _inner->videoEncoderGetPps(e); }
    QFuture<int64_t> videoEncoderSendNV12Frame(const dorv::NV12FrameRequest& r) override {
        return _inner->videoEncoderSendNV12Frame(r);
    }
    QFuture<void> videoEncoderSetWriter(const dorv::SetWriterRequest& r) override {
        return _inner->videoEncoderSetWriter(r);
    }
    QFuture<void> videoEncoderFlush(int64_t e) override { return _inner->videoEncoderFlush(e); }
    QFuture<void> destroyVideoEncoder(int64_t e) override { return _inner->destroyVideoEncoder(e); }

    QFuture<int64_t> createMediaWriter(const dorv::MediaWriterParams& p) override {
        return _inner->createMediaWriter(p);
    }
    QFuture<void> destroyMediaWriter(int64_t w) override { return _inner->destroyMediaWriter(w); }

    int64_t createAudioPlayer() override { return _inner->createAudioPlayer(); }
    QFuture<bool> audioPlayerStart(int64_t p) override { return _inner->audioPlayerStart(p); }
    void audioPlayerWriteBuffer(const dorv::PlayerBufferRequest& r) override { _inner->audioPlayerWriteBuffer(r); }
    int64_t audioPlayerGetProgress(int64_t p) override { return _inner->audioPlayerGetProgress(p); }
    int64_t audioPlayerGetBufferSamples(int64_t p) override { return _inner->audioPlayerGetBufferSamples(p); }
    QFuture<void> audioPlayerStop(int64_t p) override { return _inner->audioPlayerStop(p); }
    void destroyAudioPlayer(int64_t p) override { _inner->destroyAudioPlayer(p); }

    int64_t createAudioRecorder() override { return _inner->createAudioRecorder(); }
    QFuture<bool> audioRecorderStart(const dorv::RecorderStartRequest& r) override {
        return _inner->audioRecorderStart(r);
    }
    std::optional<int64_t> audioRecorderGetProgress(int64_t r) override { return _inner->audioRecorderGetProgress(r); }
    QFuture<void> audioRecorderStop(int64_t r) override { return _inner->audioRecorderStop(r); }
    void destroyAudioRecorder(int64_t r) override { _inner->destroyAudioRecorder(r); }

    void startAudioDeviceEnumerator() override { _inner->startAudioDeviceEnumerator(); }

private:
    std::shared_ptr<dorv::DorvHost> _inner;
    std::vector<std::pair<QFuture<int64_t>, QFutureInterface<int64_t>>> _heldVideo;
};

} // namespace tressel::test
