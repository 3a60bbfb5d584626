/*
 * Builds a window that shows the application's own controls side by side, one captioned row for
 * each group, so they can be looked at and tried by hand. The constructor does all the layout
 * through two small helpers, one that adds a grid row and one that lines widgets up. Many controls
 * get a callback that writes the new value straight back into the control, standing in for the
 * model a real view would have. The last row's buttons call the open methods, which hand a
 * dialog's task to detach and do not wait for an answer.
 */
#include "gallery_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/dialog/noncancelable_progress_dialog.h"
#include "tressel/ui/widget/font/system_font_selector.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/custom_combo_box.h"
#include "tressel/ui/widget/parts/custom_slider.h"
#include "tressel/ui/widget/parts/custom_spin_box.h"
#include "tressel/ui/widget/parts/coustom_drop_down_menu.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/parts/scroll_text_widget.h"
#include "tressel/ui/widget/parts/styled_radio_button.h"

namespace tressel {
namespace {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(style::uiFont(12));
    return label;
}

// The white 65 x 26 box with a grey border that the panels draw around a spin box.
QWidget* framedSpinBox(CustomSpinBox* box, QWidget* parent) {
    // The style sheet selects by object name, so the border and white ground apply to this frame
    // and are not inherited by the spin box inside it.
    auto* frame = new QWidget(parent);
    frame->setFixedSize(65, 26);
    frame->setObjectName("spinFrame");
    frame->setStyleSheet("#spinFrame { background: white; border: 1px solid #999999; }");
    auto* layout = new QHBoxLayout(frame);
    // One pixel on each side keeps the box off the border, leaving it 63 x 24 of the frame's 65 x
    // 26.
    layout->setContentsMargins(1, 1, 1, 1);
    // The spin boxes are created without a parent, and this is where the frame takes ownership of
    // them.
    box->setParent(frame);
    layout->addWidget(box);
    return frame;
}

// Rows of the dropdowns of the views: blue with white text when highlighted, else light grey.
void paintTextRow(QPainter& painter, const QRect& rect, const QString& text, bool hovered) {
    painter.fillRect(rect, hovered ? style::kBlue : style::kListGround);
    painter.setPen(hovered ? Qt::white : Qt::black);
    painter.setFont(style::uiFont(12));
    painter.drawText(rect.adjusted(8, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

QPixmap iconOf(const QString& asset, const QColor& color) { return tintedPixmap(assetPixmap(asset), color); }

} // namespace

GalleryWindow::GalleryWindow(QWidget* parent) : QWidget(parent), _model(enumSystemFamilies()) {
    const S& s = S::of(this);
    // A plain child widget does not paint its own ground. With this flag Qt fills it with the
    // palette's Window colour, which is set just below.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF7, 0xF8, 0xFA));
    setPalette(pal);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    int row = 0;
    // row is captured by reference, so each call moves on to the next grid line and the order of
    // the calls is the order on screen.
    auto addRow = [&](const QString& label, QWidget* content) {
        grid->addWidget(caption(label, this), row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(content, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    };
    // Adding a widget to the layout makes the new box its parent. The stretch at the end takes the
    // spare width, so the widgets stay packed to the left.
    auto hbox = [this](std::initializer_list<QWidget*> widgets) {
        auto* box = new QWidget(this);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        for (QWidget* w : widgets) layout->addWidget(w, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        return box;
    };

    // Spin boxes: a plain one, one on a step grid, a disabled one.
    auto* width = new CustomSpinBox(16, 4096, [](int) {}, 2, 1280);
    auto* height = new CustomSpinBox(16, 4096, [](int) {}, 2, 720);
    CustomSpinBox::Options disabled;
    disabled.enabled = false;
    auto* rate = new CustomSpinBox(1, 60, [](int) {}, {}, 30, disabled);
    addRow(s.exportSize(), hbox({framedSpinBox(width, this), framedSpinBox(height, this),
                                 caption(s.fps(), this), framedSpinBox(rate, this)}));

    // Sliders, active and inactive.
    auto* volume = new CustomSlider(80, nullptr, 0, 128, 0, true, this);
    volume->setFixedSize(200, 20);
    // Set after construction because the callback captures the slider's own pointer, which has no
    // value yet while the constructor's arguments are evaluated. The same two steps recur for the
    // dropdown, the check boxes and the selectable button.
    volume->setOnChanged([volume](double v) { volume->setValue(v); });
    auto* muted = new CustomSlider(40, nullptr, 0, 128, 0, false, this);
    muted->setFixedSize(200, 20);
    muted->setOnChanged([muted](double v) { muted->setValue(v); });
    addRow(s.sourceVolume(), hbox({volume, muted}));

    // Combo box with an owner-drawn face.
    const QStringList languages{"中文", "English"};
    auto* language = new CustomComboBox<QString>(
        [this, languages](QPainter& p, const QRect& r, bool highlighted) {
            p.fillRect(r, Qt::white);
            p.setPen(highlighted ? style::kBlue : style::kGrey);
            // With a one pixel pen drawRect reaches one pixel past the rectangle's width and
            // height, so it is shrunk to keep the right and bottom edges visible.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            p.setFont(style::uiFont(12));
            // The text stops short of the arrow. On a face 200 wide that starts at 0, the right
            // edge is 199, so the text ends at 179 and the arrow begins at 181.
            p.drawText(r.adjusted(8, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft, languages.first());
            drawImage(p, QRectF(r.right() - 18, r.center().y() - 4, 12, 8),
                      assetPixmap("assets/images/spinbox_down.png"));
        },
        languages, 24, paintTextRow, [](const QString&) {}, this);
    language->setFixedSize(200, 26);
    addRow(s.chooseLanguage(), language);

    // Dropdowns: the font sizes (fixed list height), and a disabled one.
    DropDownOptions sizeOptions;
    sizeOptions.menuHeight = 240;
    auto* sizes = new CoustomDropDownMenu<QString>(nullptr, 180, 28, QString("24"), fontSizes(), 24, paintTextRow,
                                                   sizeOptions, this);
    sizes->setOnSelected([sizes](const QString& v) { sizes->setValue(v); });
    DropDownOptions off;
    off.enabled = false;
    auto* disabledSizes =
        new CoustomDropDownMenu<QString>([](const QString&) {}, 120, 28, QString("12"), fontSizes(), 24, paintTextRow,
                                         off, this);
    addRow(s.fontSize(), hbox({sizes, disabledSizes}));

    // The system font selector over the installed families.
    _fontSelector = new SystemFontSelector(
        _model, QString("WenQuanYi Micro Hei"), 200, 240,
        [this](const QString& family) { QTimer::singleShot(0, this, [this, family] { _fontSelector->setValue(family); }); },
        this);
    addRow(s.font(), _fontSelector);

    // Check boxes, radio buttons.
    auto* align = new CustomCheckBox(true, QSize(16, 16), nullptr, this);
    align->setOnPressed([align] { align->setChecked(!align->isChecked()); });
    auto* wave = new CustomCheckBox(false, QSize(16, 16), nullptr, this);
    wave->setOnPressed([wave] { wave->setChecked(!wave->isChecked()); });
    addRow(s.autoAlign(), hbox({align, caption(s.showaudiopicture(), this), wave}));

    auto* group = new QWidget(this);
    auto* radios = new QHBoxLayout(group);
    radios->setContentsMargins(0, 0, 0, 0);
    radios->setSpacing(16);
    QList<StyledRadioButton<int>*> buttons;
    const QStringList radioTexts{s.recommand(), s.qualitypriority(), s.volumepriority()};
    for (int i = 0; i < radioTexts.size(); ++i) {
        // Each button has its index as value and starts with the group value 1, so the middle one
        // is chosen at first.
        auto* radio = new StyledRadioButton<int>(radioTexts[i], true, i, 1, nullptr, group);
        buttons.append(radio);
        radios->addWidget(radio);
    }
    // A second loop is needed because each callback copies the list. Set inside the first loop,
    // the first button would know just itself and could not clear the others.
    for (auto* radio : buttons) {
        radio->setOnChanged([buttons](const int& chosen) {
            for (auto* b : buttons) b->setGroupValue(chosen);
        });
    }
    // Its value and its group value are both 3, and it stays out of buttons, so choosing one of
    // the other three does not change it.
    auto* custom = new StyledRadioButton<int>(s.customSize(), false, 3, 3, nullptr, group);
    radios->addWidget(custom);
    radios->addStretch(1);
    addRow(s.exportChoose(), group);

    // Image buttons.
    auto* selectable = new SelectableButton(QSize(32, 32), iconOf("assets/images/font_family.png", style::kGrey),
                                            iconOf("assets/images/font_family.png", Qt::black),
                                            iconOf("assets/images/font_family.png", style::kBlue), true, nullptr, this);
    selectable->setOnPressed([selectable] { selectable->setSelected(!selectable->isSelected()); });
    auto* plain = new SelectableButton(QSize(32, 32), iconOf("assets/images/font_family.png", style::kGrey),
                                       iconOf("assets/images/font_family.png", Qt::black),
                                       iconOf("assets/images/font_family.png", style::kBlue), false, nullptr, this);
    auto* icon = new StyledIconButton(QSize(24, 24), assetPixmap("assets/images/dialog_close.png"),
                                      iconOf("assets/images/dialog_close.png", QColor(0xE8, 0x11, 0x23)), nullptr,
                                      s.delete_(), this);
    addRow(s.edit(), hbox({selectable, plain, icon}));

    // Scrolling text: the end of a long path stays visible.
    auto* path = new ScrollTextWidget(QStringLiteral("/home/user/视频/工程/2026/十二月/第一集/素材/最终版本/我的工程.orv2"),
                                      style::uiFont(12), style::kDarkText, this);
    path->setFixedSize(260, 22);
    addRow(s.savePath(), path);

    // The dialogs.
    auto* shortMessage = new DialogButton(s.hint(), this);
    connect(shortMessage, &QPushButton::clicked, this, &GalleryWindow::openShortMessage);
    auto* longMessage = new DialogButton(s.mainContinue(), this);
    connect(longMessage, &QPushButton::clicked, this, &GalleryWindow::openLongMessage);
    auto* progress = new DialogButton(s.project_saving(), this);
    connect(progress, &QPushButton::clicked, this, &GalleryWindow::openProgress);
    addRow(s.param(), hbox({shortMessage, longMessage, progress}));

    // row now stands one past the last filled line. Giving that empty line the stretch keeps the
    // rows together at the top, and column 1 takes the spare width.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

// Opens the selector's list from code, without a click. It relies on the constructor having set
// _fontSelector.
void GalleryWindow::openFontList() { _fontSelector->menu()->openList(); }

void GalleryWindow::openShortMessage() {
    const S& s = S::of(this);
    MessageDialog<int> dialog{QSizeF(280, 140), s.hint(), s.cantBeEmpty(), {{s.confirm(), 0}}};
    // The lambda holds a copy of the dialog, because the local one is gone as soon as this method
    // returns.
    detach([dialog, this] { return dialog.show(this); }, "message dialog");
}

void GalleryWindow::openLongMessage() {
    const S& s = S::of(this);
    // The recovery prompt: long enough to wrap beside its icon.
    MessageDialog<int> dialog{QSizeF(320, 140), s.hint(), s.restartProject(QStringLiteral("~temp_20261215_220000.orv2")),
                              {{s.mainContinue(), 1}, {s.discard(), 2}}};
    detach([dialog, this] { return dialog.show(this); }, "message dialog");
}

void GalleryWindow::openProgress() {
    const S& s = S::of(this);
    // The dialog reads this member through its callback, so it must go back to 0 before a second
    // run or the bar would start where the last one ended.
    _progress = 0;
    // A QPointer turns null when the dialog is deleted, so the tick below can test it before
    // calling finish.
    QPointer<NoncancelableProgressDialog> dialog =
        new NoncancelableProgressDialog(s.hint(), s.project_saving(), [this] { return _progress; }, this);
    // The dialog owns the timer, so the ticks end when the dialog is deleted.
    auto* ticker = new QTimer(dialog);
    connect(ticker, &QTimer::timeout, this, [this, dialog] {
        _progress += 0.1;
        // The limit lies between the tenth tick (about 1.0) and the eleventh (about 1.1), so
        // rounding in the repeated 0.1 does not matter. At 300 ms a tick, finish is called after
        // about 3.3 s, once the bar has had a tick at its full value.
        if (_progress > 1.05 && dialog) dialog->finish();
    });
    ticker->start(300);
    detach([dialog] { return dialog->show(); }, "progress dialog");
}

} // namespace tressel
