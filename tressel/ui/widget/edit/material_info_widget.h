#pragma once
// MaterialInfoWidget: the name and path rows of the media and audio panels.
//
// Every edit of the name field that leaves a text other than the slice's name, and other than
// empty, renames the slice at once; the edits made while the field keeps the focus are one undo
// step (NameChange from the name before them), and Enter records nothing more. Space, Z, Y and Enter
// typed there stay with the field (the application's shortcuts do not see them). The path is
// one line of selectable text that shows its end. The owner says which slice it shows and
// when to put the slice's name back into the field. UI thread only.
#include <QWidget>

#include "tressel/ui/view_model/edit_slice.h"
#include "tressel/undo/change.h"

class QLineEdit;

namespace tressel {

class ScrollTextWidget;

class MaterialInfoWidget : public QWidget {
    Q_OBJECT
public:
    // Labels in a column `labelWidth` wide, then `gap` pixels, then the field or the path.
    MaterialInfoWidget(int labelWidth, int gap, QWidget* parent = nullptr);

    void setSlice(EditSlicePtr slice) {
        _slice = std::move(slice);
        _step.reset();
    }
    // Puts the slice's name into the field when the field shows another text; no undo step.
    void showName();
    void showPath(const QString& path);

    QLineEdit* nameField() const { return _name; }
    ScrollTextWidget* pathText() const { return _path; }

    void _addContentChange(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditSlicePtr _slice;
    // The step of the name's edits since the field took the focus, and the name before it.
    std::weak_ptr<const ChangeList> _step;
    QString _stepBase;
    QLineEdit* _name;
    ScrollTextWidget* _path;
};

} // namespace tressel
