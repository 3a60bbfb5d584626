#pragma once
// VersionUpdateDialog: the installed version and the offer to see newer ones on the maker's
// product page in the web browser. It does not look for updates itself. While it is open a
// half-transparent black veil covers the window below it. A click beside it does not close it.
// UI thread only.
#include <QPointer>
#include <QPushButton>
#include <functional>

#include "tressel/ui/widget/dialog/about_dialog.h"

namespace tressel {

class VersionUpdateDialog : public FramedDialog {
    Q_OBJECT
public:
    // `version`: the application's version as the menu bar read it before opening.
    VersionUpdateDialog(QString version, AboutServices services, QWidget* parent);
    ~VersionUpdateDialog() override;

    const QString& version() const { return _version; }
    QPushButton* confirmButton() const { return _confirm; }
    QPushButton* cancelButton() const { return _cancel; }
    QWidget* veil() const { return _veil; }

private:
    // One button of the row: at least 90 x 35, square, white with a grey frame.
    QPushButton* _buildButton(const QString& label, std::function<void()> action);

    QString _version;
    AboutServices _services;
    QPushButton* _confirm = nullptr;
    QPushButton* _cancel = nullptr;
    QPointer<QWidget> _veil;
};

} // namespace tressel
