#pragma once
// Shared pieces of the resource browser's tests: the application models over a temporary home,
// a window holding the browser (or one page), dialogs and services answered by the test, media
// fixtures made once with the ffmpeg program, the running language switched for a test, and
// pointer events sent straight to a view.
#include <QCoro/QCoroTask>
#include <QTest>
#include <QWidget>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

#include "support/temp_home.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/file_dialogs.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/resource/resource_services.h"
#include "tressel/ui/widget/resource/resource_widget.h"

namespace tressel::test {

// Answers from queues (nothing, as if cancelled, when empty) and remembers the questions.
class AnsweringDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFile(QWidget*, QString, QString, QString, QString) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QWidget*, QString) override;
    QCoro::Task<QStringList> openFiles(QWidget*, QStringList filters) override;

    std::deque<QStringList> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    QList<QStringList> openFilters;
};

// Made once per run in the process's first temporary folder: a 1 s 320x240 video with a sine,
// a WAV, a PNG, and three files that give no material: the video cut short, a PNG of garbage and
// a text file.
struct BrowserMedia {
    QString video, wav, png;
    QString truncatedVideo, garbagePng, text;
};
const BrowserMedia& browserMedia();

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ResourceServices services();
    // A shown window of `size` whose only child (filling it) is `view`.
    template <typename View>
    View* show(View* view, QSize size = {700, 440}) {
        placeInWindow(view, size);
        return view;
    }
    ResourceWidget* showBrowser(QSize size = {700, 440});
    void placeInWindow(QWidget* view, QSize size);

    // Runs in `code` ("en" or "zh") from here to the end of the test.
    void useLanguage(const QString& code);

    DialogStack& dialogStack() { return DialogStack::of(window.get()); }
    // The message box on top of the window's dialogs, once one is there (null after the timeout).
    MessageDialogView* waitForMessage(int timeoutMs = 10000);
    // Closes the top message box with its button `index` and waits until it is gone.
    void press(MessageDialogView* box, int index);
    static void settle(int ms = 30) { QTest::qWait(ms); }

    TempHome home;
    RootModels models;
    std::shared_ptr<AnsweringDialogs> dialogs = std::make_shared<AnsweringDialogs>();
    std::deque<std::optional<QString>> projectAnswers;
    int projectAsked = 0;
    QStringList shownInExplorer;
    std::unique_ptr<QWidget> window;
};

// Writes a small sticker library under `folder`: the Lottie animations "json/wave.json" (64 x 64,
// 60 frames) and "json/spin.json" (48 x 48, 30 frames) and the looping GIF "gifs/blink.gif"
// (red, then blue, six frames).
void writeStickerLibrary(const QString& folder);

// Pointer events sent straight to `target` at `pos` (its own coordinates).
void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void click(QWidget* target, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void hover(QWidget* target, QPoint pos);
void wheel(QWidget* target, QPoint pos, int angleDeltaY, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Presses at `from` and moves well beyond the drag distance.
void dragFrom(QWidget* target, QPoint from, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The colour of `widget`'s own picture at `pos`.
QColor pixelAt(QWidget* widget, QPoint pos);

} // namespace tressel::test
