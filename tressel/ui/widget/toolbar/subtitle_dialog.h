#pragma once
// SubtitleDialog: makes a subtitle template, a material with a label and a text style that
// the user later drags onto the timeline.
//
// The style (family, size, colour, bold, italic, underline, strikeout) and the colour being
// picked are remembered for the rest of the run (SubtitleStyle::shared()), so the next opening
// starts with the last style; the label starts empty every time. Create hands the values to
// the owner's callback without waiting for it and closes the dialog; the close button and
// Cancel create nothing. A click beside the dialog does not close it. UI thread only.
#include <QCoro/QCoroTask>
#include <QColor>
#include <QPointer>
#include <QString>
#include <functional>

#include "tressel/ui/view_model/app_model.h"
#include "tressel/ui/widget/dialog/color_picker_dialog.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/parts/coustom_drop_down_menu.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tressel {

class CustomCheckBox;
class StyledIconButton;
class SystemFontSelector;

// The values every opening of the dialog shares for the whole run.
struct SubtitleStyle {
    double fontSize = 36;
    QString fontSizeEntry = QStringLiteral("36");
    QString fontFamily; // empty: the font selector picks the first installed family
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    QColor pickerColor{0xFF, 0x00, 0xFF, 0xFF};
    QColor currentColor{0xFF, 0x00, 0xFF, 0xFF};

    static SubtitleStyle& shared();
};

class SubtitleDialog : public FramedDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLabelLength = 30;

    // label, font family, font size, colour, bold, italic, underline, strikeout
    using CreateCallback = std::function<QCoro::Task<>(QString, QString, double, QColor, bool, bool, bool, bool)>;

    SubtitleDialog(CreateCallback onCreate, AppModel& appModel, QWidget* parent,
                   SubtitleStyle& style = SubtitleStyle::shared());

    // Sets the font family (the font selector's choice).
    void _onSelectFontFamily(const QString& family);
    // Sets the font size from a font-size entry; a text that is not an integer changes nothing.
    void _onSelect(const QString& entry);
    // Sets the colour being picked.
    void changeColor(const QColor& color);
    // The colour picker; completes when it closes.
    QCoro::Task<> _showColorPicker();
    void _focusTextField();
    void _clearText();
    void setEditing(bool editing);
    void create();

    bool isEditing() const { return _editing; }
    QString labelText() const;
    QLineEdit* labelField() const { return _labelField; }
    QWidget* labelRow() const { return _labelRow; }
    CustomCheckBox* editSwitch() const { return _editSwitch; }
    SystemFontSelector* fontSelector() const { return _fontSelector; }
    CoustomDropDownMenu<QString>* sizeMenu() const { return _sizeMenu; }
    StyledIconButton* boldButton() const { return _styleButtons[0]; }
    StyledIconButton* italicButton() const { return _styleButtons[1]; }
    StyledIconButton* underlineButton() const { return _styleButtons[2]; }
    StyledIconButton* strikeoutButton() const { return _styleButtons[3]; }
    QWidget* colorButton() const { return _colorButton; }
    QLabel* preview() const { return _preview; }
    QPushButton* createButton() const { return _create; }
    QPushButton* cancelButton() const { return _cancel; }
    const SubtitleStyle& style() const { return _style; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Brings every shown value to the style (the dialog's "rebuild").
    void _refresh();

    CreateCallback _onCreate;
    SubtitleStyle& _style;
    bool _editing = false;
    QWidget* _labelRow = nullptr;
    QLineEdit* _labelField = nullptr;
    CustomCheckBox* _editSwitch = nullptr;
    SystemFontSelector* _fontSelector = nullptr;
    CoustomDropDownMenu<QString>* _sizeMenu = nullptr;
    StyledIconButton* _styleButtons[4] = {};
    QWidget* _colorButton = nullptr;
    QLabel* _preview = nullptr;
    QPushButton* _create = nullptr;
    QPushButton* _cancel = nullptr;
};

} // namespace tressel
