#pragma once
// TrackHeadWidget: the 128-px column of track heads at the left of the timeline panel.
//
// Beside every unfolded row it paints the kind's name, the kind's icon on a main track, the add
// button (main track) or the remove button (added track), and the fold chevron on the main
// track of a kind with added tracks (_TrackHeadPainter). Adding and removing are undo steps;
// folding is not recorded. Every click that hits ends with a notification of the project's
// timeline notifier, so the panel, the heads and the timeline view take the new rows. The
// heads repaint on every notification of the viewport model and of that notifier.
//
// Removing an added video or image track also removes the transitions at its slices' edges in
// the same undo step: left behind, they would have neither a row nor a mark to be picked by,
// while the preview still drew the removed clips through them.
//
// The column's picture is kept as an image and drawn by one blit while what it shows (its size,
// the rows with their names, chevrons and hover, the icons) stays the same, as at every frame of
// a drag or a rebuild of the timeline; it is drawn anew where a blit would not give the same
// pixels (a scaled or fractional device transform, a device that is not a 32-bit image).
//
// A click is a release without a drag of the panel in between. User-interface thread only.
#include <QCoro/QCoroTask>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <map>
#include <optional>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/track/track_head_layout.h"

namespace tressel {

class TrackViewportModel;

// Paints the heads of one project at one offsetY.
class _TrackHeadPainter {
public:
    _TrackHeadPainter(const std::map<EditTrackType, QImage>& icons, const EditProject& project, double offsetY)
        : _icons(icons), _project(project), _offsetY(offsetY) {}
    void paint(QPainter& painter, QSizeF size) const;

private:
    const std::map<EditTrackType, QImage>& _icons;
    const EditProject& _project;
    double _offsetY;
};

class TrackHeadWidget : public QWidget {
    Q_OBJECT
public:
    TrackHeadWidget(EditProjectPtr project, TrackViewportModel& viewport, QWidget* parent = nullptr);
    ~TrackHeadWidget() override;

    // The icon asset of a kind ("vedio" is the file's own spelling).
    static QString iconAsset(EditTrackType type);
    // The records of the remove button of an added track: the transitions at its video or
    // image slices' edges, then the track.
    static ChangeList _removeTrackChanges(EditProject& project, const EditTrackPtr& track);

    const std::map<EditTrackType, QImage>& icons() const { return _icons; }
    bool iconsLoaded() const { return _iconsLoaded; }
    const EditTrackPtr& hoveredTrack() const { return _hoveredTrack; }
    std::vector<HeadRow> rows() const;

    // A click at a point of the column; the task ends once its edit is done.
    QCoro::Task<> _onTapUp(QPointF p);
    // The pointer over the column at `p`, or gone from it.
    void _onHover(QPointF p);
    void _onExit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // What the kept picture shows: one entry per row painted.
    struct _PictureRow {
        EditTrackType type = EditTrackType::unknow;
        double bottom = 0;
        double middle = 0;
        bool isMain = false;
        bool showsChevron = false;
        bool folded = false;
        bool hovered = false;
        QString label;
        bool operator==(const _PictureRow&) const = default;
    };
    struct _Picture {
        QImage image;
        QSize size;
        bool iconsLoaded = false;
        std::vector<_PictureRow> rows;
    };
    // Draws the column from its kept picture, made anew when it shows something else; false
    // where that would not give the pixels of drawing it straight.
    bool _paintPicture(QPainter& painter, const std::map<EditTrackType, QImage>& icons);

    const QImage* _getImage(EditTrackType type);
    void _loadIcons();

    EditProjectPtr _project;
    TrackViewportModel& _viewport;
    std::map<EditTrackType, QImage> _icons;
    bool _iconsLoaded = false;
    EditTrackPtr _hoveredTrack;
    std::optional<QPoint> _pressAt;
    _Picture _picture;
};

} // namespace tressel
