#pragma once
// The pop-up menus of the resource browser's pages: a light grey list in a thin grey frame, its
// entries 25 pixels high in black 12-pixel text. The menu deletes itself when it closes; pages
// open it with popup(), never exec(). UI thread only.
class QMenu;
class QWidget;

namespace tressel {

QMenu* makeResourceMenu(QWidget* parent);

} // namespace tressel
