/*
 * Gives the resource browser's tests their common ground: sample media made once in a temporary
 * folder, file dialogs that answer from queues, and input events sent straight to widgets. SetUp()
 * builds the models, and a test then places its view in a window that owns it. Message boxes are
 * found on the dialog stack and closed by pressing their buttons while the event loop turns.
 * TearDown() works in the opposite direction: dialogs, window, background work, and last the undo
 * history and language, which would otherwise leak into the next test.
 */
#include "resource_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "quelm/gs_device.h"
#include "quelm/media_core.h"
#include "quelm/shader_assets.h"
#include "support/ffmpeg_run.h"
#include "support/root_models_support.h"
#include "tressel/controller/works_controller.h"
#include "tressel/generated/app_locale.h"
#include "tressel/generated/localization_scope.h"
#include "tressel/undo/change_stack.h"

namespace tressel::test {

namespace {

// Registered during static initialisation, since GoogleTest must know its environments before the
// tests run. GoogleTest takes ownership of the object; the variable exists just to make the call
// happen.
[[maybe_unused]] auto* const browserEnvironment =
    ::testing::AddGlobalTestEnvironment(new ViewTestEnvironment(BROWSER_ENGINE, BROWSER_PLUGIN));

BrowserMedia makeMedia() {
    // Static because the returned paths are used long after this function ends. The folder is
    // deleted with this object when the process exits.
    static QTemporaryDir dir(startTempFolder() + QStringLiteral("/tressel-browser-XXXXXX"));
    BrowserMedia m;
    m.video = dir.filePath("clip.mp4");
    m.wav = dir.filePath("tone.wav");
    m.png = dir.filePath("green.png");
    m.truncatedVideo = dir.filePath("cut.mp4");
    m.garbagePng = dir.filePath("noise.png");
    m.text = dir.filePath("notes.txt");
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=1", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
            m.video});
    runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-ac", "2", m.wav});
    QImage green(64, 36, QImage::Format_RGBA8888);
    green.fill(QColor(20, 200, 40));
    green.save(m.png, "PNG");
    QFile whole(m.video);
    // The first 600 bytes under a video's name: the extension promises a clip, but the content is
    // cut off.
    if (whole.open(QIODevice::ReadOnly)) writeFile(m.truncatedVideo, whole.read(600));
    // The eight signature bytes of a PNG followed by filler, so a check of the signature alone
    // would accept the file while decoding fails.
    writeFile(m.garbagePng, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(300, 'x'));
    writeFile(m.text, "not a material");
    return m;
}

// A Lottie animation of one red square moving across `size`, 30 frames a second.
QByteArray lottie(int size, int frames) {
    // %1 is the width, height and end point, %2 the last frame; arg() replaces every place of the
    // lowest marker, so the size must be given first. lottie(64, 60) lasts 60 / 30 = 2 seconds. A
    // further "%" and digit in the text would be taken for a marker.
    return QStringLiteral(
               R"({"v":"5.5.2","fr":30,"ip":0,"op":%2,"w":%1,"h":%1,"nm":"t","ddd":0,"assets":[],)"
               R"("layers":[{"ddd":0,"ind":1,"ty":1,"nm":"s","sr":1,"ks":{"o":{"a":0,"k":100},)"
               R"("r":{"a":0,"k":0},"p":{"a":1,"k":[{"t":0,"s":[0,0,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},)"
               R"({"t":%2,"s":[%1,%1,0]}]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},)"
               R"("ao":0,"sw":16,"sh":16,"sc":"#ff0000","ip":0,"op":%2,"st":0,"bm":0}]})")
        .arg(size)
        .arg(frames)
        .toUtf8();
}

} // namespace

void writeStickerLibrary(const QString& folder) {
    // A failed ASSERT leaves just this function, so the caller's test goes on unless it checks for
    // it.
    ASSERT_TRUE(writeFile(folder + "/json/wave.json", lottie(64, 60)));
    ASSERT_TRUE(writeFile(folder + "/json/spin.json", lottie(48, 30)));
    // ffmpeg does not create the folder of its output file.
    QDir().mkpath(folder + "/gifs");
    // Each colour lasts 0.3 s at 10 frames a second, so the GIF has three red frames, then three
    // blue ones, and repeats without end.
    runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x32:r=10:d=0.3", "-f", "lavfi", "-i",
            "color=c=blue:s=32x32:r=10:d=0.3", "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]",
            "-loop", "0", folder + "/gifs/blink.gif"});
}

const BrowserMedia& browserMedia() {
    // Built at the first call, so ffmpeg runs once for the process and not at all if no test asks
    // for media.
    static const BrowserMedia media = makeMedia();
    return media;
}

QCoro::Task<std::optional<QString>> AnsweringDialogs::saveFile(QWidget*, QString, QString, QString, QString) {
    std::optional<QString> answer;
    // An empty queue leaves the answer unset, which stands for a cancelled dialog.
    if (!saveAnswers.empty()) {
        answer = saveAnswers.front();
        saveAnswers.pop_front();
    }
    co_return answer;
}

QCoro::Task<std::optional<QString>> AnsweringDialogs::chooseFolder(QWidget*, QString) { co_return std::nullopt; }

QCoro::Task<QStringList> AnsweringDialogs::openFiles(QWidget*, QStringList filters) {
    // Noted even when no answer is queued, so a test can tell a cancelled dialog from one that was
    // not opened.
    openFilters << filters;
    QStringList answer;
    if (!openAnswers.empty()) {
        answer = openAnswers.front();
        openAnswers.pop_front();
    }
    co_return answer;
}

void ResourceTest::SetUp() { makeRootModels(models, home); }

void ResourceTest::TearDown() {
    if (window) {
        (void)QTest::qWaitFor([&] {
            // Repeated on each poll because a running project open may put up another dialog once
            // one is closed.
            dialogStack().closeAll();
            return !WorksController::isRunning();
        }, 5000);
        settle();
        // Deletes the view while the models and the fixture its callbacks use are still alive.
        window.reset();
    }
    settle();
    (void)QTest::qWaitFor([&] { return !models.resource->isScanning(); }, 5000);
    // Blocks without turning the event loop, so the scan, which may need it, is waited for first.
    QThreadPool::globalInstance()->waitForDone();
    // The stack is shared by the whole process; old changes would keep this test's models alive
    // and offer undo steps to the next.
    ChangeStack::instance().clearHistory();
    ChangeStack::instance().enable();
    if (LanguageProvider::isEnglish()) useLanguage(QStringLiteral("zh"));
}

ResourceServices ResourceTest::services() {
    ResourceServices s;
    s.fileDialogs = dialogs;
    // Captures the fixture, so the view must not outlive it. The request is counted even if no
    // answer is queued.
    s.openProjectFile = [this](QWidget*) -> QCoro::Task<std::optional<QString>> {
        ++projectAsked;
        std::optional<QString> answer;
        if (!projectAnswers.empty()) {
            answer = projectAnswers.front();
            projectAnswers.pop_front();
        }
        co_return answer;
    };
    s.showFileInExplorer = [this](const QString& path) { shownInExplorer << path; };
    return s;
}

void ResourceTest::placeInWindow(QWidget* view, QSize size) {
    // Replaces and deletes a window placed earlier, together with its view.
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view->setParent(window.get());
    layout->addWidget(view);
    window->resize(size);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Active before anything pops up: a window that becomes active closes the open pop-ups.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
}

ResourceWidget* ResourceTest::showBrowser(QSize size) {
    return show(new ResourceWidget(models, services()), size);
}

void ResourceTest::useLanguage(const QString& code) {
    // Stored before loadLocale(), which is given no language and has to find it in the settings.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tressel"), QStringLiteral("Tressel"))
        .setValue(LanguageProvider::settingsKey(), code);
    models.language->loadLocale();
    ASSERT_TRUE(LocalizationScope::install(AppLocale(code)));
}

MessageDialogView* ResourceTest::waitForMessage(int timeoutMs) {
    MessageDialogView* found = nullptr;
    if (!window) return nullptr;
    const bool shown = QTest::qWaitFor(
        [&] { return (found = qobject_cast<MessageDialogView*>(dialogStack().top())) != nullptr; }, timeoutMs);
    return shown ? found : nullptr;
}

void ResourceTest::press(MessageDialogView* box, int index) {
    ASSERT_TRUE(box);
    ASSERT_LT(index, box->buttons().size());
    // The click may delete the box, so the wait accepts either a deleted or a hidden one.
    QPointer<MessageDialogView> alive(box);
    box->buttons().at(index)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isVisible(); }, 5000));
    settle();
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers) {
    // buttons() tells what is held after the event: a released button is no longer in it, while a
    // drag's move has it in buttons() and NoButton as its own button.
    const bool released = type == QEvent::MouseButtonRelease || (type == QEvent::MouseMove && button == Qt::NoButton);
    const Qt::MouseButtons buttons = released ? Qt::MouseButtons(Qt::NoButton) : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

void click(QWidget* target, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    sendMouse(target, QEvent::MouseButtonPress, pos, button, modifiers);
    sendMouse(target, QEvent::MouseButtonRelease, pos, button, modifiers);
}

// No button is held, so Qt passes the move only to a widget with mouse tracking switched on.
void hover(QWidget* target, QPoint pos) { sendMouse(target, QEvent::MouseMove, pos, Qt::NoButton); }

void wheel(QWidget* target, QPoint pos, int angleDeltaY, Qt::KeyboardModifiers modifiers) {
    // Only the angle is set, as with a plain mouse wheel: 120 is one notch, and positive turns
    // away from the user.
    QWheelEvent event(QPointF(pos), QPointF(target->mapToGlobal(pos)), QPoint(), QPoint(0, angleDeltaY),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void dragFrom(QWidget* target, QPoint from, Qt::KeyboardModifiers modifiers) {
    sendMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
    // Moves past the distance at which Qt recommends starting a drag. No release follows, so the
    // press stays open for the caller.
    sendMouse(target, QEvent::MouseMove, from + QPoint(QApplication::startDragDistance() + 8, 4), Qt::LeftButton,
              modifiers);
}

// Renders the whole widget for one pixel; to test many, grab once and keep the image.
QColor pixelAt(QWidget* widget, QPoint pos) { return widget->grab().toImage().pixelColor(pos); }

} // namespace tressel::test
