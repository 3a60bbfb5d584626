#pragma once
// SubtitleEditWidget: the property panel of the edited text slice.
//
// A "Param" tab over a scrolling column: the content field, then paired rows (font and font
// size, colour and text alpha, background and its alpha, border and its width, stroke and its
// alpha, the style toggles and the angle, and below a divider position and size), and Back at
// the bottom right. Every rule lives in SubtitleEditState: the widget hands it the controls'
// events and updates the controls in place when it redraws, so focus and cursor survive, and
// leaves the field being typed in alone. The
// colour swatches open the colour picker, awaited, never in a nested loop. UI thread only.
#include <QPlainTextEdit>
#include <QWidget>
#include <map>
#include <memory>

#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/view_model/edit_project.h"
#include "tressel/ui/widget/edit/subtitle_edit_state.h"
#include "tressel/ui/widget/parts/coustom_drop_down_menu.h"
#include "tressel/ui/widget/parts/image_button.h"

namespace tressel {

class CustomSpinBox;
class DialogButton;
class SystemFontSelector;
class TrackViewportModel;

// A swatch filled with one colour in a grey frame; pressing it opens the colour picker.
class ColorSwatch : public ImageButton {
    Q_OBJECT
public:
    ColorSwatch(QColor color, std::function<void()> onPressed, QWidget* parent);
    void setColor(const QColor& color);
    const QColor& color() const { return _color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
};

class SubtitleEditWidget : public QWidget {
    Q_OBJECT
public:
    using Number = SubtitleEditState::Number;
    using ColorRow = SubtitleEditState::ColorRow;
    using Toggle = SubtitleEditState::Toggle;

    // The frame colours of the content field, focused and not.
    static inline const QColor kFocusedFrame{0, 120, 215};
    static inline const QColor kFrame{122, 122, 122};

    SubtitleEditWidget(EditProjectPtr project, TrackViewportModel* viewport, AppModel& appModel,
                       QWidget* parent = nullptr);
    ~SubtitleEditWidget() override;

    SubtitleEditState& state() const { return *_state; }
    QPlainTextEdit* contentField() const { return _content; }
    SystemFontSelector* fontSelector() const { return _fontSelector; }
    CoustomDropDownMenu<QString>* fontSizeMenu() const { return _fontSize; }
    CustomSpinBox* numberBox(Number number) const { return _numbers.at(number); }
    ColorSwatch* swatch(ColorRow row) const { return _swatches.at(row); }
    // The style buttons (SelectableButton) and the two check boxes (CustomCheckBox).
    ImageButton* toggle(Toggle toggle) const { return _toggles.at(toggle); }
    DialogButton* backButton() const { return _back; }
    // The frame colour the content field has now.
    QColor contentFrameColor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _show();
    void _pickColor(ColorRow row);
    void _setContentFocused(bool focused);
    QWidget* _numberField(Number number, int width, QWidget* parent);

    std::unique_ptr<SubtitleEditState> _state;
    QPlainTextEdit* _content = nullptr;
    SystemFontSelector* _fontSelector = nullptr;
    CoustomDropDownMenu<QString>* _fontSize = nullptr;
    std::map<Number, CustomSpinBox*> _numbers;
    std::map<ColorRow, ColorSwatch*> _swatches;
    std::map<Toggle, ImageButton*> _toggles;
    DialogButton* _back = nullptr;
    bool _contentFocused = true;
    bool _focusTaken = false;
    // Set while the panel itself puts a family into the font selector: the selector's report
    // of the family it falls back to is not a choice of the user.
    bool _showingFamily = false;
};

} // namespace tressel
