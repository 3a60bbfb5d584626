#pragma once
// TransitionList: the transition grid, one painted scroll view over the page's 14 transitions.
//
// Cells are at most 94 pixels wide with a width-to-height ratio of 94 : 74; each shows the
// transition's icon in a frame over its name. The grid remembers one selected entry (none at
// first), marked by an orange frame: a click selects, and so does starting a drag, which
// carries the transition with its icon at 92 x 48. UI thread only.
#include <memory>

#include "tressel/ui/view_model/transition_data.h"
#include "tressel/ui/widget/resource/resource_grid.h"

namespace tressel {

class TransitionList : public ResourceGridView {
    Q_OBJECT
public:
    static constexpr double kMaxCellWidth = 94;
    static constexpr double kAspect = 94.0 / 74.0;
    static constexpr double kSpacing = 10;
    static constexpr double kNameLineHeight = 16;

    explicit TransitionList(QList<std::shared_ptr<TransitionData>> transitions, QWidget* parent = nullptr);

    const QList<std::shared_ptr<TransitionData>>& transitions() const { return _transitions; }
    int selectedIndex() const { return _selected; }

    std::optional<ResourceDragStart> dragStart(int index, QPoint hotSpot, Qt::KeyboardModifiers modifiers) override;

protected:
    GridGeometry layoutFor(double width) const override;
    void paintCell(QPainter& painter, int index, const QRectF& rect) override;
    void released(int index, QMouseEvent* event) override;

private:
    void select(int index);

    QList<std::shared_ptr<TransitionData>> _transitions;
    int _selected = -1;
};

} // namespace tressel
