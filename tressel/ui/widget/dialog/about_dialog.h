#pragma once
// AboutUsDialog: the program's logo, its version (with the distribution channel) and the date
// of its last update, beside the maker's notices and links. QrCodeView, the QR-code view of the
// maker's dialogs, is declared here too; VersionUpdateDialog lives in version_dialog.h.
//
// The application information and the host's channel id are read when the dialog opens; until
// both arrived the version and update lines show their labels alone. Links open through an
// injected opener (the desktop's web browser by default). A click beside the dialog does not
// close it. UI thread only.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "sorbel/sorbel.h"
#include "tressel/ui/widget/dialog/dialog_chrome.h"

class QLabel;

namespace tressel {

// The maker's addresses and notices shown by the About and version dialogs.
struct MakerLinks {
    QString makerName;
    QUrl website;
    QUrl productPage; // where newer versions are found
    QString userGroup;
    QList<QPair<QString, QUrl>> otherProducts;

    static MakerLinks defaults();
};

// What the About and version dialogs need from the program around them.
struct AboutServices {
    std::function<QCoro::Task<sorbel::ApplicationInfo>()> packageInfo;
    std::function<QCoro::Task<std::optional<qint64>>()> getChannelId; // none counts as 0
    std::function<void(const QUrl&)> openUrl;
    MakerLinks links = MakerLinks::defaults();

    // The running program's information, the host's channel id, the desktop's browser.
    static AboutServices platform();
};

// A QR code of a text, black modules on white with a quiet zone of two modules, scaled to
// the widget. Error correction level M.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    QrCodeView(const QString& text, int size, QWidget* parent = nullptr);

    // Modules per side (0 when the text could not be encoded) and one module's colour.
    int moduleCount() const { return _width; }
    bool isDark(int x, int y) const { return _modules.at(y * _width + x); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _width = 0;
    QList<bool> _modules;
};

class AboutUsDialog : public FramedDialog {
    Q_OBJECT
public:
    AboutUsDialog(AboutServices services, QWidget* parent);
    ~AboutUsDialog() override { *_alive = false; }

    // The version followed by "." and the channel id, unless the channel id is 0.
    static QString versionWithChannel(const QString& version, qint64 channelId);
    // yyyy.MM.dd of `time` in local time; empty for an invalid time.
    static QString formatUpdateDate(const QDateTime& time);

    const QString& versionText() const { return _versionText; }
    const QString& updateDateText() const { return _updateDateText; }
    QLabel* versionLine() const { return _versionLine; }
    QLabel* updateLine() const { return _updateLine; }
    QList<QLabel*> lines() const { return _lines; }
    // True once the information has been read and shown.
    bool infoRead() const { return _infoRead; }

private:
    QCoro::Task<> _readPackageInfo();
    void _refresh();
    QLabel* _addLine(const QString& html, QWidget* box);

    AboutServices _services;
    QString _versionText;
    QString _updateDateText;
    QLabel* _versionLine = nullptr;
    QLabel* _updateLine = nullptr;
    QList<QLabel*> _lines;
    bool _infoRead = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace tressel
