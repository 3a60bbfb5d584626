#pragma once
// Shared pieces of the media tests: fixture files made once per run with the ffmpeg program
// (a 1 s 320x240 video with a sine tone, its quarter-turned and its silent twins, a WAV, a WAV
// shorter than one frame, a two-frame GIF) or written here (PNG, Lottie), and a counting host on the test thread.
#include <QCoro/QCoroTask>
#include <QString>
#include <gtest/gtest.h>
#include <exception>
#include <memory>
#include <optional>

#include "counting_host.h"
#include "model_support.h"
#include "support/temp_home.h"
#include <QTest>
#include "tressel/embeded_plugin/media_info.h"

namespace tressel::test {

struct MediaFiles {
    QString folder;
    QString video;        // 1 s, 320x240, 30 fps, 440 Hz sine
    QString rotatedVideo; // the same asking for a rotation of 90 degrees
    QString silentVideo;  // the same without sound
    QString wav;          // 1 s sine
    QString blip;         // 20 ms sine: shorter than one frame
    QString png;          // 40x30, EXIF-free
    QString gif;          // two frames of 100 ms: red, then blue
    QString lottie;       // 64x48, 96 frames at 30 fps (3.2 s)
};

// Made on first use; a failure to make them fails the calling test.
const MediaFiles& mediaFiles();

// The JSON of a small Lottie animation of the given size and frame count at 30 fps.
QByteArray lottieJson(int width, int height, int frames);

// Runs a task to its end on the test thread's event loop; what it throws is thrown here (a
// plain waitFor would never return from a task that throws).
template <typename T>
T run(QCoro::Task<T> task) {
    std::exception_ptr failure;
    auto caught = [](QCoro::Task<T> task, std::exception_ptr& failure) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        co_return std::nullopt;
    }(std::move(task), failure);
    std::optional<T> result = QCoro::waitFor(std::move(caught));
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}
inline void run(QCoro::Task<> task) {
    std::exception_ptr failure;
    auto caught = [](QCoro::Task<> task, std::exception_ptr& failure) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
    }(std::move(task), failure);
    QCoro::waitFor(std::move(caught));
    if (failure) std::rethrow_exception(failure);
}

// Lets queued host answers and releases arrive.
void settle(int ms = 50);

// A project test with a counting host installed as the test thread's host connection.
class MediaTest : public ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    MediaInfo probe(const QString& path);

    std::shared_ptr<CountingHost> host;

private:
    std::shared_ptr<dorv::DorvHost> _previous;
};

} // namespace tressel::test
