#include "tressel/ui/widget/home/home_panes.h"

#include <QPainter>

#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/edit_slice.h"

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

QWidget* makeEditPane(EditPaneKind kind, RootModels& models, QWidget* parent) {
    Q_UNUSED(models);
    const QColor white(Qt::white);
    switch (kind) {
    case EditPaneKind::resource: return new HomePane(QStringLiteral("ResourceWidget"), white, parent);
    case EditPaneKind::video: return new HomePane(QStringLiteral("VideoEditWidget"), white, parent);
    case EditPaneKind::image: return new HomePane(QStringLiteral("ImageEditWidget"), white, parent);
    case EditPaneKind::text: return new HomePane(QStringLiteral("SubtitleEditWidget"), white, parent);
    case EditPaneKind::audio: return new HomePane(QStringLiteral("AudioEditWidget"), white, parent);
    case EditPaneKind::transition: return new HomePane(QStringLiteral("TransitionEditWidget"), white, parent);
    case EditPaneKind::unknown: break;
    }
    return new HomePane(QStringLiteral("unknownEditPane"), QColor(Qt::red), parent);
}

QWidget* makeTrackPane(RootModels& models, QWidget* parent) {
    Q_UNUSED(models);
    return new HomePane(QStringLiteral("TrackWidget"), QColor(Qt::white), parent);
}

} // namespace tressel
