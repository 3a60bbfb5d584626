/*
 * Paints the column of track heads and turns clicks and hovers over it into project changes.
 * Painting and hit testing each lay the rows out afresh from the project and the viewport's
 * offset, so no row positions have to be kept in step between events. A click finds its control,
 * changes the project and notifies the timeline notifier, whose signal brings the repaint. A hover
 * sets a flag on the track itself, which the painter reads for the chevron's colour and the kept
 * picture compares to know when it is out of date.
 */
#include "tressel/ui/widget/track/track_head_widget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>
#include <algorithm>

#include "tressel/controller/project_preview_controller.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/asset_path.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/undo/change_stack.h"
#include "tressel/undo/structure_changes.h"

namespace tressel {

namespace {

const QColor kLineColor(0xF1, 0xF1, 0xF1);
const QColor kChevronHovered(0x55, 0xD3, 0xF9);
const QColor kChevronShown(0x40, 0x40, 0x40);
const QColor kChevronFolded(0xA6, 0xA6, 0xA6);

// An unknow track gets an empty label rather than a fallback name.
QString labelOf(EditTrackType type, const S& s) {
    switch (type) {
    case EditTrackType::video: return s.video();
    case EditTrackType::image: return s.image();
    case EditTrackType::music: return s.music();
    case EditTrackType::audio: return s.dub();
    case EditTrackType::text: return s.subtitle();
    case EditTrackType::unknow: break;
    }
    return {};
}

} // namespace

// Works in the column's own coordinates and restores the painter's state at the end, so it can
// draw onto the widget or into the kept picture alike. It does not clear the background; the
// caller has to fill it first.
void _TrackHeadPainter::paint(QPainter& painter, QSizeF size) const {
    const double w = size.width();
    painter.save();
    painter.fillRect(QRectF(0, 0, w, 1), kLineColor);
    static const QFont font = style::uiFont(12, QFont::Medium);
    painter.setFont(font);
    const S* s = S::maybeOf();
    for (const HeadRow& row : headRows(_project, _offsetY)) {
        const double e = row.middle;
        // Skips rows wholly above or below the column. A row reaches from 20 px above its middle
        // (the top of the label's box) down to its separator, so these two edges decide.
        if (row.bottom < 0 || e - 20 > size.height()) continue;
        painter.fillRect(QRectF(0, row.bottom, w, 1), kLineColor);
        if (row.showsChevron) {
            const QColor color = row.track->hovered ? kChevronHovered : row.folded ? kChevronFolded : kChevronShown;
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            const auto points = chevronPoints(row);
            painter.drawPolyline(points.data(), int(points.size()));
            // Switched off again so that smoothing does not carry over to the separators and bars
            // painted after this chevron.
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
        if (s) {
            painter.setPen(Qt::black);
            const double centre = w / 2 + track_head::kLabelCentreFromMiddle;
            // The box is as wide as the column but shifted right by 12: at w = 128 it runs from 12
            // to 140 and the text centres at 76.
            painter.drawText(QRectF(centre - w / 2, e - 20, w, 40), Qt::AlignCenter | Qt::TextSingleLine,
                             labelOf(row.track->type, *s));
        }
        if (row.isMain) {
            if (auto icon = _icons.find(row.track->type); icon != _icons.end()) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.drawImage(QRectF(track_head::kIconLeft, e - track_head::kIconSize / 2, track_head::kIconSize,
                                         track_head::kIconSize),
                                  icon->second);
            }
        }
        for (const QRectF& bar : buttonBars(row, w)) painter.fillRect(bar, Qt::black);
    }
    painter.restore();
}

TrackHeadWidget::TrackHeadWidget(EditProjectPtr project, TrackViewportModel& viewport, QWidget* parent)
    : QWidget(parent), _project(std::move(project)), _viewport(viewport) {
    setObjectName(QStringLiteral("TrackHeadWidget"));
    // Without tracking, Qt sends moves only while a button is held, and the chevrons would not
    // react to a plain hover.
    setMouseTracking(true);
    // Qt no longer clears the widget before a paint, so both ways through paintEvent must cover
    // the whole column themselves.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&_viewport, &TrackViewportModel::changed, this, qOverload<>(&QWidget::update));
    connect(&_project->timelineNotifier, &TrackUpdateNotifier::changed, this, qOverload<>(&QWidget::update));
    _loadIcons();
}

TrackHeadWidget::~TrackHeadWidget() = default;

QString TrackHeadWidget::iconAsset(EditTrackType type) {
    switch (type) {
    case EditTrackType::video: return QStringLiteral("assets/images/track/timeline_vedio.png");
    case EditTrackType::image: return QStringLiteral("assets/images/track/timeline_image.png");
    case EditTrackType::music: return QStringLiteral("assets/images/track/timeline_music.png");
    case EditTrackType::audio: return QStringLiteral("assets/images/track/timeline_audio.png");
    case EditTrackType::text: return QStringLiteral("assets/images/track/timeline_subtitle.png");
    case EditTrackType::unknow: break;
    }
    return {};
}

// Loads an icon at its first request and answers later ones from the map. The returned pointer
// stays valid while other icons are added, since std::map does not move its entries. A failed load
// is not stored, so another call tries the file again.
const QImage* TrackHeadWidget::_getImage(EditTrackType type) {
    if (auto it = _icons.find(type); it != _icons.end()) return &it->second;
    QImage image(assetPath(iconAsset(type)));
    // A missing or broken icon leaves its kind without one.
    if (image.isNull()) return nullptr;
    return &_icons.emplace(type, std::move(image)).first->second;
}

void TrackHeadWidget::_loadIcons() {
    for (auto type : {EditTrackType::video, EditTrackType::music, EditTrackType::audio, EditTrackType::image,
                      EditTrackType::text})
        _getImage(type);
    _iconsLoaded = true;
    update();
}

std::vector<HeadRow> TrackHeadWidget::rows() const { return headRows(*_project, _viewport.offsetY()); }

// Only collects the records; the caller puts them on the undo stack as one group. The changes the
// project returns for each slice serve just to find the transitions, and a fresh record is made
// for each distinct one. With slices A, B, C and transitions AB and BC, each found from both of
// its slices, the result is AB, BC and then the track: three records.
ChangeList TrackHeadWidget::_removeTrackChanges(EditProject& project, const EditTrackPtr& track) {
    // A transition between two slices of the track is found from both; it is removed once.
    std::vector<EditTransitionSlicePtr> transitions;
    for (const EditSlicePtr& slice : track->slices) {
        for (const ChangePtr& change : project.removeTransitionBySrcSlice(slice)) {
            const auto* removal = dynamic_cast<const RemoveTransitionChange*>(change.get());
            if (removal && std::find(transitions.begin(), transitions.end(), removal->transition()) == transitions.end())
                transitions.push_back(removal->transition());
        }
    }
    ChangeList records;
    auto self = project.shared_from_this();
    for (const auto& transition : transitions) records.push_back(std::make_shared<RemoveTransitionChange>(self, transition));
    records.push_back(project.removeTrack(track));
    return records;
}

QCoro::Task<> TrackHeadWidget::_onTapUp(QPointF p) {
    // Hit testing happens before any wait, so the click is judged by the rows as they stood when
    // it arrived.
    const std::optional<HeadHit> hit = _findTrackAtPos(rows(), width(), p);
    if (!hit) co_return;
    // The view may go while playback stops; only these are used after the wait.
    EditProjectPtr project = _project;
    const EditTrackPtr track = hit->track;
    const EditTrackType kind = track->type;
    if (hit->control == HeadControl::button) {
        // Tracks are added or removed only once playback has stopped. The chevron's branch has no
        // such wait, so folding takes effect at once.
        auto stopping = project->previewController().stop();
        co_await stopping;
        if (track->isMain) {
            // Opens the kind first; while it is folded, the row of the new track would stay
            // hidden.
            project->setFolded(kind, false);
            ChangeStack::instance().add(project->addTrack(kind));
        } else {
            ChangeStack::instance().addGroup(_removeTrackChanges(*project, track));
        }
    } else {
        project->setFolded(kind, !project->isFolded(kind));
    }
    project->timelineNotifier.update();
}

// Only the heads draw the chevrons: a hover repaints them and leaves the timeline alone.
void TrackHeadWidget::_onHover(QPointF p) {
    EditTrackPtr track = chevronAt(rows(), p);
    // Nothing to do when the pointer is still over no chevron, or over the same one with its flag
    // set. If the flag has been cleared elsewhere, the code below sets it again and repaints.
    if (track == _hoveredTrack && (!track || track->hovered)) return;
    if (track != _hoveredTrack && _hoveredTrack) _hoveredTrack->hovered = false;
    _hoveredTrack = std::move(track);
    if (_hoveredTrack) _hoveredTrack->hovered = true;
    update();
}

void TrackHeadWidget::_onExit() {
    if (!_hoveredTrack) return;
    _hoveredTrack->hovered = false;
    _hoveredTrack.reset();
    update();
}

// Tries the kept picture first and otherwise draws straight onto the widget. Until the icons count
// as loaded, an empty map stands in, and the main rows are painted without icons.
void TrackHeadWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    static const std::map<EditTrackType, QImage> none;
    const std::map<EditTrackType, QImage>& icons = _iconsLoaded ? _icons : none;
    if (_paintPicture(painter, icons)) return;
    painter.fillRect(rect(), Qt::white);
    _TrackHeadPainter(icons, *_project, _viewport.offsetY()).paint(painter, size());
}

// All checks on the device come before any drawing, so a false return leaves the painter untouched
// and the caller can paint the column itself. When only the inputs match the stored ones, the cost
// is building the rows and one image copy.
bool TrackHeadWidget::_paintPicture(QPainter& painter, const std::map<EditTrackType, QImage>& icons) {
    const QTransform device = painter.deviceTransform();
    // A shift by whole pixels, such as (0, 40), maps each picture pixel onto one device pixel; a
    // shift of 40.5 or a scale would need resampling, and opacity or another composition mode
    // would blend the picture as a whole.
    if (device.type() > QTransform::TxTranslate || device.dx() != std::floor(device.dx()) ||
        device.dy() != std::floor(device.dy()) || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (!target || target->devType() != QInternal::Image) return false;
    const QImage::Format format = static_cast<const QImage*>(target)->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) || size().isEmpty())
        return false;

    const double offsetY = _viewport.offsetY();
    const S* s = S::maybeOf();
    std::vector<_PictureRow> rows;
    for (const HeadRow& row : headRows(*_project, offsetY))
        rows.push_back({row.track->type, row.bottom, row.middle, row.isMain, row.showsChevron, row.folded,
                        row.track->hovered, s ? labelOf(row.track->type, *s) : QString()});
    // Whatever changes the look of the heads must be part of this comparison. An input that the
    // painter reads but _PictureRow leaves out would keep an outdated picture on screen.
    if (_picture.image.isNull() || _picture.size != size() || _picture.iconsLoaded != _iconsLoaded ||
        _picture.rows != rows) {
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        QPainter drawing(&image);
        // A new painter starts with its own default hints; taking over the target's keeps the
        // picture's edges and text like those of direct drawing.
        drawing.setRenderHints(painter.renderHints());
        drawing.fillRect(image.rect(), Qt::white);
        _TrackHeadPainter(icons, *_project, offsetY).paint(drawing, size());
        drawing.end();
        // Drawn over opaque white, every pixel is opaque: the same words as RGB32, which the
        // device copies by rows.
        image.reinterpretAsFormat(QImage::Format_RGB32);
        _picture = {std::move(image), size(), _iconsLoaded, std::move(rows)};
    }
    painter.drawImage(QPointF(0, 0), _picture.image);
    return true;
}

void TrackHeadWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) _pressAt = event->position().toPoint();
}

void TrackHeadWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_pressAt) return;
    // Compares the press and release points by the sum of their x and y distances: from (10, 10)
    // to (14, 13) gives 7, still a click if the platform's drag distance is 10.
    const bool dragged =
        (event->position().toPoint() - *_pressAt).manhattanLength() >= QApplication::startDragDistance();
    // Cleared before either outcome, so one press can lead to one click at most.
    _pressAt.reset();
    if (dragged) return;
    const QPointF p = event->position();
    detach([this, p] { return _onTapUp(p); }, "track head click");
}

void TrackHeadWidget::mouseMoveEvent(QMouseEvent* event) { _onHover(event->position()); }

void TrackHeadWidget::enterEvent(QEnterEvent* event) { _onHover(event->position()); }

void TrackHeadWidget::leaveEvent(QEvent*) { _onExit(); }

} // namespace tressel
