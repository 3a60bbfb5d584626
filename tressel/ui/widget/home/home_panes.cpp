/*
 * Chooses the panel for the edited slice and builds the widgets that fill the main window's panes.
 * Choosing and building are separate steps, so a caller can compare the new kind with the one it
 * shows and build only when they differ. Each new widget is handed the given parent, which owns it
 * under Qt's rules.
 */
#include "tressel/ui/widget/home/home_panes.h"

#include <QPainter>

#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/edit_slice.h"
#include "tressel/ui/widget/edit/audio_edit_widget.h"
#include "tressel/ui/widget/edit/media_pages_widget.h"
#include "tressel/ui/widget/edit/subtitle_edit_widget.h"
#include "tressel/ui/widget/edit/transition_edit_widget.h"
#include "tressel/ui/widget/track/track_widget.h"
#include "tressel/ui/widget/home/home_widget.h"
#include "tressel/ui/widget/resource/resource_widget.h"

namespace tressel {

EditPaneKind editPaneKindOf(const std::shared_ptr<EditSlice>& slice) {
    if (!slice) return EditPaneKind::resource;
    switch (slice->type()) {
    case EditSliceType::video: return EditPaneKind::video;
    case EditSliceType::image: return EditPaneKind::image;
    case EditSliceType::text: return EditPaneKind::text;
    case EditSliceType::audio:
    case EditSliceType::music: return EditPaneKind::audio;
    case EditSliceType::transition: return EditPaneKind::transition;
    // Leaves the switch like any value without a case of its own, so both end at the unknown kind
    // below. With no default label, compilers can warn when a new slice type is not handled here.
    case EditSliceType::unknow: break;
    }
    return EditPaneKind::unknown;
}

HomePane::HomePane(const QString& name, QColor ground, QWidget* parent) : QWidget(parent), _ground(ground) {
    setObjectName(name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void HomePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), _ground);
}

// The models' viewport must be set for the video, image and audio panels, which take it by
// reference; the text panel needs the app model in the same way.
QWidget* makeEditPane(EditPaneKind kind, RootModels& models, const HomeServices& services, QWidget* parent) {
    const QColor white(Qt::white);
    switch (kind) {
    case EditPaneKind::resource: return new ResourceWidget(models, services.resource, parent);
    case EditPaneKind::video: return new VideoEditWidget(models.project, *models.viewport, parent);
    case EditPaneKind::image: return new ImageEditWidget(models.project, *models.viewport, parent);
    case EditPaneKind::text:
        return new SubtitleEditWidget(models.project, models.viewport.get(), *models.appModel, parent);
    case EditPaneKind::audio: return new AudioEditWidget(*models.viewport, parent);
    case EditPaneKind::transition: return new TransitionEditWidget(models.project, models.viewport.get(), parent);
    case EditPaneKind::unknown: break;
    }
    // Reached for the unknown kind, so the caller gets a widget for its layout and not null.
    return new HomePane(QStringLiteral("unknownEditPane"), QColor(Qt::red), parent);
}

QWidget* makeTrackPane(RootModels& models, QWidget* parent) {
    return new TrackWidget(models.project, *models.viewport, parent);
}

} // namespace tressel
