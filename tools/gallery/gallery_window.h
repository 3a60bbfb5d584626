#pragma once
// The gallery's one window: every control of the program in its real sizes, with buttons
// that open the message and progress dialogs.
#include <QWidget>
#include <memory>

#include "tressel/ui/view_model/app_model.h"

namespace tressel {

class CustomSpinBox;
class SystemFontSelector;
template <typename T>
class CoustomDropDownMenu;

class GalleryWindow : public QWidget {
    Q_OBJECT
public:
    explicit GalleryWindow(QWidget* parent = nullptr);

    // Opens the font list, so that it shows in a screenshot.
    void openFontList();
    // Opens the two message dialogs' long (wrapping) variant.
    void openLongMessage();
    void openShortMessage();
    void openProgress();

private:
    AppModel _model;
    SystemFontSelector* _fontSelector = nullptr;
    double _progress = 0;
};

} // namespace tressel
