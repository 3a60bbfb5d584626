#pragma once
// VersionUpdateDialog: the installed version and the offer to see newer ones on the maker's
// product page in the web browser. It does not look for updates itself. The menu bar opens it
// over a half-transparent black barrier. A click beside it does not close it. UI thread only.
#include <QPushButton>
#include <functional>

#include "tressel/ui/widget/dialog/about_dialog.h"

namespace tressel {

class VersionUpdateDialog : public FramedDialog {
    Q_OBJECT
public:
    // `version`: the application's version as the menu bar read it before opening.
    VersionUpdateDialog(QString version, AboutServices services, QWidget* parent);

    const QString& version() const { return _version; }
    QPushButton* confirmButton() const { return _confirm; }
    QPushButton* cancelButton() const { return _cancel; }

private:
    // One button of the row: at least 90 x 35, square, white with a grey frame.
    QPushButton* _buildButton(const QString& label, std::function<void()> action);

    QString _version;
    AboutServices _services;
    QPushButton* _confirm = nullptr;
    QPushButton* _cancel = nullptr;
};

} // namespace tressel
