/*
 * Runs the whole editor inside the test process and operates it through Qt events, as a person
 * would. A test sets up a home and media, starts the editor, and passes a list of steps to
 * runJourney, which acts and then polls the event loop until the expected state shows. File
 * dialogs are answered from queues that a step fills before its click. Mouse gestures share one
 * clock, so their timestamps do not depend on the machine's speed. A journey can continue in a
 * child process, which finds its stage and the shared root folder in environment variables.
 */
#include "journey_support.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/dorv_host/host_services.h"
#include "support/program_run.h"
#include "support/ffmpeg_run.h"
#include "support/run_task.h"
#include "tressel/controller/works_controller.h"
#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/render/render_manager.h"
#include "tressel/ui/app/app_window.h"
#include "tressel/ui/app/edit_app.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/app/single_instance_manager.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/home/home_widget.h"
#include "tressel/ui/widget/parts/resource_drag.h"
#include "tressel/ui/widget/preview/preview_widget.h"
#include "tressel/ui/widget/resource/resource_widget.h"
#include "tressel/ui/widget/track/timeline_widget.h"
#include "tressel/ui/widget/track/video_thumbnail_reader.h"

namespace tressel::test {

namespace {

// Unset in the process that begins a journey; a child process gets its stage number here.
const char* const kStageVariable = "TRESSEL_JOURNEY_STAGE";
const char* const kRootVariable = "TRESSEL_JOURNEY_ROOT";

// Keeps a file that already has content, so changed arguments take effect only once the old file
// is gone. The path goes last because ffmpeg takes it there as the output.
bool makeOnce(const QString& path, const QStringList& args) {
    if (QFileInfo(path).size() > 0) return true;
    return runFfmpeg(args + QStringList{path});
}

// The times the pointer events carry: when the person acted. The events of one gesture follow
// each other as a hand makes them, a few milliseconds apart, however long the editor takes
// over each (a press that opens a panel on a loaded machine can take longer than a slow
// click); a gesture starts no earlier than the wall clock says, so separate steps stay as far
// apart as they really are.
class UserClock {
public:
    // One clock for every target, so timestamps keep rising when a gesture moves from one widget
    // to another.
    static UserClock& instance() {
        static UserClock clock;
        return clock;
    }
    quint64 next() {
        const quint64 wall = quint64(_wall.elapsed()) + 1000;
        // The first event of a gesture takes the wall time, the following ones 16 ms each. With
        // the wall at 5000 a click gets 5000 and 5016, even if the press took 900 ms to handle. A
        // next gesture at wall 5010 gets 5017, as time must never go back.
        _last = _depth > 0 && _started ? _last + kHandStepMs : std::max(wall, _last + 1);
        // Outside a gesture this stays false, so a lone event is timed by the wall clock.
        _started = _depth > 0;
        return _last;
    }
    // Counted, not a flag, because gestures nest: doubleClick opens one and the click within it
    // opens another.
    void begin() { ++_depth; }
    void end() {
        // Only the outermost end closes the gesture; an inner one must not send the rest back to
        // wall time.
        if (--_depth == 0) _started = false;
    }

private:
    UserClock() { _wall.start(); }
    static constexpr quint64 kHandStepMs = 16;
    QElapsedTimer _wall;
    // The last timestamp handed out; each new one is greater.
    quint64 _last = 0;
    int _depth = 0;
    bool _started = false;
};

// The events sent within its life make one gesture.
struct Gesture {
    Gesture() { UserClock::instance().begin(); }
    ~Gesture() { UserClock::instance().end(); }
    // A copy would call end() a second time without a begin() and upset the depth count.
    Gesture(const Gesture&) = delete;
    Gesture& operator=(const Gesture&) = delete;
};

// A target that is not there takes nothing: the step's check then says what is shown instead.
void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (!target) return;
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, held, modifiers);
    // An event built by hand carries no time of its own, so it is set here from the shared clock.
    event.setTimestamp(UserClock::instance().next());
    // Delivered synchronously: the target has handled the event when this returns.
    QApplication::sendEvent(target, &event);
}

// The open dialog of a project file, answered from the queue.
QCoro::Task<std::optional<QString>> answerProjectFile(std::weak_ptr<AnsweredFileDialogs> weak) {
    const auto dialogs = weak.lock();
    // A missing owner or an empty queue counts as the person cancelling the dialog.
    if (!dialogs || dialogs->projectAnswers.empty()) co_return std::nullopt;
    const auto answer = dialogs->projectAnswers.front();
    dialogs->projectAnswers.pop_front();
    co_return answer;
}

} // namespace

// Fills the folder with the media that the journeys import, good and damaged. Files from an
// earlier call are reused; nothing is returned if one cannot be made.
std::optional<JourneyMedia> JourneyMedia::make(const QString& folder) {
    QDir().mkpath(folder);
    JourneyMedia m;
    m.clip = folder + "/clip.mp4";
    m.blue = folder + "/blue.mp4";
    m.silent = folder + "/silent.mp4";
    m.portrait = folder + "/portrait.mp4";
    m.picture = folder + "/still.png";
    m.gif = folder + "/wave.gif";
    m.music = folder + "/music.mp3";
    m.wav = folder + "/tone.wav";
    m.truncated = folder + "/broken.mp4";
    m.empty = folder + "/empty.mp4";
    m.text = folder + "/notes.mp4";
    // The chain stops at the first failure. The clip is 3 s of red joined to 3 s of blue under a 6
    // s tone, so a frame's colour tells its time; at 30 frames a second, "-g 15" gives it a key
    // frame at least every half second. The portrait file is encoded 640x360 and carries its
    // rotation as metadata.
    const bool made =
        makeOnce(m.clip, {"-f", "lavfi", "-i", "color=c=red:s=1280x720:r=30:d=3", "-f", "lavfi", "-i",
                          "color=c=blue:s=1280x720:r=30:d=3", "-f", "lavfi", "-i", "sine=frequency=440:duration=6",
                          "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0[v]", "-map", "[v]", "-map", "2:a",
                          "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "15", "-c:a", "aac", "-shortest"}) &&
        makeOnce(m.blue, {"-f", "lavfi", "-i", "color=c=blue:s=1280x720:r=30:d=2", "-f", "lavfi", "-i",
                          "sine=frequency=550:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                          "-shortest"}) &&
        makeOnce(m.silent, {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=2", "-c:v", "libx264",
                            "-pix_fmt", "yuv420p"}) &&
        makeOnce(m.portrait, {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=2", "-c:v", "libx264",
                              "-pix_fmt", "yuv420p", "-metadata:s:v:0", "rotate=90"}) &&
        makeOnce(m.picture, {"-f", "lavfi", "-i", "color=c=lime:s=320x240", "-frames:v", "1"}) &&
        makeOnce(m.gif, {"-f", "lavfi", "-i", "testsrc2=size=80x60:rate=10:duration=1"}) &&
        makeOnce(m.music, {"-f", "lavfi", "-i", "sine=frequency=660:duration=4", "-c:a", "libmp3lame"}) &&
        makeOnce(m.wav, {"-f", "lavfi", "-i", "sine=frequency=330:duration=2", "-ar", "44100", "-ac", "2"});
    if (!made) return std::nullopt;
    // The first third of the finished clip, so the clip has to exist by now. By default ffmpeg
    // writes an MP4's index at the end, which this cut loses.
    if (!QFileInfo::exists(m.truncated)) {
        const QByteArray whole = readFile(m.clip);
        if (!writeFile(m.truncated, whole.left(whole.size() / 3))) return std::nullopt;
    }
    // Tested by existence and not by size as in makeOnce, because 0 bytes is the right size here.
    if (!QFileInfo::exists(m.empty) && !writeFile(m.empty, {})) return std::nullopt;
    // Plain text under a video's extension, for an import where name and content disagree.
    if (!QFileInfo::exists(m.text) && !writeFile(m.text, "shopping list: bread, milk\n")) return std::nullopt;
    return m;
}

// --- answered dialogs -----------------------------------------------------------------------

QCoro::Task<std::optional<QString>> AnsweredFileDialogs::saveFile(QWidget*, QString, QString, QString, QString) {
    // Counted before the queue is looked at, so a request that ends as cancelled is counted too.
    ++saveAsked;
    if (saveAnswers.empty()) co_return std::nullopt;
    const auto answer = saveAnswers.front();
    saveAnswers.pop_front();
    co_return answer;
}

// Takes the oldest queued folder; with none queued the choice counts as cancelled.
QCoro::Task<std::optional<QString>> AnsweredFileDialogs::chooseFolder(QWidget*, QString) {
    if (folderAnswers.empty()) co_return std::nullopt;
    const auto answer = folderAnswers.front();
    folderAnswers.pop_front();
    co_return answer;
}

QCoro::Task<QStringList> AnsweredFileDialogs::openFiles(QWidget*, QStringList) {
    ++openAsked;
    // An empty list stands for a cancelled dialog here, since the result is not optional.
    if (openAnswers.empty()) co_return QStringList();
    const QStringList answer = openAnswers.front();
    openAnswers.pop_front();
    co_return answer;
}

// --- steps ----------------------------------------------------------------------------------

bool runJourney(const QString& name, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        // A step may have no action and only wait for a state.
        if (step.act) step.act();
        QString seen;
        // Turns the event loop between tries, so timers, painting and queued work go on while the
        // check waits. The text of the last try is kept for the failure message.
        const bool held = QTest::qWaitFor(
            [&] {
                // A step without a check holds at once.
                seen = step.sees ? step.sees() : QString();
                return seen.isEmpty();
            },
            step.timeoutMs);
        if (!held) {
            ADD_FAILURE() << name.toStdString() << ", step " << i + 1 << ": " << step.does.toStdString()
                          << "\n  expected: " << step.expected.toStdString() << "\n  seen: " << seen.toStdString();
            // Later steps build on this one's result, so the journey ends here instead of
            // reporting failures that only follow from it.
            return false;
        }
    }
    return true;
}

// An unset or non-numeric variable reads as 0, the first stage.
int journeyStage() { return qEnvironmentVariableIntValue(kStageVariable); }

JourneyHome::JourneyHome() {
    // Only the first stage creates the temporary home and owns it. Later stages work in the same
    // folder, so they see the files the earlier process left.
    if (journeyStage() == 0) {
        _home = std::make_unique<TempHome>();
        _root = _home->path();
        qputenv(kRootVariable, _root.toLocal8Bit());
        const QString run = _root + "/run";
        QDir().mkpath(run);
        // The XDG specification requires the runtime folder to be accessible to its owner alone.
        QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Has to be set before the editor starts. Child stages inherit it, which is why the other
        // branch does not set it.
        qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
    } else {
        _root = qEnvironmentVariable(kRootVariable);
    }
}

// Starts this same test program again, filtered to the test now running, with the stage number in
// its environment. The test body then branches on journeyStage(). It must be created inside a
// running test, as the filter is made from the current test's names.
StageProcess::StageProcess(const JourneyHome& home, int stage) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kStageVariable, QString::number(stage));
    env.insert(kRootVariable, home.root());
    _process.setProcessEnvironment(env);
    // Error output is merged in, so that one text holds everything the stage printed.
    _process.setProcessChannelMode(QProcess::MergedChannels);
    _process.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
}

// A stage still running when the test leaves early is killed and waited for, so it does not
// outlive the test.
StageProcess::~StageProcess() {
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(10000);
    }
}

// Reading empties the process's buffer, so the text is collected here and each call returns
// everything so far.
QString StageProcess::output() {
    _output += QString::fromUtf8(_process.readAll());
    return _output;
}

bool StageProcess::finished(int timeoutMs) {
    // The event loop keeps turning, so this process's own timers and the output reader run.
    const bool ended = QTest::qWaitFor([&] { return _process.state() == QProcess::NotRunning; }, timeoutMs);
    // The remaining output is fetched first, because the fault check below reads it.
    output();
    // On a timeout the stage keeps running, and the caller may wait again or kill it.
    if (!ended) return false;
    // A sanitizer report fails the stage as a crash does, whatever its exit code.
    const QString fault = endFault(_process, _output);
    // The first line of the fault goes on top, so that a test printing the output shows the reason
    // first.
    if (!fault.isEmpty()) _output = QStringLiteral("(stage: ") + fault.section('\n', 0, 0) + QStringLiteral(")\n") + _output;
    return fault.isEmpty();
}

// Ends the stage abruptly, without its normal shutdown, and keeps what it had printed until then.
void StageProcess::kill() {
    _process.kill();
    _process.waitForFinished(10000);
    output();
}

// --- the editor -----------------------------------------------------------------------------

JourneyEditor::JourneyEditor() = default;

JourneyEditor::~JourneyEditor() {
    // The drag runner is global, so it is reset here and none set during the test stays behind.
    setResourceDragRunner({});
}

// Builds the application with the outside world replaced by answers from the test and returns once
// the main window has its layout. On failure it returns false and puts the reason in failure.
bool JourneyEditor::start(QString& failure, const QStringList& args) {
    EditAppServices services;
    services.fileDialogs = dialogs;
    // No version service is configured in a fresh home; nothing would be sent anyway.
    services.startVersionCheck = [] {};
    // The callbacks below hold the queues weakly, so they do not themselves keep them alive.
    std::weak_ptr<AnsweredFileDialogs> weak = dialogs;
    services.makeHome = [weak](RootModels& models, QWidget* parent) -> QWidget* {
        // Begins with the platform's services and replaces those that would open a system dialog
        // or a file manager, which no test could answer.
        HomeServices home = HomeServices::platform();
        const auto answered = weak.lock();
        home.menubar.fileDialogs = answered;
        home.resource.fileDialogs = answered;
        auto openProject = [weak](QWidget*) { return answerProjectFile(weak); };
        home.menubar.openProjectFile = openProject;
        home.resource.openProjectFile = openProject;
        home.menubar.showFileInExplorer = [](const QString&) {};
        home.resource.showFileInExplorer = [](const QString&) {};
        return new HomeWidget(models, parent, home);
    };
    // Kept in a member because the window and the models are reached through it for as long as the
    // editor is used.
    _platform = std::make_unique<PlatformApp>(args, nullptr, services);
    try {
        runTask(_platform->run());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        return false;
    }
    // The last recorded step tells whether start-up ran to its end. With no steps the index is -1,
    // for which value() gives an empty string, so that case fails here too.
    if (_platform->steps().value(_platform->steps().size() - 1) != "root view") {
        failure = "start-up stopped after " + _platform->steps().join(", ");
        return false;
    }
    // The widgets may appear only after further turns of the event loop.
    if (!QTest::qWaitFor([this] { return home() && timeline() && preview(); }, 10000)) {
        failure = "no main window layout";
        return false;
    }
    return true;
}

// Shuts down in order: running project work, the window, the render thread, thumbnail reads, then
// the shared singletons. Each wait has its own limit and failure text. promptAnswer is the index
// of the button to press in a prompt; a negative value leaves prompts unanswered.
bool JourneyEditor::close(QString& failure, int promptAnswer) {
    AppWindow* shown = window();
    // Without a window there is nothing to close, which counts as success.
    if (!shown) return true;
    // A project still opening or saving ends first, as a person waits for its progress to go.
    if (!QTest::qWaitFor([] { return !WorksController::isRunning(); }, 30000)) {
        failure = "a project operation did not end";
        return false;
    }
    shown->close();
    const bool closed = QTest::qWaitFor(
        [&] {
            // Looked for on every try, as the prompt may come up some time after close(). A
            // further prompt gets the same answer.
            if (auto* prompt = qobject_cast<MessageDialogView*>(topDialog()); prompt && promptAnswer >= 0) {
                // An index beyond the buttons presses nothing, and the wait then runs out.
                if (promptAnswer < prompt->buttons().size()) click(prompt->buttons()[promptAnswer]);
            }
            return !shown->isVisible();
        },
        30000);
    if (!closed) {
        failure = "the window stayed open";
        return false;
    }
    // A hidden window does not mean the preview thread has ended, so that is waited for
    // separately.
    if (!QTest::qWaitFor([] { return RenderManager::instance().previewThread() == nullptr; }, 20000)) {
        failure = "the preview render thread did not stop";
        return false;
    }
    // Thumbnails asked for by the last views still come in: their readers are let finish, so
    // that no task is left waiting at the program's end (the leak check counts those).
    if (!QTest::qWaitFor([] { return _VideoThumbnailReaderSingleton::instance().isIdle(); }, 30000)) {
        failure = "thumbnail reads did not end";
        return false;
    }
    // Several rounds, because handling one event can post another.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    SingleInstanceManager::shutdown();
    // The manager's state is static and would otherwise still point to this editor's host.
    SingleInstanceManager::setHost(nullptr);
    if (auto* host = dynamic_cast<dorv::HostServices*>(&EmbededPlatform::instance().host())) host->flushLog();
    return true;
}

// Null before start(). The lookups below pass that null on, so a check can poll them while the
// window is still being built.
AppWindow* JourneyEditor::window() const { return _platform ? _platform->window() : nullptr; }
EditApp* JourneyEditor::app() const { return window() ? window()->findChild<EditApp*>() : nullptr; }
HomeWidget* JourneyEditor::home() const { return window() ? window()->findChild<HomeWidget*>() : nullptr; }
// Dereferences at once, unlike its neighbours, so it may be called only after a successful
// start().
RootModels& JourneyEditor::models() const { return *_platform->models(); }
TimelineWidget* JourneyEditor::timeline() const { return home() ? home()->findChild<TimelineWidget*>() : nullptr; }
PreviewWidget* JourneyEditor::preview() const { return home() ? home()->preview() : nullptr; }
ToolbarWidget* JourneyEditor::toolbar() const { return home() ? home()->toolbar() : nullptr; }
QWidget* JourneyEditor::leftPaneWidget() const { return home() ? home()->leftPane() : nullptr; }
ResourceWidget* JourneyEditor::resources() const { return leftPane<ResourceWidget>(); }
// Null when no dialog is open, which steps use to check that one has closed.
QDialog* JourneyEditor::topDialog() const { return window() ? DialogStack::of(window()).top() : nullptr; }

// --- gestures -------------------------------------------------------------------------------

void press(QWidget* target, QPoint pos, Qt::KeyboardModifiers modifiers) {
    // By Qt's convention the button counts as held in its own press event and no longer in its
    // release.
    sendMouse(target, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, modifiers);
}

void moveTo(QWidget* target, QPoint pos, bool held) {
    // A move names no changed button; the held one is what makes it a drag.
    sendMouse(target, QEvent::MouseMove, pos, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton);
}

void release(QWidget* target, QPoint pos) {
    sendMouse(target, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

void click(QWidget* target, QPoint pos) {
    if (!target) return;
    const Gesture gesture;
    // The position (-1, -1) stands for the centre of the target.
    if (pos == QPoint(-1, -1)) pos = target->rect().center();
    press(target, pos);
    release(target, pos);
}

void doubleClick(QWidget* target, QPoint pos) {
    // Spans all four events, so they come 16 ms apart and the second press follows the first by 32
    // ms however slow the editor is.
    const Gesture gesture;
    click(target, pos);
    // Qt sends the double-click event in place of the second press, so no plain press goes before
    // it.
    sendMouse(target, QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton);
    release(target, pos);
}

void drag(QWidget* target, QPoint from, QPoint to) {
    const Gesture gesture;
    press(target, from);
    constexpr int kSteps = 8;
    // Eight equal moves, the last exactly at the end: a drag of 80 px goes in moves of 10 px.
    for (int i = 1; i <= kSteps; ++i) moveTo(target, from + (to - from) * i / kSteps);
    release(target, to);
}

// Performs a drag between widgets without the system's drag loop. Moving the source starts its
// drag, which reaches the runner set here; the runner sends the drag events to the target itself.
// True means that a drag began and its drop was accepted.
bool dragAndDrop(QWidget* source, QPoint from, QWidget* target, QPoint to) {
    bool started = false;
    bool accepted = false;
    const ResourceDragRunner previous = setResourceDragRunner([&](QDrag& dragged) {
        started = true;
        QMimeData* data = dragged.mimeData();
        QDragEnterEvent enter(to, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // As in a real drag, a target that refuses the entry gets neither move nor drop.
        if (!enter.isAccepted()) return Qt::IgnoreAction;
        QDragMoveEvent move(to, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(to, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        accepted = drop.isAccepted();
        return accepted ? Qt::CopyAction : Qt::IgnoreAction;
    });
    const Gesture gesture;
    press(source, from);
    // Goes past the distance at which Qt regards a move as a drag: with a limit of 10 px it moves
    // 18 px right and 4 px down.
    const QPoint away = from + QPoint(QApplication::startDragDistance() + 8, 4);
    moveTo(source, away);
    // Ends the press on the source, whether or not a drag began.
    release(source, away);
    // The runner refers to local variables, so it must be replaced before this function returns.
    setResourceDragRunner(previous);
    return started && accepted;
}

void key(QWidget* target, int key, bool ctrl) {
    if (!target) return;
    // The Ctrl key itself is pressed and released around the key, so the target sees the same
    // sequence as from a keyboard.
    if (ctrl) QTest::keyPress(target, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);
    if (ctrl) QTest::keyRelease(target, Qt::Key_Control);
}

void typeText(QWidget* target, const QString& text) { QTest::keyClicks(target, text); }

// Compares each channel by itself, limits included, and ignores alpha. Around (255, 0, 0) with a
// tolerance of 80, (180, 70, 0) is near and (170, 0, 0) is not.
bool near(const QColor& colour, const QColor& expected, int tolerance) {
    return std::abs(colour.red() - expected.red()) <= tolerance &&
           std::abs(colour.green() - expected.green()) <= tolerance &&
           std::abs(colour.blue() - expected.blue()) <= tolerance;
}

QString describe(const QColor& colour) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

} // namespace tressel::test
