#pragma once
// The entries of the transition panel's two lists: the fourteen transition kinds and the four
// ways a transition can sit on its cut. The display names follow the language at the moment a
// list is built. UI thread only.
#include <QList>
#include <QString>

namespace tressel {

// One transition kind: its shader name (the transition's type id) and its display name.
struct TransitionItem {
    QString shader;
    QString name;
    bool operator==(const TransitionItem& other) const { return shader == other.shader; }
};

// Where the cut lies in the transition.
struct TransitionAlignment {
    enum Index { center = 0, start = 1, end = 2, custom = 3 };
    int index = center;
    QString name;
    bool operator==(const TransitionAlignment& other) const { return index == other.index; }
};

inline QString toDropDownText(const TransitionItem& item) { return item.name; }
inline QString toDropDownText(const TransitionAlignment& alignment) { return alignment.name; }

// The kinds in the panel's order.
QList<TransitionItem> transitionItems();
// Centre, start, end, custom: an entry's position is its index.
QList<TransitionAlignment> transitionAlignments();

} // namespace tressel
