#pragma once
// ResourceTransitionPage: the second page of the resource browser: the 14 transitions as a grid
// of icons with names (TransitionList), to drag onto the timeline. UI thread only.
#include <QList>
#include <QWidget>
#include <memory>

#include "tressel/ui/view_model/transition_data.h"

namespace tressel {

class TransitionList;

// The transitions in the page's fixed order, named in the running language, each with its icon
// "assets/images/transition/<id>.png".
QList<std::shared_ptr<TransitionData>> transitionResources();

class ResourceTransitionPage : public QWidget {
    Q_OBJECT
public:
    explicit ResourceTransitionPage(QWidget* parent = nullptr);

    TransitionList* list() const { return _list; }

private:
    TransitionList* _list;
};

} // namespace tressel
