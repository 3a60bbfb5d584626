/*
 * Drives one export as a coroutine that takes the render engine from the preview, gives it to an
 * export thread and hands it back. exportVideo() claims the program-wide runningExport pointer,
 * turns the project into text and then polls a done flag that the progress dialog sets through
 * finish(). An error in the main sequence is stored and dealt with later, so stopping the export,
 * restarting the preview and closing the dialog follow in the same order after success and after
 * failure. The dialog takes its figures straight from RenderManager, not from the controller.
 */
#include "tressel/controller/output_controller.h"

#include <QFileInfo>
#include <QWidget>
#include <exception>

#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/embeded_plugin/logger.h"
#include "tressel/generated/l10n.h"
#include "tressel/render/export_leftovers.h"
#include "tressel/render/render_manager.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/export_progress_dialog.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/works/works_writer.h"
#include "tressel/runtime/uncaught_error.h"

namespace tressel {

// Every await goes through a named local task: GCC 12 mishandles temporaries that live across
// a co_await in the same full expression.

namespace {

// The controller whose export runs; the guard of the whole program.
OutputController* runningExport = nullptr;

// Built outside the coroutines: GCC 12 miscompiles brace-initialised button lists there.
MessageDialog<int> errorNotice(const S& s) { return MessageDialog<int>{QSizeF(280, 140), s.hint(), s.error(), {{s.confirm(), 0}}}; }

ExportProgressSample sampleOf(const OutputProgress& progress) {
    ExportProgressSample sample;
    sample.valid = progress.valid;
    sample.current = progress.current;
    sample.total = progress.total;
    // A report without a usable rate counts as 30 frames per second, so the sample never carries a
    // zero or negative rate.
    sample.frameRate = progress.frameRate > 0 ? progress.frameRate : 30;
    sample.failed = progress.failed;
    return sample;
}

} // namespace

std::shared_ptr<OutputController> OutputController::create(OutputContext context) {
    return std::make_shared<OutputController>(Token{}, std::move(context));
}

// Fills in only the callbacks that the caller left empty. The parameter hides the member of the
// same name and has already been moved from, hence this->context throughout the body.
OutputController::OutputController(Token, OutputContext context) : context(std::move(context)) {
    if (!this->context.showFileInExplorer) {
        this->context.showFileInExplorer = [](const QString& path) {
            detach([path] { return EmbededPlatform::instance().showFileInExplorer(path); }, "show in explorer");
        };
    }
    if (!this->context.minimizeWindow) {
        // A guarded pointer, since the callback may be called after the view is gone; it then does
        // nothing.
        QPointer<QWidget> view(this->context.view);
        this->context.minimizeWindow = [view] {
            if (!view) return;
            if (QWidget* window = DialogStack::mainWindowOf(view)) window->showMinimized();
        };
    }
}

OutputController::~OutputController() {
    if (runningExport == this) runningExport = nullptr;
}

bool OutputController::isExportRunning() { return runningExport != nullptr; }

QCoro::Task<> OutputController::exportVideo(OutputOption option) {
    auto self = shared_from_this();
    if (runningExport) co_return;
    // No await lies between the test above and this line, so two requests on the user-interface
    // thread cannot both claim the export.
    runningExport = this;
    // Cleared on every way out of the export, so a failed step never blocks the next export.
    struct Guard {
        OutputController* owner;
        ~Guard() {
            if (runningExport == owner) runningExport = nullptr;
        }
    } guard{this};

    _done = false;
    _failed = false;
    RenderManager& manager = RenderManager::instance();
    std::exception_ptr failure;
    try {
        WorksWriter writer(context.project, context.resource);
        const QString text = writer.writeToString();
        // What killed exports left in this folder goes first; a running export's file stays.
        removeExportLeftovers(QFileInfo(option.path).absolutePath());

        auto stopping = manager.stopPreview();
        co_await stopping;

        // The bitrate comes in kilobits and goes on in bits: 8000 becomes 8000000. It is widened
        // before the multiplication, which would overflow a 32-bit int from 2147484 upwards. A
        // preset's 0 stays 0.
        auto starting = manager.startOutput(option.path, option.width, option.height, option.frameRate,
                                            std::int64_t(option.bitrate) * 1000, option.keyFrameInterval,
                                            option.speed, text);
        co_await starting;
        // Turns a thread that ended early into an exception, so the user gets the error notice
        // below and no progress dialog opens.
        if (!manager.outputThread() || !manager.outputThread()->hasThreadPort())
            throw std::runtime_error("the export thread ended before it started");

        if (context.view) {
            // The dialog's callbacks hold the controller weakly, so a dialog that outlives the
            // export does not keep it alive.
            std::weak_ptr<OutputController> weak = weak_from_this();
            auto* dialog = new ExportProgressDialog(
                option.duration, option.frameRate, option.speed,
                [weak] {
                    if (auto controller = weak.lock()) controller->finish();
                },
                [weak] {
                    if (auto controller = weak.lock(); controller && controller->context.minimizeWindow)
                        controller->context.minimizeWindow();
                },
                [] { return sampleOf(RenderManager::instance().latestProgress()); }, context.view);
            _dialog = dialog;
            detach([dialog] { return openDialog(dialog, kHalfBlackBarrier); }, "export progress dialog");
        }

        // Only finish() sets the flag, so an export that reaches its last frame does not end this
        // loop. Without a view there is no dialog to call it, and the caller has to.
        while (!_done) {
            auto waiting = delay(kWaitStep);
            co_await waiting;
        }
        _failed = manager.latestProgress().failed;

        auto ending = manager.stopOutput();
        co_await ending;
        // The last report arrives with the thread's end.
        _failed = _failed || manager.latestProgress().failed;
    } catch (...) {
        // C++ allows no co_await inside a handler, so the error is kept here and the clean-up that
        // has to wait comes after the block.
        failure = std::current_exception();
    }

    if (failure) {
        _failed = true;
        Logger::loge(QStringLiteral("export error: ") + errorText(failure, QStringLiteral("error")));
        // A thread that is still running would keep the engine from the preview.
        try {
            auto ending = manager.stopOutput();
            co_await ending;
        } catch (const std::exception& e) {
            Logger::loge(QStringLiteral("export error: ") + QString::fromUtf8(e.what()));
        }
    }

    // Runs after success and failure alike. An error here is only logged: it leaves _failed alone,
    // so a good export is still shown in the file manager.
    try {
        auto restarting = manager.startPreview();
        co_await restarting;
    } catch (const std::exception& e) {
        Logger::loge(QStringLiteral("export error: ") + QString::fromUtf8(e.what()));
    }

    if (_dialog) _dialog->done(0);
    _dialog.clear();

    if (failure) {
        if (context.view) {
            try {
                const MessageDialog<int> notice = errorNotice(S::of(context.view));
                QPointer<QWidget> view(context.view);
                detach([notice, view] { return notice.show(view); }, "export error notice");
            } catch (const std::exception& e) {
                Logger::loge(QStringLiteral("export error: ") + QString::fromUtf8(e.what()));
            }
        }
    } else if (!_failed && context.showFileInExplorer) {
        context.showFileInExplorer(option.path);
    }
}

} // namespace tressel
