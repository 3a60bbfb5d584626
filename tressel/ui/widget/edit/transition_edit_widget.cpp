/*
 * Builds the transition panel's controls once and afterwards only updates them in place. Control
 * callbacks and the slider's press and release go to the TransitionEditState that this widget
 * owns; the state answers through its redraw callback, which runs _show to copy the shown values
 * back into the controls. The state has to exist before the controls, because they take their
 * first values from it. TipLine is a separate helper that measures and paints one centred line in
 * two fonts.
 */
#include "tressel/ui/widget/edit/transition_edit_widget.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/edit/panel_parts.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"

namespace tressel {

namespace {

constexpr int kRowIndent = 20;
constexpr int kRowGap = 10;
const QColor kTipInk(0x66, 0x66, 0x66);

// The row gets no parent here; adding it to the panel's column hands over its ownership. The
// labels share one fixed width, so the controls after them start at the same x.
QHBoxLayout* labelledRow(const QString& label, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(kRowIndent, 0, 0, 0);
    row->setSpacing(0);
    QLabel* text = panelLabel(label, parent);
    text->setFixedWidth(TransitionEditWidget::labelColumnWidth());
    row->addWidget(text);
    return row;
}

// Takes the address of the menu member, not its value: the painter is built as a constructor
// argument of that very menu, while the member is still null. Each painted row reads the pointer
// afresh, and the null check covers the time before the assignment.
template <typename T>
typename CoustomDropDownMenu<T>::ItemPainter rowPainter(CoustomDropDownMenu<T>** menu) {
    return [menu](QPainter& painter, const QRect& rect, const T& item, bool hovered) {
        const bool current = *menu && (*menu)->value() && *(*menu)->value() == item;
        paintChoiceRow(painter, rect, toDropDownText(item), current, hovered);
    };
}

} // namespace

TipLine::TipLine(QString left, QString bold, QString right, QWidget* parent)
    : QWidget(parent),
      _font(style::uiFont(12)),
      _boldFont(style::uiFont(12, QFont::Bold)),
      _left(std::move(left)),
      _bold(std::move(bold)),
      _right(std::move(right)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The bold font sets the height, with 4 pixels to spare; sizeHint reports this fixed height
    // through height().
    setFixedHeight(QFontMetrics(_boldFont).height() + 4);
}

QSize TipLine::sizeHint() const {
    const int width = QFontMetrics(_font).horizontalAdvance(_left + _right) +
                      QFontMetrics(_boldFont).horizontalAdvance(_bold);
    return {width, height()};
}

// Centres the three runs as one block, then steps over the left run. With runs 40, 30 and 50 wide
// in a 200 pixel widget, the block is 120 wide and starts at 40, so the bold run starts at 80.
QRect TipLine::boldRect() const {
    const int left = QFontMetrics(_font).horizontalAdvance(_left);
    const int bold = QFontMetrics(_boldFont).horizontalAdvance(_bold);
    const int start = (width() - sizeHint().width()) / 2 + left;
    return {start, 0, bold, height()};
}

void TipLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(kTipInk);
    const QRect bold = boldRect();
    const int leftWidth = QFontMetrics(_font).horizontalAdvance(_left);
    const auto flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setFont(_font);
    painter.drawText(QRect(bold.left() - leftWidth, 0, leftWidth, height()), flags, _left);
    painter.setFont(_boldFont);
    painter.drawText(bold, flags, _bold);
    painter.setFont(_font);
    // QRect::right() is the last pixel inside the rectangle, so the next run starts one further: a
    // bold run at 80, 30 wide, ends at 109 and the right run starts at 110.
    painter.drawText(QRect(bold.right() + 1, 0, width() - bold.right(), height()), flags, _right);
}

int TransitionEditWidget::labelColumnWidth() { return LanguageProvider::isEnglish() ? 92 : 70; }

TransitionEditWidget::TransitionEditWidget(EditProjectPtr project, TrackViewportModel* viewport, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TransitionEditWidget"));
    // A QWidget subclass paints its style sheet background only with this attribute. Selecting by
    // object name keeps the white rule off the child controls.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TransitionEditWidget { background: white; }"));
    _state = std::make_unique<TransitionEditState>(std::move(project), viewport);
    const S& s = S::of(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, kRowGap, kRowIndent, kRowIndent);
    column->setSpacing(kRowGap);

    _sideLabel = panelLabel(_state->sideLabel(), this);
    auto* sideRow = new QHBoxLayout;
    sideRow->setContentsMargins(kRowIndent, 0, 0, 0);
    sideRow->addWidget(_sideLabel);
    column->addLayout(sideRow);

    QHBoxLayout* typeRow = labelledRow(s.trans_type(), this);
    DropDownOptions typeOptions;
    typeOptions.menuHeight = 200;
    _typeMenu = new CoustomDropDownMenu<TransitionItem>(
        [this](const TransitionItem& item) { _state->_onSelectTransitionItem(item); }, 105, 26,
        _state->initTransitionItem(), _state->items(), 20, rowPainter<TransitionItem>(&_typeMenu), typeOptions, this);
    typeRow->addWidget(_typeMenu);
    typeRow->addStretch(1);
    column->addLayout(typeRow);

    QHBoxLayout* durationRow = labelledRow(s.trans_duration(), this);
    CustomSpinBox::Options durationOptions;
    durationOptions.onEditFinished = [this](int value) { _state->onDurationFinished(value); };
    _durationBox = new CustomSpinBox(
        0, 20000, [this](int value) { _state->onDurationChanged(value); }, 1, int(_state->shownDuration()),
        durationOptions);
    durationRow->addWidget(new SpinBoxFrame(_durationBox, QSize(70, 24), this));
    durationRow->addSpacing(5);
    durationRow->addWidget(panelLabel(s.trans_millisec(), this));
    durationRow->addStretch(1);
    column->addLayout(durationRow);

    QHBoxLayout* alignRow = labelledRow(s.trans_align(), this);
    DropDownOptions alignOptions;
    // The slider below takes the same condition, and _show renews it for both, so the two are
    // enabled and disabled together.
    alignOptions.enabled = _state->neighbourNear();
    _alignmentMenu = new CoustomDropDownMenu<TransitionAlignment>(
        [this](const TransitionAlignment& alignment) { _state->_onSelectAlignment(alignment); }, 105, 26,
        _state->initAlignment(), _state->alignments(), 20, rowPainter<TransitionAlignment>(&_alignmentMenu),
        alignOptions, this);
    alignRow->addWidget(_alignmentMenu);
    alignRow->addSpacing(16);
    _slider = new CustomSlider(
        _state->percentage(),
        [this](double value) {
            _state->_onProgressChange(value);
            // A move that did not take (no slice to attach to) leaves the handle at the cut.
            _slider->setValue(_state->percentage());
        },
        0, 100, _state->divisions(), _state->neighbourNear(), this);
    _slider->setFixedSize(90, 20);
    // The slider's callback carries only values, so the panel watches its events to learn where a
    // drag begins and ends.
    _slider->installEventFilter(this);
    alignRow->addWidget(_slider);
    alignRow->addStretch(1);
    column->addLayout(alignRow);

    column->addStretch(1);

    auto* tips = new QVBoxLayout;
    tips->setContentsMargins(kRowIndent, 0, 0, 0);
    tips->setSpacing(5);
    _tip = new TipLine(s.trans_attation1_left(), s.trans_attation1_bold(), s.trans_attation1_right(), this);
    tips->addWidget(_tip);
    QLabel* example = panelLabel(s.trans_attation2(), this);
    example->setAlignment(Qt::AlignHCenter);
    example->setWordWrap(true);
    example->setStyleSheet(QStringLiteral("color: #666666;"));
    tips->addWidget(example);
    column->addLayout(tips);

    auto* backRow = new QHBoxLayout;
    backRow->addStretch(1);
    _back = makeBackButton(this);
    connect(_back, &QPushButton::clicked, this, [this] { _state->back(); });
    backRow->addWidget(_back);
    column->addLayout(backRow);

    // Set only now because _show dereferences the controls: a redraw before the last one was
    // created would reach a null pointer.
    _state->redraw = [this] { _show(); };
    _show();
}

// The state is destroyed after this body. With the callback cleared, nothing it does on its way
// out can call _show on a widget being torn down.
TransitionEditWidget::~TransitionEditWidget() { _state->redraw = nullptr; }

bool TransitionEditWidget::eventFilter(QObject* watched, QEvent* event) {
    // Seen before the slider reports the press, and before it lets go on release.
    if (watched == _slider && event->type() == QEvent::MouseButtonPress) _state->beginDrag();
    if (watched == _slider && event->type() == QEvent::MouseButtonRelease) _state->endDrag();
    // The base class does not consume the event, so the slider still handles the press or release
    // itself.
    return QWidget::eventFilter(watched, event);
}

void TransitionEditWidget::_show() {
    if (_sideLabel->text() != _state->sideLabel()) _sideLabel->setText(_state->sideLabel());
    _typeMenu->setValue(_state->initTransitionItem());
    const QString duration = QString::number(_state->shownDuration());
    // Setting the text would overwrite a half-typed number: someone at 15 on the way to 1500 would
    // get the old duration back. The comparison also leaves a field alone that already shows the
    // right number.
    if (!_state->typingDuration() && _durationBox->text() != duration) _durationBox->setText(duration);
    _alignmentMenu->setValue(_state->initAlignment());
    _alignmentMenu->setEnabled(_state->neighbourNear());
    _slider->setDivisions(_state->divisions());
    _slider->setValue(_state->percentage());
    _slider->setActive(_state->neighbourNear());
}

} // namespace tressel
