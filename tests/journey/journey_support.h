#pragma once
// What the journeys share: the media a user brings (made with the ffmpeg program), the real
// editor started in this process with every file dialog answered, the pointer and key gestures
// a person makes on its widgets, and the step runner.
//
// A journey is a list of Steps: what the user does and what the user then sees. The runner
// does each step, then waits (never a fixed time) until the user sees what the step says, and
// stops the journey at the first step that does not get there, naming it with what was seen
// instead.
//
// The engine binds once per thread and the editor keeps one instance per home, so a journey
// that starts the editor again (or kills it) runs its later stages in fresh processes of this
// program: the same test, told its stage by the environment, in the same home.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "support/temp_home.h"
#include "tressel/ui/app/platform_app.h"
#include "tressel/ui/widget/dialog/file_dialogs.h"

namespace tressel {
class AppWindow;
class EditApp;
class HomeWidget;
class PreviewWidget;
class ResourceWidget;
class TimelineWidget;
class ToolbarWidget;
struct RootModels;
} // namespace tressel

namespace tressel::test {

// Files a user imports. The clip is red for its first three seconds and blue for the last
// three, so a picture tells which part of it shows and a blend of its two halves is violet.
struct JourneyMedia {
    QString clip;      // 1280 x 720, 6 s, 30 fps, a 440 Hz tone
    QString blue;      // 1280 x 720, 2 s, blue all through, a 550 Hz tone
    QString silent;    // 640 x 360, 2 s, no sound
    QString portrait;  // 640 x 360 stored, turned upright by its rotation metadata
    QString picture;   // PNG, 320 x 240, green
    QString gif;       // 1 s animated GIF
    QString music;     // MP3, 4 s
    QString wav;       // WAV, 2 s tone
    QString truncated; // the clip cut short inside its data
    QString empty;     // a zero-byte ".mp4"
    QString text;      // a text file named ".mp4"

    // Makes them in `folder` (once: files already there are kept); false with a test failure
    // when the ffmpeg program fails.
    static std::optional<JourneyMedia> make(const QString& folder);
};

// Answers the editor's file dialogs from queues, as a user would pick; an empty queue answers
// as a cancelled dialog. Remembers how often each dialog was opened.
class AnsweredFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFile(QWidget*, QString title, QString fileName, QString filter,
                                                 QString defaultSuffix) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QWidget*, QString startFolder) override;
    QCoro::Task<QStringList> openFiles(QWidget*, QStringList filters) override;

    std::deque<QStringList> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> folderAnswers;
    std::deque<std::optional<QString>> projectAnswers;
    int openAsked = 0;
    int saveAsked = 0;
};

// One step of a journey. `sees` is checked until it holds: it gives nothing when the user sees
// what the step promises, else what the user sees instead.
struct Step {
    QString does;
    std::function<void()> act;
    QString expected;
    std::function<QString()> sees;
    int timeoutMs = 30000;
};

// Runs the steps in order; at the first one whose `sees` does not hold in time, the test
// fails with the journey's name, the step's number, what it did and what was seen, and the
// rest is skipped. True when every step held.
bool runJourney(const QString& name, const std::vector<Step>& steps);

// The stage this process runs: 0 in the process the test run started, later stages in the
// processes runStage starts.
int journeyStage();

// The home of a journey: a fresh one in stage 0, the first stage's in the later stages. Also
// gives the editor a private runtime folder (its single-instance lock and socket).
class JourneyHome {
public:
    JourneyHome();
    QString root() const { return _root; }
    QString file(const QString& relative) const { return _root + "/" + relative; }

private:
    std::unique_ptr<TempHome> _home;
    QString _root;
};

// Runs `stage` of the running test in a fresh process of this program, in `home`.
class StageProcess {
public:
    StageProcess(const JourneyHome& home, int stage);
    ~StageProcess();
    // Waits for its end; true when it ended by itself and its test passed. The process's output
    // goes to the failure message.
    bool finished(int timeoutMs = 300000);
    void kill();
    bool running() const { return _process.state() != QProcess::NotRunning; }
    QString output();

private:
    QProcess _process;
    QString _output;
};

// The real editor, started in this process as the program starts it, in the environment's home.
class JourneyEditor {
public:
    JourneyEditor();
    ~JourneyEditor();

    // Start-up to the root view; false with the error when it failed.
    bool start(QString& failure, const QStringList& args = {});
    // The window's close box; every close prompt is answered by `answer` (button index) and the
    // close is awaited. Ends the single-instance guard, so another process may start.
    bool close(QString& failure, int promptAnswer = -1);

    std::shared_ptr<AnsweredFileDialogs> dialogs = std::make_shared<AnsweredFileDialogs>();

    AppWindow* window() const;
    EditApp* app() const;
    HomeWidget* home() const;
    RootModels& models() const;
    TimelineWidget* timeline() const;
    PreviewWidget* preview() const;
    ToolbarWidget* toolbar() const;
    // The resource browser while the left pane shows it.
    ResourceWidget* resources() const;
    // The left pane's view of type T, null while it shows another.
    template <typename T>
    T* leftPane() const {
        return qobject_cast<T*>(leftPaneWidget());
    }
    QWidget* leftPaneWidget() const;
    // The top dialog over the window, null when none is open.
    QDialog* topDialog() const;

private:
    std::unique_ptr<PlatformApp> _platform;
};

// --- gestures -------------------------------------------------------------------------------
// Each event carries the time a person's hand would give it: the events of one gesture a few
// milliseconds apart however long the editor takes over each, gestures as far apart as the wall
// clock says.
void press(QWidget* target, QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void moveTo(QWidget* target, QPoint pos, bool held = true);
void release(QWidget* target, QPoint pos);
void click(QWidget* target, QPoint pos = QPoint(-1, -1));
void doubleClick(QWidget* target, QPoint pos);
// Press, moves in steps to `to`, release.
void drag(QWidget* target, QPoint from, QPoint to);
// A drag from `source` (pressed at `from`) dropped on `target` at `to`: the drag the source
// starts is carried by the test instead of QDrag's loop and reaches the target through the
// same drag-enter, drag-move and drop events a person's drop sends. False when no drag started
// or the target refused the drop.
bool dragAndDrop(QWidget* source, QPoint from, QWidget* target, QPoint to);
// A key as a person presses it: Ctrl (when asked) goes down first and up last, as its own key.
void key(QWidget* target, int key, bool ctrl = false);
void typeText(QWidget* target, const QString& text);

// Whether `colour` is near `expected` (each channel within `tolerance`).
bool near(const QColor& colour, const QColor& expected, int tolerance = 48);
QString describe(const QColor& colour);

} // namespace tressel::test
