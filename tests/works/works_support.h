#pragma once
// Shared pieces of the project-file tests: media fixtures made once per run with the ffmpeg
// program, a fixture with a fresh project, materials and temporary home, and a way to wait
// for a task on the test thread.
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <exception>
#include <optional>

#include "model_support.h"
#include "support/temp_home.h"
#include "tressel/ui/view_model/resource_model.h"
#include "tressel/works/works_info.h"

QT_BEGIN_NAMESPACE
// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }
QT_END_NAMESPACE

namespace tressel::test {

// Waits for the task in a local event loop; what the task throws is thrown here (an exception
// escaping into QCoro::waitFor itself would never end its loop).
template <typename T>
T waitTask(QCoro::Task<T> task) {
    std::exception_ptr error;
    std::optional<T> result;
    auto wrapper = [](QCoro::Task<T> task, std::exception_ptr& error, std::optional<T>& out) -> QCoro::Task<> {
        try {
            out.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), error, result));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}
inline void waitTask(QCoro::Task<> task) {
    std::exception_ptr error;
    auto wrapper = [](QCoro::Task<> task, std::exception_ptr& error) -> QCoro::Task<> {
        try {
            co_await task;
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), error));
    if (error) std::rethrow_exception(error);
}

// Media files made once for the whole run: a 1 s 320x240 video with sound, a 1 s WAV tone, a
// 64x48 PNG, a 64x48 GIF of five frames and a 1 s 64x48 Lottie animation. Tests copy what they
// need into their own home.
struct MediaFiles {
    QString video;   // clip.mp4
    QString wav;     // tone.wav
    QString png;     // picture.png
    QString gif;     // sticker.gif
    QString lottie;  // anim.json
};
const MediaFiles& mediaFiles();

// A fresh project with its materials in a fresh temporary home, on the user-interface thread.
class WorksTest : public ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A copy of a fixture in the home (under `folder`, created when needed); its path.
    QString copyMedia(const QString& source, const QString& relative);
    // The plain text of the open project.
    QString writeText();
    // Opens a file into the project and materials.
    std::optional<WorksInfo> open(const QString& path);
    // Writes bytes to a file in the home; its path.
    QString writeHomeFile(const QString& relative, const QByteArray& bytes);

    TempHome home;
    ResourceModelPtr resource;
};

} // namespace tressel::test
