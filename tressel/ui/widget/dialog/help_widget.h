#pragma once
// HelpWidget: a 22 x 22 help icon. While enabled and under the pointer it is tinted blue and
// shows its text in a tooltip in the window's overlay layer, its left edge at the icon's
// horizontal centre and its top at the icon's bottom; disabled it is pale and shows nothing.
// UI thread only.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QLabel>

namespace tressel {

class HelpWidget : public QWidget {
    Q_OBJECT
public:
    HelpWidget(const QString& text, bool enabled, QWidget* parent = nullptr);
    ~HelpWidget() override;

    bool isHovered() const { return _hovered; }
    // The tooltip while shown, else nullptr.
    QLabel* tooltip() const { return _tip; }
    QString imagePath() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showTip();
    void hideTip();

    QString _text;
    bool _enabled;
    bool _hovered = false;
    QPointer<QLabel> _tip;
};

} // namespace tressel
