/*
 * Builds the toolbar's children once and then keeps them current through three handlers, for the
 * time codes, the play state and the maximised flag. Each handler reads its source afresh, because
 * the signals are used only as a hint to look again. Clicks travel the other way: playback calls
 * are coroutines handed to detach, zoom goes to the owner's callback and maximising to AppModel.
 * The buttons do not switch their own pictures; that happens when the resulting notification comes
 * back.
 */
#include "tressel/ui/widget/preview/player_toolbar.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/preview/preview_geometry.h"

namespace tressel {

namespace {

constexpr int kSide = 6;          // space left and right of the bar
constexpr int kButton = 24;
constexpr int kPauseButton = 18;  // drawn smaller, centred in a button's box
// The buttons are centred within this width, which is itself centred in the bar; the four of them
// with their gaps take only 120 of it.
constexpr int kCentreRow = 180;
constexpr int kButtonGap = 8;
constexpr int kTimeBox = 76;
constexpr int kSliderWidth = 100;
// Play from the play position only while more than this is left before the end.
constexpr std::int64_t kPlayTail = 40;

const QColor kBarColor{0x26, 0x26, 0x26};

QLabel* timeLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(style::uiFont(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The time goes through whole frames first, so two times within the same frame show the same code.
QString _PlayerToolbar::timeCode(std::int64_t ms) { return EditProject::formatDuration(framesOfMs(ms)); }

// The order matters here: all children are made before the first handler runs, since the handlers
// and the layout use them without a null check. The project must not be null, while the player and
// the app model may be; their buttons then do nothing.
_PlayerToolbar::_PlayerToolbar(double zoomValue, double zoomMin, double zoomMax,
                               std::function<void(double)> onZoomChanged, EditProjectPtr project,
                               AppModel* appModel, std::shared_ptr<PlayerControl> player, QWidget* parent)
    : QWidget(parent),
      editProject(std::move(project)),
      _appModel(appModel),
      _player(std::move(player)),
      _zoomMin(zoomMin),
      _zoomMax(zoomMax),
      _onZoomChanged(std::move(onZoomChanged)) {
    setFixedHeight(kHeight);
    const S& s = S::of(this);

    _ptsLabel = timeLabel(this);
    _ptsLabel->setFixedWidth(kTimeBox);
    _durationLabel = timeLabel(this);

    _replay = new StyledIconButton(
        QSize(kButton, kButton), assetPixmap(QStringLiteral("assets/images/preview/replay.png")),
        assetPixmap(QStringLiteral("assets/images/preview/replay_hover.png")),
        [this] {
            // The task gets its own shared pointer to the player, so the player does not depend on
            // the toolbar's copy while the call is made.
            if (_player) detach([player = _player] { return player->restartPlayer(); }, "replay");
        },
        QStringLiteral("Ctrl + Enter"), this);
    _previous = new StyledIconButton(
        QSize(kButton, kButton), assetPixmap(QStringLiteral("assets/images/preview/pre_frame.png")),
        assetPixmap(QStringLiteral("assets/images/preview/pre_frame_hover.png")), [this] { _stepFrame(false); },
        s.keyLeftTooltip(), this);
    _play = new StyledIconButton(
        QSize(kButton, kButton), assetPixmap(QStringLiteral("assets/images/preview/play.png")),
        assetPixmap(QStringLiteral("assets/images/preview/play_hover.png")), [this] { _onPlay(); }, s.spaceKey(),
        this);
    // Play and pause swap places in one 24-pixel slot. The pause button is smaller, so it sits in
    // a box of the full size, (24 - 18) / 2 = 3 pixels from each edge, and the box is what gets
    // shown, hidden and moved.
    _pauseBox = new QWidget(this);
    _pauseBox->setFixedSize(kButton, kButton);
    _pause = new StyledIconButton(
        QSize(kPauseButton, kPauseButton), assetPixmap(QStringLiteral("assets/images/preview/pause.png")),
        assetPixmap(QStringLiteral("assets/images/preview/pause_hover.png")),
        [this] {
            if (_player) detach([player = _player] { return player->stop(); }, "pause");
        },
        s.spaceKey(), _pauseBox);
    _pause->setGeometry((kButton - kPauseButton) / 2, (kButton - kPauseButton) / 2, kPauseButton, kPauseButton);
    _next = new StyledIconButton(
        QSize(kButton, kButton), assetPixmap(QStringLiteral("assets/images/preview/next_frame.png")),
        assetPixmap(QStringLiteral("assets/images/preview/next_frame_hover.png")), [this] { _stepFrame(true); },
        s.keyRightTooltip(), this);

    _slider = new CustomSlider(
        zoomValue,
        [this](double value) {
            // The value is held to the zoom range and written back before it is reported, so the
            // handle and the owner agree on the same number.
            value = std::clamp(value, _zoomMin, _zoomMax);
            _slider->setValue(value);
            if (_onZoomChanged) _onZoomChanged(value);
        },
        zoomMin, zoomMax, 10, true, this);
    _slider->setFixedWidth(kSliderWidth);
    // Starts without pictures; the forced _onMaximizedChanged call at the end of the constructor
    // supplies the pair that fits the flag.
    _maximize = new StyledIconButton(
        QSize(kButton, kButton), QPixmap(), QPixmap(),
        [this] {
            // Asks for the opposite of what the button shows now. _showsRestore itself changes
            // only in _onMaximizedChanged.
            if (_appModel) _appModel->setPreviewMaximized(!_showsRestore);
        },
        s.fullscreenTooltip(), this);

    // The casts give the list one element type, which the loop needs because the buttons are not
    // plain QWidget pointers. The pause button is left out, as it has its own size.
    for (QWidget* w : {static_cast<QWidget*>(_replay), static_cast<QWidget*>(_previous), static_cast<QWidget*>(_play),
                       static_cast<QWidget*>(_next), static_cast<QWidget*>(_maximize)}) {
        w->resize(kButton, kButton);
    }

    // Passing this as the receiver makes Qt drop the connections when the toolbar is destroyed.
    connect(&editProject->timelineNotifier, &TrackUpdateNotifier::changed, this, &_PlayerToolbar::_onProjectChanged);
    connect(editProject.get(), &EditProject::changed, this, &_PlayerToolbar::_onPlayingMaybeChanged);
    if (_appModel) connect(_appModel, &AppModel::changed, this, &_PlayerToolbar::_onMaximizedChanged);

    _onProjectChanged();
    // Each flag is first set to the opposite of the real state, because the handlers return early
    // when nothing changed. With a running player _showsPause starts as false, the handler sees
    // true and sets the visibility; without this the first call could leave both buttons visible.
    _showsPause = !(_player && _player->isPlaying());
    _onPlayingMaybeChanged();
    _showsRestore = !(_appModel && _appModel->previewMaximized());
    _onMaximizedChanged();
    _layoutChildren();
}

void _PlayerToolbar::setZoomValue(double value) { _slider->setValue(value); }

QString _PlayerToolbar::ptsText() const { return _ptsLabel->text(); }

QString _PlayerToolbar::durationText() const { return _durationLabel->text(); }

void _PlayerToolbar::_onProjectChanged() {
    _ptsLabel->setText(timeCode(editProject->previewPts()));
    _durationLabel->setText(QStringLiteral("/ ") + timeCode(editProject->duration()));
    // The duration label is as wide as its text asks for, so a new text needs a new layout.
    _layoutChildren();
}

void _PlayerToolbar::_onPlayingMaybeChanged() {
    const bool playing = _player && _player->isPlaying();
    // The project notifies for many reasons other than playback, so an unchanged state ends here.
    if (playing == _showsPause) return;
    _showsPause = playing;
    _play->setVisible(!playing);
    _pauseBox->setVisible(playing);
}

void _PlayerToolbar::_onMaximizedChanged() {
    const bool maximized = _appModel && _appModel->previewMaximized();
    // The same early return as for playback, here sparing the reload of both pictures.
    if (maximized == _showsRestore) return;
    _showsRestore = maximized;
    if (maximized) {
        _maximize->setImages(assetPixmap(QStringLiteral("assets/images/preview/preview_normal.png")),
                             assetPixmap(QStringLiteral("assets/images/preview/preview_normal_hover.png")));
    } else {
        _maximize->setImages(assetPixmap(QStringLiteral("assets/images/preview/preview_maximize.png")),
                             assetPixmap(QStringLiteral("assets/images/preview/preview_maximize_hover.png")));
    }
}

void _PlayerToolbar::_onPlay() {
    if (!_player) return;
    auto player = _player;
    // With a length of 5000, position 4959 still plays on (4999 < 5000), but 4960 restarts from
    // the beginning. An empty project of length 0 also takes the restart branch.
    if (editProject->previewPts() + kPlayTail < editProject->duration()) {
        detach([player] { return player->startPlayer(); }, "play");
    } else {
        detach([player] { return player->restartPlayer(); }, "play");
    }
}

// Stops first and steps afterwards, in one coroutine. Stepping before the stop has finished would
// let the stop overwrite the new position with the place where the sound ended.
void _PlayerToolbar::_stepFrame(bool forward) {
    if (!_player) return;
    // The step starts from where the stopped playback left the play position.
    detach(
        [player = _player, weak = std::weak_ptr<EditProject>(editProject), forward]() -> QCoro::Task<> {
            auto stopping = player->stop();
            co_await stopping;
            // The project is held only weakly while the stop is awaited, so a step does not keep a
            // closed project alive; if it has gone by now, the step is dropped.
            auto project = weak.lock();
            if (!project) co_return;
            if (forward) {
                project->nextFrame();
            } else {
                project->previousFrame();
            }
        },
        "frame step");
}

// Places everything from the current size. For a bar 600 wide the button row is 4 * 24 + 3 * 8 =
// 120, so it starts at 210 + 30 = 240 and the buttons stand at 240, 272, 304 and 336. On the right
// the maximise button starts at 570 and the slider at 470, directly against it.
void _PlayerToolbar::_layoutChildren() {
    const int cy = (height() - kButton) / 2;
    _ptsLabel->setGeometry(kSide, 0, kTimeBox, height());
    _durationLabel->setGeometry(kSide + kTimeBox, 0, std::max(_durationLabel->sizeHint().width(), 1), height());

    const int rowWidth = 4 * kButton + 3 * kButtonGap;
    int x = (width() - kCentreRow) / 2 + (kCentreRow - rowWidth) / 2;
    for (QWidget* w : {static_cast<QWidget*>(_replay), static_cast<QWidget*>(_previous)}) {
        w->move(x, cy);
        x += kButton + kButtonGap;
    }
    // Both get the same place, since only one of them is visible at a time.
    _play->move(x, cy);
    _pauseBox->move(x, cy);
    x += kButton + kButtonGap;
    _next->move(x, cy);

    const int right = width() - kSide;
    _maximize->move(right - kButton, cy);
    _slider->setGeometry(right - kButton - kSliderWidth, (height() - 20) / 2, kSliderWidth, 20);
}

void _PlayerToolbar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _layoutChildren();
}

void _PlayerToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kBarColor);
}

} // namespace tressel
