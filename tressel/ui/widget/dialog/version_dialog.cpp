/*
 * Tells the user about a version and offers its product page. The version string goes into both
 * the title and the message; confirming calls the supplied URL opener and closes with 1,
 * cancelling closes with 0. Both buttons come from _buildButton, which ties a self-painted button
 * to its action.
 */
#include "tressel/ui/widget/dialog/version_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "tressel/generated/l10n.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {
namespace {

class VersionButton : public QPushButton {
public:
    VersionButton(const QString& label, QWidget* parent) : QPushButton(label, parent) {
        setFont(style::uiFont(12));
        setMinimumSize(90, 35);
        // Hover tracking repaints the button when the pointer enters or leaves, which paintEvent
        // needs because it reads underMouse().
        setAttribute(Qt::WA_Hover);
        // Push buttons in a dialog are auto-default unless told otherwise, and Return could then
        // press one.
        setAutoDefault(false);
    }
    QSize sizeHint() const override {
        // A label 80 pixels wide gives 80 + 24 = 104; one of 50 gives 74 and is raised to 90.
        return {std::max(90, fontMetrics().horizontalAdvance(text()) + 24), 35};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor face = Qt::white;
        // Pressed is tested before hover because a button being clicked is normally under the
        // pointer too.
        if (isDown()) {
            face = QColor(0xF0, 0xF0, 0xF0);
        } else if (underMouse()) {
            face = QColor(0xDD, 0xDD, 0xDD);
        }
        painter.fillRect(rect(), face);
        painter.setPen(QColor(0xDD, 0xDD, 0xDD));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(style::kDarkText);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
};

} // namespace

VersionUpdateDialog::VersionUpdateDialog(QString version, AboutServices services, QWidget* parent)
    : FramedDialog(QSize(360, 150), parent), _version(std::move(version)), _services(std::move(services)) {
    setObjectName(QStringLiteral("versionUpdateDialog"));
    const S& s = S::of(this);
    auto* column = titledColumn(s.version_current(_version));
    // This stretch and the equal one after the message centre it in the space above the buttons.
    column->addStretch(1);
    auto* message = new QLabel(s.version_updated(_version), this);
    message->setObjectName(QStringLiteral("versionMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setFont(style::uiFont(13));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    column->addWidget(message);
    column->addStretch(1);
    auto* row = new QHBoxLayout();
    row->setSpacing(13);
    row->addStretch(1);
    _confirm = _buildButton(s.confirm(), [this] {
        // An empty opener is skipped, and the box still closes with 1.
        if (_services.openUrl) _services.openUrl(_services.links.productPage);
        done(1);
    });
    _cancel = _buildButton(s.cancel(), [this] { done(0); });
    row->addWidget(_confirm);
    row->addWidget(_cancel);
    row->addStretch(1);
    column->addLayout(row);
    column->addSpacing(14);

}

QPushButton* VersionUpdateDialog::_buildButton(const QString& label, std::function<void()> action) {
    auto* button = new VersionButton(label, this);
    // Using the dialog as context ends the connection with it, so an action's captured this stays
    // valid whenever it runs.
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

} // namespace tressel
