/*
 * Wires the toolbar's controls to the open project, the timeline's view state, the settings and
 * the undo stack, and paints the buttons. A press goes from ToolbarButton to a handler, which
 * launches the stop service without waiting where an edit, a recording or an export needs it, then
 * calls a project service and puts the returned changes on ChangeStack. The notices that follow
 * come back through signals and reset the button actions, an empty action being what disables a
 * button. Work that outlives a handler runs as a detached coroutine, so it carries copies of what
 * it needs and checks the shared _alive flag before it touches the toolbar again.
 */
#include "tressel/ui/widget/toolbar/toolbar_widget.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUuid>
#include <QWheelEvent>
#include <algorithm>
#include <stdexcept>

#include "tressel/app_config/app_config.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/toolbar/subtitle_dialog.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

namespace tressel {
namespace {

// Lets an optional service be launched without a test at the call site: calling an empty
// std::function would throw std::bad_function_call, so an unset one is skipped here.
void runDetached(const std::function<QCoro::Task<>()>& make, const char* what) {
    if (make) detach(make, what);
}

} // namespace

// The closures hold the project weakly, so a copy of the services does not prolong its life. Once
// the project is gone, stop finishes at once, isStarting answers false, and split and clear return
// no changes.
ToolbarServices ToolbarServices::forProject(const EditProjectPtr& project) {
    ToolbarServices services;
    std::weak_ptr<EditProject> weak = project;
    services.stop = [weak]() -> QCoro::Task<> {
        // The locked pointer lives in the coroutine's frame, so the project and its controller
        // stay alive until stopping has completed, even if the other owners let go meanwhile.
        if (auto p = weak.lock()) {
            auto stopping = p->previewController().stop();
            co_await stopping;
        }
    };
    services.isStarting = [weak] {
        auto p = weak.lock();
        return p && p->previewController().isStarting();
    };
    services.splitCurrentSlice = [weak] {
        auto p = weak.lock();
        return p ? p->splitCurrentSlice() : ChangeList{};
    };
    services.clear = [weak] {
        auto p = weak.lock();
        return p ? p->clear() : ChangeList{};
    };
    // Returns a copy of the list, so a caller can walk it while the enumerator updates its own.
    services.inputDevices = [] { return AudioDeviceEnumerator::instance().devices; };
    services.recordFolder = ToolbarWidget::defaultRecordFolder();
    return services;
}

QString ToolbarWidget::defaultRecordFolder() { return QDir(QDir::homePath()).filePath(QStringLiteral("Tressel")); }

// Both bounds are strict, because a cut on an edge would leave one part with no length. For a
// slice with start 1000 and duration 500, positions 1001 to 1499 can be split, while 1000 and 1500
// cannot.
bool ToolbarWidget::canSplit(const EditProject& project) {
    const auto selected = project.selectedSlices();
    if (selected.size() != 1) return false;
    const auto& slice = selected.front();
    const std::int64_t pts = project.previewPts();
    return slice->start() < pts && pts < slice->start() + slice->duration();
}

bool ToolbarWidget::canEdit(const EditProject& project) { return project.selectedSlices().size() == 1; }

// A slice that lies wholly after the play position also rules its track out, since its end is
// later too. With one slice from 0 to 2000, the track has room at 2000 but not at 1999. An audio
// track without slices always qualifies, because all_of is true for an empty range.
EditTrackPtr ToolbarWidget::recordTrack(const EditProject& project) {
    const std::int64_t pts = project.previewPts();
    for (const EditTrackPtr& track : project.tracks()) {
        if (track->type != EditTrackType::audio) continue;
        const bool room = std::all_of(track->slices.begin(), track->slices.end(), [pts](const EditSlicePtr& s) {
            return s->start() + s->duration() <= pts;
        });
        if (room) return track;
    }
    return nullptr;
}

// The settings go into the view state before the controls are built, because the check box and the
// slider take their first values from there. The signals are connected last, once the controls
// their handlers use exist.
ToolbarWidget::ToolbarWidget(EditProjectPtr project, TrackViewportModel& viewport, AppConfig& config,
                             AppModel& appModel, ToolbarServices services, QWidget* parent)
    : QWidget(parent),
      _editProject(std::move(project)),
      _viewport(viewport),
      _config(config),
      _appModel(appModel),
      _services(std::move(services)) {
    setObjectName(QStringLiteral("toolbarWidget"));
    setFixedHeight(52);
    // The settings reach the timeline here, without a notice: nothing shows them yet.
    _viewport.setAutoAlign(_config.autoAlignment);
    _viewport.setShowWaveform(_config.waveform);

    const S& s = S::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(20);

    auto* alignBox = new QWidget(this);
    auto* alignRow = new QHBoxLayout(alignBox);
    alignRow->setContentsMargins(0, 0, 0, 0);
    alignRow->setSpacing(4);
    // The click handler inverts the view state's value and not the box's own, so the view state
    // stays the one source of truth and _onViewportChanged brings the box in line with it.
    _autoAlign = new CustomCheckBox(_viewport.autoAlign(), QSize(20, 20), [this] { _setAutoAlign(!_viewport.autoAlign()); },
                                    alignBox);
    alignRow->addWidget(_autoAlign);
    auto* alignLabel = new QLabel(s.autoAlign(), alignBox);
    alignLabel->setTextFormat(Qt::PlainText);
    alignLabel->setFont(style::uiFont(12));
    alignRow->addWidget(alignLabel);
    row->addWidget(alignBox);

    using Kind = ToolbarButton::Kind;
    // Undo, redo, split and edit start with an empty action, hence disabled, until
    // _onUndoStackChanged at the end of the constructor gives them their first real state. The
    // other buttons get their action here and keep it.
    _undo = new ToolbarButton(Kind::icon, QStringLiteral("assets/images/toolbar/toolbar-revoke-default.png"),
                              QStringLiteral("assets/images/toolbar/toolbar-revoke-forbidden.png"), {}, {}, this);
    _redo = new ToolbarButton(Kind::icon, QStringLiteral("assets/images/toolbar/toolbar-cancel-default.png"),
                              QStringLiteral("assets/images/toolbar/toolbar-cancel-forbidden.png"), {}, {}, this);
    _split = new ToolbarButton(Kind::labelled, QStringLiteral("assets/images/toolbar/toolbar-cut-default.png"),
                               QStringLiteral("assets/images/toolbar/toolbar-cut-forbidden.png"), s.split(), {}, this);
    _dub = new ToolbarButton(Kind::labelled, QStringLiteral("assets/images/toolbar/toolbar-dub-default.png"), {}, s.dub(),
                             [this] { _onRecordPressed(); }, this);
    _edit = new ToolbarButton(Kind::labelled, QStringLiteral("assets/images/toolbar/toolbar-edit-default.png"),
                              QStringLiteral("assets/images/toolbar/toolbar-edit-forbidden.png"), s.edit(), {}, this);
    _subtitle = new ToolbarButton(Kind::labelled, QStringLiteral("assets/images/toolbar/toolbar-captions-default.png"), {},
                                  s.subtitle(), [this] { _onSubtitlePressed(); }, this);
    _clear = new ToolbarButton(Kind::labelled, QStringLiteral("assets/images/toolbar/toolbar-clear-default.png"), {},
                               s.clear(), [this] { _onClearPress(); }, this);
    for (QWidget* w : {static_cast<QWidget*>(_undo), static_cast<QWidget*>(_redo), static_cast<QWidget*>(_split),
                       static_cast<QWidget*>(_dub), static_cast<QWidget*>(_edit), static_cast<QWidget*>(_subtitle),
                       static_cast<QWidget*>(_clear)})
        row->addWidget(w);
    row->addStretch(1);
    _scale = new CustomSlider(_viewport.trackScale(), [this](double v) { _viewport.setTrackScale(v); },
                              TrackViewportModel::kMinScale, TrackViewportModel::kMaxScale, 24, true, this);
    _scale->setFixedWidth(80);
    // The filter sees the slider's wheel events before the slider does, which lets eventFilter
    // replace its wheel handling with whole zoom steps.
    _scale->installEventFilter(this);
    row->addWidget(_scale);
    _export = new ToolbarButton(Kind::accent, QStringLiteral("assets/images/toolbar/toolbar-export.png"), {}, s.export_(),
                                [this] { _onExportPressed(); }, this);
    row->addWidget(_export);

    // Each connection names this as its context object, so Qt drops it when the toolbar is
    // destroyed and the lambdas cannot run on a dead widget.
    connect(&ChangeStack::instance(), &ChangeStack::changed, this, [this] { _onUndoStackChanged(); });
    connect(_editProject.get(), &EditProject::changed, this, [this] { _onShouldUpdate(); });
    // A selection by a click in the preview is told only there.
    connect(&_editProject->timelineNotifier, &TrackUpdateNotifier::changed, this, [this] { _updateSliceButtons(); });
    connect(&_viewport, &TrackViewportModel::changed, this, [this] { _onViewportChanged(); });
    // No signal has arrived yet, so this call sets the first state of undo, redo, split and edit.
    _onUndoStackChanged();
}

// Suspended coroutines hold their own reference to the flag, so it outlives the toolbar and they
// read false when they resume. A plain bool is enough because everything runs on the UI thread.
ToolbarWidget::~ToolbarWidget() { *_alive = false; }

// An undo or redo can also change which slices exist or are selected, so the slice buttons and the
// view controls are brought up to date along with the two history buttons.
void ToolbarWidget::_onUndoStackChanged() {
    ChangeStack& stack = ChangeStack::instance();
    // A null pointer becomes an empty std::function, which is what disables the button. The action
    // looks the stack up again when pressed and captures nothing.
    _undo->setAction(stack.canUndo() ? std::function<void()>([] { ChangeStack::instance().undo(); }) : nullptr);
    _redo->setAction(stack.canRedo() ? std::function<void()>([] { ChangeStack::instance().redo(); }) : nullptr);
    _updateSliceButtons();
    _onViewportChanged();
}

// The rules are checked when a notice arrives, not when the button is pressed. Whatever alters the
// selection or the play position must therefore lead to one of the connected signals, or the
// buttons keep their old state.
void ToolbarWidget::_updateSliceButtons() {
    _split->setAction(canSplit(*_editProject) ? std::function<void()>([this] { _onSplitPress(); }) : nullptr);
    _edit->setAction(canEdit(*_editProject) ? std::function<void()>([this] { _onEditPress(); }) : nullptr);
}

// Writes to a control only where it differs from the view state, so a notice about something else
// leaves both controls alone.
void ToolbarWidget::_onViewportChanged() {
    if (_autoAlign->isChecked() != _viewport.autoAlign()) _autoAlign->setChecked(_viewport.autoAlign());
    if (_scale->value() != _viewport.trackScale()) _scale->setValue(_viewport.trackScale());
}

void ToolbarWidget::_onShouldUpdate() {
    _updateSliceButtons();
    // A microphone pulled out during a recording ends it within one tick of the controller.
    const bool recording = _services.isRecording && _services.isRecording();
    // A missing device service counts as having no microphone, here and in _onRecordPressed.
    const bool noDevice = !_services.inputDevices || _services.inputDevices().isEmpty();
    if (recording && noDevice) {
        runDetached(_services.stop, "stop");
        _showNoMicrophone();
    }
}

// The flag goes up before the dialog is launched and comes down only after it has closed, so
// repeated notices in between open no second dialog.
void ToolbarWidget::_showNoMicrophone() {
    if (_noMicShown) return; // the controller keeps telling until it has stopped
    _noMicShown = true;
    const S& s = S::of(this);
    MessageDialog<int> error{QSizeF(300, 140), s.error(), s.record_content(), {{s.confirm(), 0}}, Qt::AlignRight};
    auto alive = _alive;
    detach([this, alive, error]() -> QCoro::Task<> {
        auto showing = error.show(this);
        co_await showing;
        if (*alive) _noMicShown = false;
    }, "no microphone");
}

// The view state changes first and is told to notify explicitly, so the timeline and the check box
// follow at once. The setting is saved straight away, without waiting for an answer to the hint;
// choosing not to be prompted again causes a second save later.
void ToolbarWidget::_setAutoAlign(bool on) {
    _viewport.setAutoAlign(on);
    _viewport.notifyListeners();
    _config.autoAlignment = on;
    if (on && !_config.dontPrompt) {
        const S& s = S::of(this);
        MessageDialog<int> hint{QSizeF(320, 140), s.hint(), s.dragAlign(), {{s.DontPrompt(), 1}, {s.confirm(), 2}},
                                Qt::AlignRight, /*defaultButton=*/1, /*cancelButton=*/1};
        auto alive = _alive;
        AppConfig* config = &_config;
        detach([this, alive, hint, config]() -> QCoro::Task<> {
            auto showing = hint.show(this);
            const std::optional<int> answer = co_await showing;
            // A dialog that ends without an answer gives an empty optional, which compares unequal
            // to 1, so the hint will be shown again next time.
            if (!*alive || answer != 1) co_return;
            config->dontPrompt = true;
            auto flushing = config->flush();
            co_await flushing;
        }, "auto-align hint");
    }
    detach([config = &_config] { return config->flush(); }, "settings");
}

// Stopping is only launched, so the split is computed in the same call, from the project as it is
// at that moment. The resulting changes enter the history as one group.
void ToolbarWidget::_onSplitPress() {
    runDetached(_services.stop, "stop");
    ChangeList changes = _services.splitCurrentSlice ? _services.splitCurrentSlice() : ChangeList{};
    ChangeStack::instance().addGroup(std::move(changes));
}

void ToolbarWidget::_onRecordPressed() {
    // Both states are read before stop is launched, because stop may already change them and the
    // press would then be taken for a request to record.
    const bool playing = _services.isPlaying && _services.isPlaying();
    const bool recording = _services.isRecording && _services.isRecording();
    runDetached(_services.stop, "stop");
    if (playing || recording) return; // the dub button also ends a playback or a recording
    if (!_services.inputDevices || _services.inputDevices().isEmpty()) {
        _showNoMicrophone();
        return;
    }
    auto alive = _alive;
    detach([this, alive]() -> QCoro::Task<> {
        if (*alive) {
            auto recording = _startRecord();
            co_await recording;
        }
    }, "recording");
}

// The project and the services are copied into the coroutine's frame, so they stay valid if the
// toolbar is destroyed while the device is opening. After that wait no member is used until _alive
// has been checked. The timeline is changed only after a successful start, so a failed one leaves
// nothing in the history.
QCoro::Task<> ToolbarWidget::_startRecord() {
    auto alive = _alive;
    EditProjectPtr project = _editProject;
    ToolbarServices services = _services;
    if (!services.makeRecordSlice || !services.startRecord) co_return; // no recorder in this build

    const QString folder = services.recordFolder.isEmpty() ? defaultRecordFolder() : services.recordFolder;
    // mkdir makes only the last folder of the path, so its parent must exist. A failure throws
    // before recording has been requested, so there is nothing to withdraw.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        throw std::runtime_error("cannot make the recording folder " + folder.toStdString());
    }
    // Asked for only from here on, and withdrawn on every failure before the start answers: a
    // request left behind stops every later playback as soon as it has started.
    const auto requestRecording = [&services](bool on) {
        if (services.setRecordRequested) services.setRecordRequested(on);
    };
    requestRecording(true);
    EditTrackPtr track;
    EditSlicePtr slice;
    bool started = false;
    try {
        // A fresh UUID as the file name keeps a new recording from overwriting an earlier one.
        const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() +
                                                   QStringLiteral(".wav"));
        // The track and the slice's start both come from the play position, with no suspension
        // between the two reads, so the slice fits the room that was found.
        track = recordTrack(*project);
        slice = services.makeRecordSlice(path, project->previewPts());

        // The configured microphone is used only if it is in the list right now; one that has been
        // unplugged falls back to the default device.
        QString device = QString::fromLatin1(SettingDialog::kDefaultDeviceId);
        const QList<AudioDeviceInfo> devices =
            services.inputDevices ? services.inputDevices() : QList<AudioDeviceInfo>{};
        if (std::any_of(devices.begin(), devices.end(),
                        [&](const AudioDeviceInfo& d) { return d.id == _config.inputDevice; }))
            device = _config.inputDevice;

        QCoro::Task<bool> starting = services.startRecord(device, slice);
        started = co_await starting;
    } catch (...) {
        // Withdraws the request and rethrows, so the error still reaches the detached task that
        // started the recording.
        requestRecording(false);
        throw;
    }
    if (started) {
        ChangeList changes;
        // The new track's change is put before the slice that goes on it, and both share one
        // group, so they form a single step in the history. The cast is unchecked and relies on
        // addTrack returning an AddTrackChange.
        if (!track) {
            ChangePtr addTrack = project->addTrack(EditTrackType::audio);
            track = std::static_pointer_cast<AddTrackChange>(addTrack)->track();
            changes.push_back(std::move(addTrack));
        }
        changes.push_back(std::make_shared<AddSliceChange>(project, track, slice));
        ChangeStack::instance().addGroup(std::move(changes));
        if (services.markPending) services.markPending(slice);
        co_return;
    }
    // The request now belongs to the start that is still running; withdrawing it here would take
    // it away from that one, and an error message would be wrong.
    if (services.isStarting && services.isStarting()) co_return; // another start is running
    // The request is withdrawn through the copied services even if the toolbar is gone; only the
    // message needs the living widget as its parent.
    requestRecording(false);
    if (!*alive) co_return;
    const S& s = S::of(this);
    MessageDialog<int> error{QSizeF(300, 140), s.error(), s.openAudioDeviceFailed(), {{s.confirm(), 0}}, Qt::AlignRight};
    auto showing = error.show(this);
    co_await showing;
}

void ToolbarWidget::_onEditPress() {
    const auto selected = _editProject->selectedSlices();
    if (selected.empty()) return;
    _viewport.setEditingSlice(selected.front());
}

// The dialog does not wait for its callback, so the callback checks _alive before it uses the
// toolbar.
void ToolbarWidget::_onSubtitlePressed() {
    auto alive = _alive;
    auto* dialog = new SubtitleDialog(
        [this, alive](QString label, QString family, double size, QColor color, bool b, bool i, bool u,
                      bool st) -> QCoro::Task<> {
            if (*alive) {
                auto creating = _createSubtitle(label, family, size, color, b, i, u, st);
                co_await creating;
            }
        },
        _appModel, this);
    detach([dialog] { return openDialog(dialog); }, "subtitle dialog");
}

QCoro::Task<> ToolbarWidget::_createSubtitle(QString label, QString family, double size, QColor color, bool bold,
                                             bool italic, bool underline, bool strikeout) {
    if (!_services.addSubtitle) co_return;
    // A coroutine lambda keeps its captures in the function object and not in its frame. This
    // local copy keeps them alive across the wait, even if the toolbar and its services are
    // destroyed.
    auto addSubtitle = _services.addSubtitle;
    QCoro::Task<ChangePtr> making = addSubtitle(label, family, size, color, bold, italic, underline, strikeout);
    ChangePtr change = co_await std::move(making);
    // Touches no member after the wait, so the new template still reaches the history when the
    // toolbar has gone. A null change adds nothing.
    if (change) ChangeStack::instance().add(std::move(change));
}

// The edited slice is reset first, so the view state no longer points at a slice that clearing is
// about to take away.
void ToolbarWidget::_onClearPress() {
    _viewport.setEditingSlice(nullptr);
    runDetached(_services.stop, "stop");
    ChangeList changes = _services.clear ? _services.clear() : ChangeList{};
    ChangeStack::instance().addGroup(std::move(changes));
}

// Playback or recording is stopped even when the export then goes no further, either because the
// project is empty or because no export service is set.
void ToolbarWidget::_onExportPressed() {
    runDetached(_services.stop, "stop");
    if (_editProject->isEmpty()) {
        const S& s = S::of(this);
        MessageDialog<int> hint{QSizeF(280, 140), s.hint(), s.cantBeEmpty(), {{s.confirm(), 0}}, Qt::AlignRight};
        detach([this, hint] { return hint.show(this); }, "empty export");
        return;
    }
    if (!_services.openExport) return;
    // A project without a scene exports with a 1280 x 720 canvas. toSize below rounds to whole
    // pixels, so 1919.6 becomes 1920.
    const QSizeF canvas = _editProject->gsScene() ? _editProject->gsScene()->size() : QSizeF(1280, 720);
    auto openExport = _services.openExport;
    QPointer<QWidget> self(this);
    detach([openExport, canvas, self]() -> QCoro::Task<> {
        if (self) {
            auto exporting = openExport(canvas.toSize(), self);
            co_await exporting;
        }
    }, "export");
}

// A wheel event moves the zoom by one whole step whatever its delta: 120 and 240 both lower the
// scale by 1, and negative values raise it by 1. At kMinScale a further step down is clamped back
// to kMinScale. Returning true keeps the slider from handling the same event again.
bool ToolbarWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _scale && event->type() == QEvent::Wheel) {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        double level = _viewport.trackScale();
        if (dy > 0) level -= 1;
        if (dy < 0) level += 1;
        level = std::clamp(level, TrackViewportModel::kMinScale, TrackViewportModel::kMaxScale);
        _viewport.setTrackScale(level);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

ToolbarButton::ToolbarButton(Kind kind, QString icon, QString disabledIcon, QString label, std::function<void()> action,
                             QWidget* parent)
    : QWidget(parent),
      _kind(kind),
      _icon(std::move(icon)),
      _disabledIcon(std::move(disabledIcon)),
      _label(std::move(label)),
      _action(std::move(action)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The label and kind do not change after construction, so the size is computed once. It reads
    // _kind and _label, which the initializer list has already set.
    setFixedSize(sizeHint());
}

// Called on every notice, mostly with an equivalent action, so it repaints only when the button
// turns from enabled to disabled or back.
void ToolbarButton::setAction(std::function<void()> action) {
    const bool was = isActive();
    _action = std::move(action);
    if (was != isActive()) update();
}

QString ToolbarButton::shownIcon() const { return isActive() || _disabledIcon.isEmpty() ? _icon : _disabledIcon; }

// Icon 16, gap 6, text and padding, with a minimum width. For a text 60 wide, a labelled button
// gets 16 + 6 + 60 + 24 = 106 and an accent button 122; for a text 30 wide, the sums 76 and 92
// give way to the minimums 84 and 100.
QSize ToolbarButton::sizeHint() const {
    if (_kind == Kind::icon) return {20, 20};
    const int text = QFontMetrics(style::uiFont(12)).horizontalAdvance(_label);
    if (_kind == Kind::accent) return {std::max(100, 16 + 6 + text + 40), 46};
    return {std::max(84, 16 + 6 + text + 24), 34};
}

void ToolbarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPixmap icon = assetPixmap(shownIcon());
    if (_kind == Kind::icon) {
        drawImage(painter, QRectF(rect()), icon);
        return;
    }
    QColor ground, text;
    if (_kind == Kind::accent) {
        ground = style::kBlue;
        text = Qt::white;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    } else {
        // The hover shade needs an action too, so a disabled button does not react to the pointer.
        ground = _hovered && isActive() ? QColor(0xD9, 0xD9, 0xD9) : QColor(0xF4, 0xF4, 0xF4);
        text = isActive() ? QColor(Qt::black) : QColor(0xB3, 0xB3, 0xB3);
        painter.fillRect(rect(), ground);
    }
    painter.setFont(style::uiFont(12));
    const int textWidth = painter.fontMetrics().horizontalAdvance(_label);
    // Centres icon, gap and text as one block. In a button 84 wide with a text of 30, left is (84
    // - 52) / 2 = 16, so the icon spans 16 to 32 and the text starts at 38.
    const double left = (width() - (16 + 6 + textWidth)) / 2.0;
    drawImage(painter, QRectF(left, (height() - 16) / 2.0, 16, 16), icon);
    painter.setPen(text);
    painter.drawText(QRectF(left + 22, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
}

void ToolbarButton::enterEvent(QEnterEvent*) {
    _hovered = true;
    update();
}

void ToolbarButton::leaveEvent(QEvent*) {
    _hovered = false;
    update();
}

// The action runs on release, so moving off the button before letting go cancels the click. Undo
// shows why the copy matters: it changes the stack, whose signal reaches setAction and would
// destroy the function while it is still running.
void ToolbarButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !_action) return;
    auto action = _action; // the action may replace this button's action
    action();
}

} // namespace tressel
