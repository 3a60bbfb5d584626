#include "tressel/ui/widget/dialog/dialog_stack.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QPainter>
#include <memory>

#include "tressel/ui/widget/parts/overlay_entry.h"

namespace tressel {
namespace {

constexpr const char* kStackName = "tresselDialogStack";

// Turns "finished" and "destroyed" of one dialog into one signal the coroutine awaits. It is
// owned by the coroutine frame, so it outlives the dialog when the window goes first.
class DialogResult : public QObject {
    Q_OBJECT
public:
    explicit DialogResult(QDialog* dialog) {
        connect(dialog, &QDialog::finished, this, [this](int code) { finish(code); });
        // Queued: the dialog is half destroyed when this fires; resume from the event loop.
        connect(dialog, &QObject::destroyed, this, [this] { finish(0); }, Qt::QueuedConnection);
    }
    bool done = false;
    int code = 0;
signals:
    void ready();

private:
    void finish(int c) {
        if (done) return;
        done = true;
        code = c;
        emit ready();
    }
};

// A colour over the whole main window, under the dialog that laid it: a child of the window,
// above its content, following the window's size. Clicks on it go nowhere, as the dialog is
// modal anyway.
class ModalBarrier : public QWidget {
public:
    ModalBarrier(QWidget* window, QColor colour) : QWidget(window), _colour(colour) {
        setGeometry(window->rect());
        window->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // Content added while the dialog is open stays under the barrier.
        if (watched == parent() && event->type() == QEvent::ChildAdded) raise();
        return false;
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), _colour); }

private:
    QColor _colour;
};

} // namespace

QWidget* DialogStack::mainWindowOf(QWidget* widget) {
    QWidget* window = widget ? widget->window() : nullptr;
    while (window && qobject_cast<QDialog*>(window) && window->parentWidget()) {
        window = window->parentWidget()->window();
    }
    return window;
}

DialogStack& DialogStack::of(QWidget* widget) {
    QWidget* window = mainWindowOf(widget);
    Q_ASSERT(window);
    if (auto* stack = window->findChild<DialogStack*>(QLatin1String(kStackName), Qt::FindDirectChildrenOnly)) {
        return *stack;
    }
    auto* stack = new DialogStack(window);
    stack->setObjectName(QLatin1String(kStackName));
    return *stack;
}

QList<QDialog*> DialogStack::dialogs() const {
    QList<QDialog*> open;
    for (const auto& d : _dialogs) {
        if (d) open.append(d.data());
    }
    return open;
}

QDialog* DialogStack::top() const {
    const auto open = dialogs();
    return open.isEmpty() ? nullptr : open.last();
}

bool DialogStack::popupOpen(QWidget* widget) {
    QWidget* window = mainWindowOf(widget);
    if (!window) return false;
    if (!of(window).isEmpty()) return true;
    return !OverlayEntry::entriesOf(window).isEmpty();
}

void DialogStack::push(QDialog* dialog) {
    _dialogs.append(dialog);
    auto remove = [this, guard = QPointer<QDialog>(dialog)] {
        _dialogs.removeIf([&](const QPointer<QDialog>& d) { return !d || d == guard; });
        emit changed();
    };
    connect(dialog, &QDialog::finished, this, remove);
    connect(dialog, &QObject::destroyed, this, [this] {
        _dialogs.removeIf([](const QPointer<QDialog>& d) { return d.isNull(); });
        emit changed();
    });
    emit changed();
}

void DialogStack::closeAll() {
    // Top first, as a user would close them. done() rather than reject(): dialogs that the
    // user may not dismiss (progress) refuse reject() but must still go.
    const auto open = dialogs();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        QPointer<QDialog> dialog(*it);
        if (dialog) dialog->done(QDialog::Rejected);
    }
}

QCoro::Task<int> openDialog(QDialog* dialog, QColor barrier) {
    QPointer<QDialog> guard(dialog);
    auto result = std::make_unique<DialogResult>(dialog);
    DialogStack::of(dialog->parentWidget()).push(dialog);
    QPointer<QWidget> shade;
    if (barrier.alpha() > 0) shade = new ModalBarrier(DialogStack::mainWindowOf(dialog->parentWidget()), barrier);
    dialog->setWindowModality(Qt::WindowModal);
    if (QWidget* over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr) {
        const QRect area = over->geometry();
        dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    dialog->open();
    if (!result->done) {
        auto pending = qCoro(result.get(), &DialogResult::ready);
        co_await pending;
    }
    delete shade.data();
    if (guard) guard->deleteLater();
    co_return result->code;
}

} // namespace tressel

#include "dialog_stack.moc"
