/*
 * Builds a subtitle template from a label, font, size, style flags and colour, and hands it to a
 * callback. The style controls write into a SubtitleStyle, and _refresh then brings the controls
 * and the preview in line with it. That style is held by reference, so choices survive the dialog,
 * even a cancelled one, and the next dialog on the same object starts from them. The label lives
 * in its line edit alone, which is read-only until setEditing(true). create starts the callback as
 * a detached task and closes with 1; the cancel button closes with 0.
 */
#include "tressel/ui/widget/toolbar/subtitle_dialog.h"

#include <QColorDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/font/system_font_selector.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/parts/text_field_key_filter.h"

namespace tressel {
namespace {

// The 54 x 32 button filled with the template colour.
class ColorButton : public QWidget {
public:
    // The colour is passed as a function and asked for on each paint, so a plain update() is
    // enough after it changed.
    ColorButton(std::function<QColor()> color, std::function<void()> onPressed, QWidget* parent)
        : QWidget(parent), _color(std::move(color)), _onPressed(std::move(onPressed)) {
        setFixedSize(54, 32);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), _color());
        painter.setPen(QColor(0xDD, 0xDD, 0xDD));
        // A one pixel outline reaches one pixel beyond the rectangle's width and height, so both
        // are reduced to keep the right and lower edges visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Releasing outside the button calls the press off.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onPressed) _onPressed();
    }

private:
    std::function<QColor()> _color;
    std::function<void()> _onPressed;
};

// Bold, italic, underline, strikeout: the icon and its "_hover" image (on or under the pointer).
const char* const kStyleIcons[4][2] = {
    {"assets/images/font/jiacu.png", "assets/images/font/jiacu_hover.png"},
    {"assets/images/font/qingxie.png", "assets/images/font/qingxie_hover.png"},
    {"assets/images/font/xiahuaxian.png", "assets/images/font/xiahuaxian_hover.png"},
    {"assets/images/font/strikeout.png", "assets/images/font/strikeout_hover.png"}};

// The index must be 0 to 3 and is not checked.
QPixmap styleIcon(int index, bool hover) { return assetPixmap(QString::fromLatin1(kStyleIcons[index][hover ? 1 : 0])); }

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps a caption with markup characters from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style::uiFont(12));
    return label;
}

} // namespace

// One instance for the whole program, made on the first call; dialogs given it see each other's
// choices.
SubtitleStyle& SubtitleStyle::shared() {
    static SubtitleStyle style;
    return style;
}

SubtitleDialog::SubtitleDialog(CreateCallback onCreate, AppModel& appModel, QWidget* parent, SubtitleStyle& style)
    : FramedDialog(QSize(600, 330), parent), _onCreate(std::move(onCreate)), _style(style) {
    setObjectName(QStringLiteral("subtitleDialog"));
    const S& s = S::of(this);
    auto* column = titledColumn(s.creatTemplate());

    auto* content = new QVBoxLayout();
    content->setContentsMargins(20, 12, 20, 14);
    content->setSpacing(12);
    column->addLayout(content, 1);

    // Label row.
    _labelRow = new QWidget(this);
    auto* labelRow = new QHBoxLayout(_labelRow);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(6);
    _editSwitch = new CustomCheckBox(false, QSize(20, 20), [this] {
        // The switch follows _editing rather than a state of its own; setEditing sets its check
        // mark.
        if (_editing) {
            setEditing(false);
        } else {
            setEditing(true);
            _focusTextField();
        }
    }, _labelRow);
    labelRow->addWidget(_editSwitch);
    labelRow->addWidget(caption(s.label(), _labelRow));
    _labelField = new QLineEdit(_labelRow);
    _labelField->setObjectName(QStringLiteral("subtitleLabelField"));
    _labelField->setMaxLength(kMaxLabelLength);
    _labelField->setPlaceholderText(s.labelTooltip());
    _labelField->setFont(style::uiFont(12));
    _labelField->setFixedHeight(30);
    _labelField->installEventFilter(this);
    TextFieldKeyFilter::install(_labelField);
    // A double click on the field reaches the field itself, one beside it the row, so both are
    // watched.
    _labelRow->installEventFilter(this);
    labelRow->addWidget(_labelField, 1);
    content->addWidget(_labelRow);

    // Font row.
    auto* fontRow = new QHBoxLayout();
    fontRow->setSpacing(6);
    _preview = new QLabel(s.subtitleTemplate(), this); // the selector may report a family at once
    // An empty family means none was chosen yet and is passed as no value.
    _fontSelector = new SystemFontSelector(appModel, _style.fontFamily.isEmpty() ? std::nullopt : std::optional(_style.fontFamily),
                                           200, 240, [this](const QString& family) { _onSelectFontFamily(family); }, this);
    fontRow->addWidget(_fontSelector);
    fontRow->addStretch(1);
    fontRow->addWidget(caption(s.fontSize(), this));
    DropDownOptions options;
    options.menuHeight = 240;
    _sizeMenu = new CoustomDropDownMenu<QString>(
        [this](const QString& entry) { _onSelect(entry); }, 180, 28, _style.fontSizeEntry, fontSizes(), 24,
        [this](QPainter& painter, const QRect& rect, const QString& entry, bool hovered) {
            // The menu is asked for its value at each paint, so the highlight follows a later
            // setValue.
            const bool current = entry == _sizeMenu->value().value_or(QString());
            painter.fillRect(rect, current || hovered ? style::kBlue : style::kListGround);
            painter.setPen(current || hovered ? Qt::white : Qt::black);
            painter.setFont(style::uiFont(12));
            painter.drawText(rect.adjusted(8, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, entry);
        },
        options, this);
    fontRow->addWidget(_sizeMenu);
    content->addLayout(fontRow);

    // Style row.
    auto* styleRow = new QHBoxLayout();
    styleRow->setSpacing(10);
    for (int i = 0; i < 4; ++i) {
        _styleButtons[i] = new StyledIconButton(QSize(25, 25), styleIcon(i, false), styleIcon(i, true), [this, i] {
            // The order must match kStyleIcons and the flags in _refresh: button 2 shows the third
            // icon pair and toggles underline.
            bool* flags[4] = {&_style.bold, &_style.italic, &_style.underline, &_style.strikeout};
            *flags[i] = !*flags[i];
            _refresh();
        }, {}, this);
        styleRow->addWidget(_styleButtons[i]);
    }
    _colorButton = new ColorButton([this] { return _style.currentColor; }, [this] {
        detach([this, guard = QPointer<SubtitleDialog>(this)]() -> QCoro::Task<> {
            // The guard is tested before the first use of this, in case the dialog is gone when
            // the task runs.
            if (guard) {
                auto picking = _showColorPicker();
                co_await picking;
            }
        }, "colour picker");
    }, this);
    styleRow->addWidget(_colorButton);
    styleRow->addStretch(1);
    content->addLayout(styleRow);

    // Preview row.
    auto* previewRow = new QHBoxLayout();
    previewRow->addWidget(caption(s.preview(), this), 0, Qt::AlignVCenter);
    _preview->setParent(this);
    _preview->setObjectName(QStringLiteral("subtitlePreview"));
    _preview->setTextFormat(Qt::PlainText);
    _preview->setAlignment(Qt::AlignCenter);
    _preview->setContentsMargins(16, 28, 16, 28);
    // Without this the label would not paint the Window colour that _refresh puts in its palette.
    _preview->setAutoFillBackground(true);
    previewRow->addWidget(_preview, 1);
    content->addLayout(previewRow);

    // Buttons.
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _create = new QPushButton(s.create(), this);
    _create->setFont(style::uiFont(12));
    _create->setMinimumSize(80, 30);
    _create->setStyleSheet(QStringLiteral("QPushButton{color:white;background:#00A1FF;border:none;}"
                                          "QPushButton:hover{background:#0081DF;}"));
    connect(_create, &QPushButton::clicked, this, [this] { create(); });
    _cancel = new QPushButton(s.cancel(), this);
    _cancel->setFont(style::uiFont(12));
    _cancel->setMinimumSize(80, 30);
    _cancel->setStyleSheet(QStringLiteral("QPushButton{color:#999999;background:transparent;border:none;}"
                                          "QPushButton:hover{background:#DFDFDF;}"));
    connect(_cancel, &QPushButton::clicked, this, [this] { done(0); });
    buttons->addWidget(_create);
    buttons->addSpacing(16);
    buttons->addWidget(_cancel);
    buttons->addStretch(1);
    content->addLayout(buttons);

    // Gives the label field its read-only look and focus policy; _refresh then shows the stored
    // style in the controls built above.
    setEditing(false);
    _refresh();
}

QString SubtitleDialog::labelText() const { return _labelField->text(); }

void SubtitleDialog::setEditing(bool editing) {
    _editing = editing;
    _editSwitch->setChecked(editing);
    _labelField->setReadOnly(!editing);
    _labelField->setClearButtonEnabled(editing);
    // NoFocus keeps both Tab and clicks from entering the field while it is read-only.
    _labelField->setFocusPolicy(editing ? Qt::StrongFocus : Qt::NoFocus);
    _labelField->setStyleSheet(editing ? QStringLiteral("QLineEdit{border:1px solid #0078D7;background:white;}")
                                       : QStringLiteral("QLineEdit{border:none;background:#EEEEEE;color:#666666;}"));
    // Changing the policy does not take away a focus the field already has.
    if (!editing && _labelField->hasFocus()) _labelField->clearFocus();
}

// The focus is set from the event loop, after the click being handled has finished its own focus
// changes. With the field as context the timer is dropped if the field is destroyed.
void SubtitleDialog::_focusTextField() {
    QPointer<QLineEdit> field(_labelField);
    QTimer::singleShot(0, field, [field] {
        if (field) field->setFocus(Qt::OtherFocusReason);
    });
}

void SubtitleDialog::_clearText() { _labelField->clear(); }

bool SubtitleDialog::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == _labelRow || watched == _labelField) && event->type() == QEvent::MouseButtonDblClick) {
        if (!_editing) {
            setEditing(true);
            _focusTextField();
            // Consumed, so the field does not also handle the double click. While editing it
            // passes through and selects a word as usual.
            return true;
        }
    }
    return FramedDialog::eventFilter(watched, event);
}

void SubtitleDialog::_onSelectFontFamily(const QString& family) {
    try {
        // Stored before the refresh, so the family stays chosen even if the refresh throws; the
        // error is logged and goes no further.
        _style.fontFamily = family;
        _refresh();
    } catch (const std::exception& e) {
        qDebug().noquote() << "onSelectFontFamily error:" << e.what();
    }
}

void SubtitleDialog::_onSelect(const QString& entry) {
    bool ok = false;
    const int size = entry.trimmed().toInt(&ok);
    // Text that is no whole number, such as "10.5", leaves the size unchanged.
    if (!ok) return;
    _style.fontSize = size;
    _refresh();
}

// Records the picker's colour only; the template colour changes when the picker is confirmed.
void SubtitleDialog::changeColor(const QColor& color) { _style.pickerColor = color; }

QCoro::Task<> SubtitleDialog::_showColorPicker() {
    QPointer<SubtitleDialog> self(this);
    // The picker starts from its last colour, which may differ from the template colour after a
    // cancelled choice.
    auto* picker = new ColorPickerDialog(_style.pickerColor, [this, self](const QColor& c) {
        if (self) changeColor(c);
    }, this);
    auto showing = openDialog(picker);
    const int code = co_await showing;
    // The dialog can be destroyed while the picker is open; no member may be touched before this
    // test.
    if (!self) co_return;
    // Code 1 takes over the picked colour; with another code the template keeps its own.
    if (code == 1) {
        _style.currentColor = _style.pickerColor;
        _refresh();
    }
}

void SubtitleDialog::create() {
    if (_onCreate) {
        // Callback, label and style are copied because the task can run on after the dialog has
        // closed. Later changes to the shared style do not reach it.
        auto onCreate = _onCreate;
        detach([onCreate, label = labelText(), s = _style]() {
            return onCreate(label, s.fontFamily, s.fontSize, s.currentColor, s.bold, s.italic, s.underline, s.strikeout);
        }, "subtitle template");
    }
    // Closes without waiting for the callback, so its outcome cannot keep the dialog open.
    done(1);
}

// Writes the style into each control that exists. The font selector may report a family during its
// own construction, before the controls after it are built, hence the null tests. If no size entry
// matches, the previous entry stays.
void SubtitleDialog::_refresh() {
    // The size list shows the first entry whose integer value is the size's integer part.
    const int whole = int(_style.fontSize);
    for (const QString& entry : fontSizes()) {
        if (entry.toInt() == whole) {
            _style.fontSizeEntry = entry;
            break;
        }
    }
    if (_sizeMenu) _sizeMenu->setValue(_style.fontSizeEntry);
    if (_fontSelector && !_style.fontFamily.isEmpty()) {
        const auto shown = _fontSelector->selected();
        // Set only when it differs, so a family the selector has just reported is not sent back to
        // it.
        if (!shown || shown->name != _style.fontFamily) _fontSelector->setValue(_style.fontFamily);
    }
    const bool flags[4] = {_style.bold, _style.italic, _style.underline, _style.strikeout};
    for (int i = 0; i < 4; ++i) {
        if (!_styleButtons[i]) continue;
        // A flag that is on uses the hover image for both states, so that button looks the same
        // under the pointer.
        _styleButtons[i]->setImages(styleIcon(i, flags[i]), styleIcon(i, true));
    }
    if (_colorButton) _colorButton->update();
    if (_preview) {
        // A size that rounds to 0 or less is raised to 1, since a font needs a positive size.
        QFont font = style::uiFont(std::max(1, int(std::lround(_style.fontSize))),
                                   _style.bold ? QFont::Bold : QFont::Normal, _style.fontFamily);
        font.setItalic(_style.italic);
        font.setUnderline(_style.underline);
        font.setStrikeOut(_style.strikeout);
        _preview->setFont(font);
        QPalette palette = _preview->palette();
        palette.setColor(QPalette::Window, QColor(0xCC, 0xCC, 0xCC));
        palette.setColor(QPalette::WindowText, _style.currentColor);
        _preview->setPalette(palette);
    }
}

} // namespace tressel
