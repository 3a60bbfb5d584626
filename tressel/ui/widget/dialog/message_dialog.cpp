#include "tressel/ui/widget/dialog/message_dialog.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {
namespace {

// The light-grey bar under the message that holds the buttons.
class ButtonBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xF0, 0xF0, 0xF0));
        painter.setPen(QColor(0xDD, 0xDD, 0xDD));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

QLabel* noticeIcon(QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setFixedSize(30, 30);
    icon->setScaledContents(true);
    icon->setPixmap(assetPixmap(QStringLiteral("assets/images/dialog_notice.png")));
    return icon;
}

} // namespace

double MessageDialogView::measureMessage(const QString& text) {
    const QFontMetricsF metrics(style::uiFont(12));
    double width = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

bool MessageDialogView::wrapsMessage(double textWidth, double boxWidth) {
    return std::isnan(textWidth) || textWidth >= boxWidth - 50;
}

MessageDialogView::MessageDialogView(QSizeF size, const QString& title, const QString& text, const QStringList& labels,
                                     Qt::Alignment alignment, QWidget* parent, int defaultButton, int cancelButton)
    : FramedDialog(QSize(int(std::lround(size.width())), int(std::lround(size.height()))), parent),
      _wraps(wrapsMessage(measureMessage(text), size.width())),
      _cancelButton(cancelButton >= 0 && cancelButton < labels.size() ? cancelButton : -1) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);  // inside the frame
    column->setSpacing(0);

    _titleBar = new DialogTitleBar(title, 30, 6, 6, true, this);
    connect(_titleBar, &DialogTitleBar::closeRequested, this, [this] { done(0); });
    column->addWidget(_titleBar);

    auto* messageArea = new QWidget(this);
    auto* row = new QHBoxLayout(messageArea);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    _message = new QLabel(text, messageArea);
    // Messages carry file names and paths: never let Qt take them for markup.
    _message->setTextFormat(Qt::PlainText);
    _message->setFont(style::uiFont(12));
    QPalette pal = _message->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    _message->setPalette(pal);
    if (_wraps) {
        _message->setWordWrap(true);
        _message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(noticeIcon(messageArea), 0, Qt::AlignVCenter);
        row->addWidget(_message, 1);
    } else {
        row->addStretch(1);
        row->addWidget(noticeIcon(messageArea), 0, Qt::AlignVCenter);
        row->addWidget(_message, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
    column->addWidget(messageArea, 1);

    auto* bar = new ButtonBar(this);
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(10, 8, 10, 8);
    buttons->setSpacing(10);
    if (alignment & (Qt::AlignRight | Qt::AlignHCenter)) buttons->addStretch(1);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new DialogButton(labels.at(i), bar);
        // As on Windows, Return presses the button that has the focus, else the default one.
        button->setAutoDefault(true);
        connect(button, &QPushButton::clicked, this, [this, i] { done(i + 1); });
        buttons->addWidget(button);
        _buttons.append(button);
    }
    if (!(alignment & Qt::AlignRight)) buttons->addStretch(1);
    bar->setFixedHeight(46);
    column->addWidget(bar);

    if (defaultButton >= 0 && defaultButton < _buttons.size()) {
        // The box opens with the focus on its default button, so Return and Space press it and
        // Tab moves to the others.
        _buttons[defaultButton]->setDefault(true);
        _buttons[defaultButton]->setFocus(Qt::OtherFocusReason);
    }
}

void MessageDialogView::keyPressEvent(QKeyEvent* event) {
    // Escape would otherwise reject the box, which yields nothing even where a button says
    // what cancelling means.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && _cancelButton >= 0) {
        done(_cancelButton + 1);
        return;
    }
    FramedDialog::keyPressEvent(event);
}

} // namespace tressel
