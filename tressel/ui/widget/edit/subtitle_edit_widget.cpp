/*
 * Builds the panel that edits one text slice and keeps its controls in step with a
 * SubtitleEditState. The constructor makes the state first, then the controls, which forward the
 * user's input to it. The state answers through two callbacks, redraw and replaceContent, and
 * _show copies the shown values back into the controls. The maps of number boxes, swatches and
 * toggles are filled while the rows are built and read with at(), so a control must be registered
 * before the first _show.
 */
#include "tressel/ui/widget/edit/subtitle_edit_widget.h"

#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/widget/dialog/color_picker_dialog.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/edit/panel_parts.h"
#include "tressel/ui/widget/font/system_font_selector.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"
#include "tressel/ui/widget/parts/scroll_keys.h"
#include "tressel/ui/widget/parts/text_field_key_filter.h"

namespace tressel {

namespace {

constexpr int kStyleBoxWidth = 90;
constexpr int kPlaceBoxWidth = 50;

// One line of two halves, each left-aligned in its half.
struct PairedRow {
    QHBoxLayout* line;
    QHBoxLayout* left;
    QHBoxLayout* right;
};

// Both halves get stretch factor 1, so they share the line's width, and each holds a stretch that
// takes the spare room on its right. A call to put inserts just before that stretch: the first
// widget goes to index 0, the second to index 1.
PairedRow pairedRow(QVBoxLayout* column) {
    PairedRow row{new QHBoxLayout, new QHBoxLayout, new QHBoxLayout};
    for (QHBoxLayout* half : {row.left, row.right}) {
        half->setSpacing(6);
        half->addStretch(1);
        row.line->addLayout(half, 1);
    }
    row.line->setSpacing(12);
    column->addLayout(row.line);
    return row;
}

// Adds to a half ahead of its closing stretch.
void put(QHBoxLayout* half, QWidget* widget) { half->insertWidget(half->count() - 1, widget); }

// Truncates instead of rounding, so 23.9 reads "23". The text carries no decimals, and the size
// menu marks its current row by comparing such strings.
QString fontSizeText(double size) { return QString::number(std::int64_t(std::trunc(size))); }

QString fontImage(const char* name, bool hover) {
    return QStringLiteral("assets/images/font/%1%2.png").arg(QLatin1String(name), hover ? "_hover" : "");
}

} // namespace

ColorSwatch::ColorSwatch(QColor color, std::function<void()> onPressed, QWidget* parent)
    : ImageButton(QSize(70, 32), std::move(onPressed), parent), _color(std::move(color)) {}

void ColorSwatch::setColor(const QColor& color) {
    if (_color == color) return;
    _color = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), _color);
    painter.setPen(isHovered() ? style::kBlue : style::kGrey);
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height. Shrunk by
    // one, the 70 by 32 swatch keeps its right and bottom edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

SubtitleEditWidget::SubtitleEditWidget(EditProjectPtr project, TrackViewportModel* viewport, AppModel& appModel,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SubtitleEditWidget"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The
    // selector by object name keeps the white background from spreading to the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SubtitleEditWidget { background: white; }"));
    _state = std::make_unique<SubtitleEditState>(std::move(project), viewport, appModel.fontFamilies());
    const S& s = S::of(this);
    const SubtitleShownValues& v = _state->shown();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 20, 20);
    outer->setSpacing(0);

    // The one tab: its name in blue over a blue line.
    auto* tab = panelLabel(s.param(), this, 14);
    tab->setObjectName(QStringLiteral("paramTab"));
    tab->setStyleSheet(QStringLiteral("color: #009FFF;"));
    tab->setContentsMargins(12, 8, 12, 6);
    auto* underline = new QFrame(this);
    underline->setObjectName(QStringLiteral("paramTabLine"));
    underline->setFixedHeight(2);
    underline->setStyleSheet(QStringLiteral("background: #009FFF;"));
    auto* tabColumn = new QVBoxLayout;
    tabColumn->setSpacing(0);
    tabColumn->addWidget(tab);
    tabColumn->addWidget(underline);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 0, 0);
    header->addLayout(tabColumn);
    header->addStretch(1);
    outer->addLayout(header);

    auto* scroll = new QScrollArea(this);
    passScrollKeys(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #subtitleRows { background: white; }"));
    auto* rows = new QWidget(scroll);
    rows->setObjectName(QStringLiteral("subtitleRows"));
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(20, 12, 0, 12);
    column->setSpacing(12);
    scroll->setWidget(rows);
    outer->addWidget(scroll, 1);

    _content = new QPlainTextEdit(rows);
    _content->setFixedHeight(120);
    _content->setFont(style::uiFont(14));
    // Set before textChanged is connected below, so the first fill is not reported to the state as
    // an edit. Without a slice the field starts empty.
    _content->setPlainText(_state->slice() ? _state->slice()->contextText : QString());
    _content->installEventFilter(this);
    TextFieldKeyFilter::install(_content);
    connect(_content, &QPlainTextEdit::textChanged, this, [this] { _state->onContentChanged(_content->toPlainText()); });
    column->addWidget(_content);
    _setContentFocused(true);

    PairedRow font = pairedRow(column);
    put(font.left, panelLabel(s.font(), rows));
    // Raised around the constructor as well, so that a family reported from inside it is not
    // passed on as a choice.
    _showingFamily = true;
    _fontSelector = new SystemFontSelector(appModel, v.fontFamily, 200, 240, [this](const QString& family) {
        if (!_showingFamily) _state->onFontFamilyChosen(family);
    }, rows);
    _showingFamily = false;
    put(font.left, _fontSelector);
    put(font.right, panelLabel(s.wordSize(), rows));
    DropDownOptions sizeOptions;
    sizeOptions.menuHeight = 240;
    _fontSize = new CoustomDropDownMenu<QString>(
        [this](const QString& entry) { _state->onFontSizeChosen(entry); }, 94, 28, fontSizeText(v.fontSize),
        fontSizes(), 24,
        [this](QPainter& painter, const QRect& rect, const QString& entry, bool hovered) {
            paintChoiceRow(painter, rect, entry, _fontSize->value() == entry, hovered);
        },
        sizeOptions, rows);
    put(font.right, _fontSize);

    auto swatch = [&](ColorRow row, QColor color) {
        auto* widget = new ColorSwatch(std::move(color), [this, row] { _pickColor(row); }, rows);
        _swatches[row] = widget;
        return widget;
    };
    // Stored as an ImageButton pointer; _show casts it back to CustomCheckBox for the border and
    // outline toggles, so only those two may be made here.
    auto check = [&](Toggle toggle, bool checked) {
        auto* box = new CustomCheckBox(checked, QSize(20, 20), [this, toggle] { _state->onToggle(toggle); }, rows);
        _toggles[toggle] = box;
        return box;
    };

    PairedRow color = pairedRow(column);
    put(color.left, panelLabel(s.color(), rows));
    put(color.left, swatch(ColorRow::text, v.color));
    put(color.right, panelLabel(s.tranparent(QString()), rows));
    put(color.right, _numberField(Number::textAlpha, kStyleBoxWidth, rows));

    PairedRow background = pairedRow(column);
    put(background.left, panelLabel(s.background(), rows));
    put(background.left, swatch(ColorRow::background, v.backgroundColor));
    put(background.right, panelLabel(s.backgroundTransparent(), rows));
    put(background.right, _numberField(Number::backgroundAlpha, kStyleBoxWidth, rows));

    // Labels and state names are crossed in the next two rows: the one labelled outline() edits
    // the border values, and the one labelled shadow() edits the outline values.
    PairedRow border = pairedRow(column);
    put(border.left, check(Toggle::border, v.enableBorder));
    put(border.left, panelLabel(s.outline(), rows));
    put(border.left, swatch(ColorRow::border, v.borderColor));
    put(border.right, panelLabel(s.strokWidth(), rows));
    put(border.right, _numberField(Number::borderWidth, kStyleBoxWidth, rows));

    PairedRow stroke = pairedRow(column);
    put(stroke.left, check(Toggle::outline, v.enableOutline));
    put(stroke.left, panelLabel(s.shadow(), rows));
    put(stroke.left, swatch(ColorRow::outline, v.outlineColor));
    put(stroke.left, panelLabel(s.strokWidth(), rows));
    put(stroke.left, _numberField(Number::outlineWidth, kStyleBoxWidth, rows));
    put(stroke.right, panelLabel(s.tranparent(QString()), rows));
    put(stroke.right, _numberField(Number::outlineAlpha, kStyleBoxWidth, rows));

    PairedRow styles = pairedRow(column);
    const struct {
        Toggle toggle;
        const char* image;
        bool on;
    } buttons[] = {{Toggle::bold, "jiacu", v.bold},
                   {Toggle::italic, "qingxie", v.italic},
                   {Toggle::underline, "xiahuaxian", v.underline},
                   {Toggle::strikeout, "strikeout", v.strikeout}};
    for (const auto& b : buttons) {
        const QPixmap hover = assetPixmap(fontImage(b.image, true));
        // The handler copies the toggle out of b, because the table b refers to is gone once the
        // constructor ends, while the button lives on.
        auto* button = new SelectableButton(QSize(25, 25), assetPixmap(fontImage(b.image, false)), hover, hover, b.on,
                                            [this, t = b.toggle] { _state->onToggle(t); }, rows);
        _toggles[b.toggle] = button;
        put(styles.left, button);
    }
    put(styles.right, panelLabel(s.sourceRotate(QString()), rows));
    put(styles.right, _numberField(Number::angle, kStyleBoxWidth, rows));

    auto* divider = new QFrame(rows);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #DDDDDD;"));
    column->addWidget(divider);

    PairedRow place = pairedRow(column);
    put(place.left, panelLabel(s.sourcePos(QString()), rows));
    put(place.left, panelLabel(QStringLiteral("X"), rows));
    put(place.left, _numberField(Number::x, kPlaceBoxWidth, rows));
    put(place.left, panelLabel(QStringLiteral("Y"), rows));
    put(place.left, _numberField(Number::y, kPlaceBoxWidth, rows));
    put(place.right, panelLabel(s.sourceSize(QString()), rows));
    put(place.right, panelLabel(s.width(), rows));
    put(place.right, _numberField(Number::width, kPlaceBoxWidth, rows));
    put(place.right, panelLabel(s.height(), rows));
    put(place.right, _numberField(Number::height, kPlaceBoxWidth, rows));
    column->addStretch(1);

    auto* backRow = new QHBoxLayout;
    backRow->setContentsMargins(0, 10, 0, 0);
    backRow->addStretch(1);
    _back = makeBackButton(this);
    connect(_back, &QPushButton::clicked, this, [this] { _state->back(); });
    backRow->addWidget(_back);
    outer->addLayout(backRow);

    // Connected last, when the controls the callbacks touch exist. setPlainText emits textChanged,
    // so text put in by the state comes back to it through onContentChanged.
    _state->replaceContent = [this](const QString& text) { _content->setPlainText(text); };
    _state->redraw = [this] { _show(); };
    // The number boxes were built holding their lower limit; this first pass gives them the
    // state's values.
    _show();
}

// Both callbacks capture the panel. They are cleared while the state is still alive, so nothing it
// does during its own destruction can call back into a panel half taken down.
SubtitleEditWidget::~SubtitleEditWidget() {
    _state->redraw = nullptr;
    _state->replaceContent = nullptr;
}

// Makes the box for one number, registers it for _show and returns the frame to put in the row.
// Changes of value go to onNumberChanged, the end of an edit to onNumberFinished. The limits are
// read once here; _show reads them again for width and height only.
QWidget* SubtitleEditWidget::_numberField(Number number, int width, QWidget* parent) {
    const auto [low, high] = _state->rangeOf(number);
    CustomSpinBox::Options options;
    options.onEditFinished = [this, number](int value) { _state->onNumberFinished(number, value); };
    auto* box = new CustomSpinBox(
        low, high, [this, number](int value) { _state->onNumberChanged(number, value); }, 1, low, options);
    _numbers[number] = box;
    return new SpinBoxFrame(box, QSize(width, 24), parent);
}

void SubtitleEditWidget::_show() {
    const SubtitleShownValues& v = _state->shown();
    // The selector is touched only when it has no family or a different one. If it fell back to
    // another family the names still differ, so the next redraw tries again, and the flag keeps
    // the fallback unreported.
    const auto selected = _fontSelector->selected();
    if (!selected || selected->name != v.fontFamily) {
        _showingFamily = true;
        _fontSelector->setValue(v.fontFamily);
        _showingFamily = false;
    }
    _fontSize->setValue(fontSizeText(v.fontSize));
    _swatches.at(ColorRow::text)->setColor(v.color);
    _swatches.at(ColorRow::background)->setColor(v.backgroundColor);
    _swatches.at(ColorRow::border)->setColor(v.borderColor);
    _swatches.at(ColorRow::outline)->setColor(v.outlineColor);

    const std::pair<Number, std::int64_t> numbers[] = {
        {Number::textAlpha, v.textAlpha},       {Number::backgroundAlpha, v.backgroundAlpha},
        {Number::borderWidth, v.borderWidth},   {Number::outlineWidth, v.outlineWidth},
        {Number::outlineAlpha, v.outlineAlpha}, {Number::angle, v.angle},
        {Number::x, v.x},                       {Number::y, v.y},
        {Number::width, v.width},               {Number::height, v.height}};
    const auto typed = _state->typedNumber();
    for (const auto& [number, value] : numbers) {
        CustomSpinBox* box = _numbers.at(number);
        // Width and height limits are read anew at each redraw. This comes before the check for
        // the typed field, so its limits move too, and before the text is written, so the value
        // meets the new limits.
        if (number == Number::width || number == Number::height) {
            const auto [low, high] = _state->rangeOf(number);
            box->setRange(low, high);
        }
        // The field being typed in keeps the user's text.
        if (number == typed) continue;
        const QString text = QString::number(value);
        if (box->text() != text) box->setText(text);
    }

    const std::pair<Toggle, bool> styles[] = {
        {Toggle::bold, v.bold}, {Toggle::italic, v.italic}, {Toggle::underline, v.underline}, {Toggle::strikeout, v.strikeout}};
    // The casts here and below rely on what the constructor stored: SelectableButton under these
    // four toggles, CustomCheckBox under border and outline. Another type under one of these keys
    // would be undefined behaviour.
    for (const auto& [toggle, on] : styles) static_cast<SelectableButton*>(_toggles.at(toggle))->setSelected(on);
    static_cast<CustomCheckBox*>(_toggles.at(Toggle::border))->setChecked(v.enableBorder);
    static_cast<CustomCheckBox*>(_toggles.at(Toggle::outline))->setChecked(v.enableOutline);
}

// Colours reported by the picker are only stored as pending for the row. onColorConfirmed runs if
// the dialog closes with code 1; with another code the panel makes no further call.
void SubtitleEditWidget::_pickColor(ColorRow row) {
    // The picker is a child of the panel: it reports nothing after the panel is gone.
    auto* dialog = new ColorPickerDialog(
        _state->pendingColor(row), [this, row](const QColor& color) { _state->setPendingColor(row, color); }, this);
    // The task outlives this call, and the panel may be deleted while the dialog is open, hence
    // the QPointer tested after the await. The captures live in the lambda object, not in the
    // coroutine frame, so detach has to keep the lambda until the task ends.
    detach(
        [self = QPointer<SubtitleEditWidget>(this), dialog, row]() -> QCoro::Task<> {
            auto opening = openDialog(dialog);
            const int code = co_await opening;
            if (self && code == 1) self->_state->onColorConfirmed(row);
        },
        "colour picker");
}

QColor SubtitleEditWidget::contentFrameColor() const { return _contentFocused ? kFocusedFrame : kFrame; }

void SubtitleEditWidget::_setContentFocused(bool focused) {
    // Assigned first because contentFrameColor reads it. The name() of the focused colour is
    // #0078d7, of the other one #7a7a7a.
    _contentFocused = focused;
    _content->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; background: white; color: #333333; }")
                                .arg(contentFrameColor().name()));
}

bool SubtitleEditWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _content && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Focus in to focus out is one editing session of the content.
        _state->endContentSession();
        // Another window taking the activation leaves the field focused in its own window.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Both leaving the window and returning to it carry ActiveWindowFocusReason, so a switch
        // of windows and back ends the session twice but leaves the frame colour as it was.
        if (reason != Qt::ActiveWindowFocusReason) _setContentFocused(event->type() == QEvent::FocusIn);
    }
    return QWidget::eventFilter(watched, event);
}

// Focus is taken on the first show only; when the panel is hidden and shown again, it does not
// pull the focus back to the content field.
void SubtitleEditWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_focusTaken) return;
    _focusTaken = true;
    _content->setFocus(Qt::OtherFocusReason);
}

} // namespace tressel
