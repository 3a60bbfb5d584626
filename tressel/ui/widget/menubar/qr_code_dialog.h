#pragma once
// QRCodeDialog: the follow dialog of the Settings drop-down: a 340 x 320 translucent light-grey
// panel centred in the window with a 270-pixel QR code of the maker's public account on white,
// and a 25-pixel close button at its top right (red under the pointer). A click beside it does
// not close it. UI thread only.
#include <QDialog>

namespace tressel {

class ImageButton;
class QrCodeView;

class QRCodeDialog : public QDialog {
    Q_OBJECT
public:
    QRCodeDialog(const QString& link, QWidget* parent);

    QrCodeView* code() const { return _code; }
    ImageButton* closeButton() const { return _close; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QrCodeView* _code = nullptr;
    ImageButton* _close = nullptr;
};

} // namespace tressel
