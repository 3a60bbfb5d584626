#pragma once
// _PlayerToolbar: the strip under the preview picture.
//
// On the left the play position and the project length as HH:MM:SS,FF; in the middle replay,
// one frame back, play or pause and one frame forward; on the right the preview zoom slider and
// the maximise toggle. The time codes follow the project's timeline notifier, the play button
// follows the project's notifications (the playback controller notifies after every start and
// stop), the toggle follows AppModel's preview-maximised flag. The toolbar only starts and
// stops playback through PlayerControl. A wheel turned over it is left to the canvas around it,
// which zooms. User-interface thread only.
#include <QWidget>
#include <functional>
#include <memory>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/preview/player_control.h"

class QLabel;

namespace tressel {

class AppModel;
class CustomSlider;
class StyledIconButton;

class _PlayerToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;

    _PlayerToolbar(double zoomValue, double zoomMin, double zoomMax, std::function<void(double)> onZoomChanged,
                   EditProjectPtr project, AppModel* appModel, std::shared_ptr<PlayerControl> player,
                   QWidget* parent = nullptr);

    // The slider follows a zoom changed elsewhere (the wheel).
    void setZoomValue(double value);

    QString ptsText() const;
    QString durationText() const;
    bool showsPause() const { return _showsPause; }

    StyledIconButton* replayButton() const { return _replay; }
    StyledIconButton* previousButton() const { return _previous; }
    StyledIconButton* playButton() const { return _play; }
    StyledIconButton* pauseButton() const { return _pause; }
    StyledIconButton* nextButton() const { return _next; }
    StyledIconButton* maximizeButton() const { return _maximize; }
    CustomSlider* zoomSlider() const { return _slider; }

    // HH:MM:SS,FF of a play time.
    static QString timeCode(std::int64_t ms);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _onProjectChanged();
    void _onPlayingMaybeChanged();
    void _onMaximizedChanged();
    void _onPlay();
    void _stepFrame(bool forward);
    void _layoutChildren();

    EditProjectPtr editProject;
    AppModel* _appModel;
    std::shared_ptr<PlayerControl> _player;
    double _zoomMin, _zoomMax;
    std::function<void(double)> _onZoomChanged;

    QLabel* _ptsLabel = nullptr;
    QLabel* _durationLabel = nullptr;
    StyledIconButton* _replay = nullptr;
    StyledIconButton* _previous = nullptr;
    StyledIconButton* _play = nullptr;
    QWidget* _pauseBox = nullptr;
    StyledIconButton* _pause = nullptr;
    StyledIconButton* _next = nullptr;
    CustomSlider* _slider = nullptr;
    StyledIconButton* _maximize = nullptr;
    bool _showsPause = false;
    bool _showsRestore = false;
};

} // namespace tressel
