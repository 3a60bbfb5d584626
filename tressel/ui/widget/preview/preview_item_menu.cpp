/*
 * Builds the popup menu of one slice and shows it without waiting for a choice. The entries run
 * later from the triggered signal, so each first checks that project and slice still exist and
 * that the slice is still on a track, then acts through the viewport, the change stack or the
 * delete call.
 */
#include "tressel/ui/widget/preview/preview_item_menu.h"

#include <QMenu>
#include <functional>

#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/preview/preview_drop.h"
#include "tressel/undo/change_stack.h"

namespace tressel {

// The slice must not be null. The returned menu deletes itself after it hides, so a caller may not
// use the pointer past that, and `viewport` has to outlive the menu because the edit entry holds
// it as a plain pointer.
QMenu* _showContextMenu(QWidget* parent, const EditProjectPtr& project, TrackViewportModel* viewport,
                        const EditSlicePtr& slice, QPoint globalPos) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("previewItemMenu"));
    // A menu hides (it does not close) after an entry was chosen; it goes either way.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->setFont(style::uiFont(12));
    menu->setStyleSheet(QStringLiteral("QMenu { background: white; border: 1px solid #DDDDDD; padding: 0px; }"
                                       "QMenu::item { height: 25px; padding: 0px 20px; color: black; }"
                                       "QMenu::item:disabled { color: #B0B0B0; }"
                                       "QMenu::item:selected:enabled { background: #D1EEFF; }"));
    const bool enabled = slice->selected();
    // Weak references let the project and slice go while the menu is open.
    const std::weak_ptr<EditProject> weakProject = project;
    const std::weak_ptr<EditSlice> weakSlice = slice;
    auto addEntry = [&](const QString& text, std::function<void(const EditProjectPtr&, const EditSlicePtr&)> run) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, menu, [weakProject, weakSlice, run = std::move(run)] {
            const EditProjectPtr project = weakProject.lock();
            const EditSlicePtr slice = weakSlice.lock();
            // A slice can outlive its place in the project while another owner holds it; one on no
            // track is left alone.
            if (!project || !slice || !project->getSliceTrack(slice)) return;
            run(project, slice);
        });
    };
    const S& s = S::of(parent);
    addEntry(s.edit(), [viewport](const EditProjectPtr&, const EditSlicePtr& slice) {
        if (viewport) viewport->setEditingSlice(slice);
    });
    addEntry(s.upLevel(), [](const EditProjectPtr& project, const EditSlicePtr& slice) {
        ChangeStack::instance().addGroup(project->moveToPrevious(slice));
    });
    addEntry(s.downLevel(), [](const EditProjectPtr& project, const EditSlicePtr& slice) {
        ChangeStack::instance().addGroup(project->moveToNext(slice));
    });
    addEntry(s.delete_(), [](const EditProjectPtr& project, const EditSlicePtr& slice) {
        _deleteSelectedSlice(project, slice);
    });
    menu->popup(globalPos);
    return menu;
}

} // namespace tressel
