#pragma once
// TransitionEditWidget: the property panel of the edited transition.
//
// Top to bottom: the side label; the type dropdown; the duration field with its unit; the
// alignment dropdown and the cut slider; below the free space a two-line tip; Back at the
// bottom right. Every rule lives in TransitionEditState: the widget hands it the controls'
// events and, when it asks, updates the controls in place, so the duration field keeps its
// focus and cursor. UI thread only.
#include <QWidget>
#include <memory>

#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/edit/transition_choices.h"
#include "tressel/ui/widget/edit/transition_edit_state.h"
#include "tressel/ui/widget/parts/coustom_drop_down_menu.h"

class QLabel;

namespace tressel {

class CustomSlider;
class CustomSpinBox;
class DialogButton;
class TrackViewportModel;

// One centred line of three runs, the middle one bold.
class TipLine : public QWidget {
    Q_OBJECT
public:
    TipLine(QString left, QString bold, QString right, QWidget* parent);
    // Where the bold run is drawn.
    QRect boldRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont _font, _boldFont;
    QString _left, _bold, _right;
};

class TransitionEditWidget : public QWidget {
    Q_OBJECT
public:
    TransitionEditWidget(EditProjectPtr project, TrackViewportModel* viewport, QWidget* parent = nullptr);
    ~TransitionEditWidget() override;

    TransitionEditState& state() const { return *_state; }
    QLabel* sideLabel() const { return _sideLabel; }
    CoustomDropDownMenu<TransitionItem>* typeMenu() const { return _typeMenu; }
    CustomSpinBox* durationBox() const { return _durationBox; }
    CoustomDropDownMenu<TransitionAlignment>* alignmentMenu() const { return _alignmentMenu; }
    CustomSlider* slider() const { return _slider; }
    TipLine* tip() const { return _tip; }
    DialogButton* backButton() const { return _back; }
    // The width of the label column: wider for the English labels.
    static int labelColumnWidth();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _show();

    std::unique_ptr<TransitionEditState> _state;
    QLabel* _sideLabel = nullptr;
    CoustomDropDownMenu<TransitionItem>* _typeMenu = nullptr;
    CustomSpinBox* _durationBox = nullptr;
    CoustomDropDownMenu<TransitionAlignment>* _alignmentMenu = nullptr;
    CustomSlider* _slider = nullptr;
    TipLine* _tip = nullptr;
    DialogButton* _back = nullptr;
};

} // namespace tressel
