/*
 * Builds the about dialog and draws the QR-code view. The dialog's constructor makes one rich-text
 * label per line, shows the version and update lines with empty values, then starts a coroutine
 * that reads the package information and after it the channel id. Only when both reads are done
 * are the two texts stored and the labels refreshed. Dialog and coroutine share a flag that the
 * destructor sets to false; the coroutine tests it after each await before it touches a member.
 * Clicked links go through the injected opener.
 */
#include "tressel/ui/widget/dialog/about_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "tressel/embeded_plugin/embeded_platform.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/desktop_open.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"

#if __has_include(<qrencode.h>)
#include <qrencode.h>
// Where the header is not found, this stays undefined and QrCodeView keeps zero modules, so it
// paints a plain white square.
#define TRESSEL_HAS_QRENCODE 1
#endif

namespace tressel {
namespace {

// Both parts are escaped because one lands in an attribute and the other in element text. The
// two-argument arg() fills both places in one pass; chained calls would take a "%20" inside the
// encoded address for a placeholder.
QString link(const QString& text, const QUrl& url) {
    return QStringLiteral("<a href=\"%1\" style=\"color:#009FFF;text-decoration:underline;\">%2</a>")
        .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped());
}

} // namespace

QrCodeView::QrCodeView(const QString& text, int size, QWidget* parent) : QWidget(parent) {
    setFixedSize(size, size);
#ifdef TRESSEL_HAS_QRENCODE
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library choose the smallest symbol that holds the text. It returns null
    // on failure, and _width then stays 0, which paintEvent relies on.
    if (QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M)) {
        _width = code->width;
        _modules.reserve(_width * _width);
        // The lowest bit of each library byte tells dark from light; the other bits describe the
        // module's role and are dropped. The modules are stored row by row, the order isDark()
        // indexes.
        for (int i = 0; i < _width * _width; ++i) _modules.append(code->data[i] & 1);
        QRcode_free(code);
    }
#else
    Q_UNUSED(text);
#endif
}

void QrCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (_width == 0) return;
    // The 4 extra modules are the quiet zone, two on each side. A code of 21 modules in a 100
    // pixel view gets 100 / 25 = 4 pixels per module, and its first module starts at pixel 8.
    const double module = double(std::min(width(), height())) / (_width + 4);
    for (int y = 0; y < _width; ++y) {
        for (int x = 0; x < _width; ++x) {
            if (isDark(x, y)) painter.fillRect(QRectF((x + 2) * module, (y + 2) * module, module, module), Qt::black);
        }
    }
}

MakerLinks MakerLinks::defaults() {
    MakerLinks links;
    links.makerName = QStringLiteral("Tressel");
    links.website = QUrl(QStringLiteral("https://tressel.example/"));
    links.productPage = QUrl(QStringLiteral("https://tressel.example/download"));
    links.userGroup = QStringLiteral("tressel-users");
    links.otherProducts = {{QStringLiteral("Tressel Capture"), QUrl(QStringLiteral("https://tressel.example/capture"))},
                           {QStringLiteral("Tressel Convert"), QUrl(QStringLiteral("https://tressel.example/convert"))}};
    return links;
}

AboutServices AboutServices::platform() {
    AboutServices services;
    services.packageInfo = []() -> QCoro::Task<sorbel::ApplicationInfo> { co_return sorbel::ApplicationInfo::current(); };
    services.getChannelId = []() -> QCoro::Task<std::optional<qint64>> {
        QCoro::Task<std::optional<int64_t>> asking = EmbededPlatform::instance().getChannelId();
        const std::optional<int64_t> id = co_await std::move(asking);
        // The optional is rebuilt because int64_t and qint64 can be different 64-bit types (long
        // and long long on 64-bit Linux). A missing id stays missing here and becomes 0 only in
        // _readPackageInfo.
        co_return id ? std::optional<qint64>(*id) : std::nullopt;
    };
    // A desktop without a browser shows a notice instead of nothing.
    services.openUrl = [](const QUrl& url) { openOnDesktop(url); };
    return services;
}

QString AboutUsDialog::versionWithChannel(const QString& version, qint64 channelId) {
    return channelId != 0 ? version + QLatin1Char('.') + QString::number(channelId) : version;
}

// The shift to local time comes before the formatting, so 23:30 UTC shows the next day's date at
// UTC+2.
QString AboutUsDialog::formatUpdateDate(const QDateTime& time) {
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy.MM.dd")) : QString();
}

AboutUsDialog::AboutUsDialog(AboutServices services, QWidget* parent)
    : FramedDialog(QSize(560, 300), parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("aboutUsDialog"));
    const S& s = S::of(this);
    auto* column = titledColumn(s.aboutUs());

    auto* body = new QHBoxLayout();
    body->setContentsMargins(10, 20, 10, 10);
    body->setSpacing(10);
    auto* logo = new QLabel(this);
    logo->setFixedSize(50, 50);
    logo->setScaledContents(true);
    logo->setPixmap(assetPixmap(QStringLiteral("assets/images/logo.ico")));
    body->addWidget(logo, 0, Qt::AlignTop);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setStyleSheet(QStringLiteral("#aboutBox{background:white;border:1px solid #DDDDDD;}"));
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(10, 10, 10, 10);
    // The links are read from the member because the `services` parameter has already been moved
    // from.
    const MakerLinks& maker = _services.links;
    _addLine(QStringLiteral("Copyright © %1. All rights reserved.").arg(link(maker.makerName, maker.website)), box);
    _addLine(QStringLiteral("Website: %1").arg(link(maker.website.toString(), maker.website)), box);
    _addLine(QStringLiteral("User group: %1").arg(maker.userGroup.toHtmlEscaped()), box);
    // These two labels start empty and are kept by pointer so that _refresh can fill them. _lines
    // collects the labels in call order, so the order of the _addLine calls is the order on
    // screen.
    _versionLine = _addLine({}, box);
    _updateLine = _addLine({}, box);
    QStringList products;
    for (const auto& [name, url] : maker.otherProducts) products.append(link(name, url));
    _addLine(products.join(QStringLiteral("&nbsp;&nbsp;|&nbsp;&nbsp;")), box);
    for (int i = 0; i < _lines.size(); ++i) {
        // A stretch between neighbours, with none before the first or after the last, spreads the
        // lines evenly over the height of the box.
        if (i > 0) lines->addStretch(1);
        lines->addWidget(_lines[i]);
    }
    body->addWidget(box, 1);
    column->addLayout(body, 1);
    _refresh();

    auto alive = _alive;
    // The lambda captures nothing and takes its data as parameters: parameters are copied into the
    // coroutine frame, while captures would die with the temporary closure at the end of this
    // statement. The task runs on after the returned object is dropped, so errors have to be
    // caught inside.
    [](AboutUsDialog* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        try {
            auto reading = self->_readPackageInfo();
            co_await reading;
        } catch (const std::exception& e) {
            if (*alive) qWarning() << "about dialog could not read the version:" << e.what();
        }
    }(this, alive);
}

QLabel* AboutUsDialog::_addLine(const QString& html, QWidget* box) {
    auto* label = new QLabel(box);
    label->setFont(style::uiFont(12));
    label->setStyleSheet(QStringLiteral("color:#333333;border:none;"));
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Qt's own link opening is switched off above, so a click arrives here; with an empty opener
    // it does nothing.
    connect(label, &QLabel::linkActivated, this, [this](const QString& url) {
        if (_services.openUrl) _services.openUrl(QUrl(url));
    });
    _lines.append(label);
    return label;
}

void AboutUsDialog::_refresh() {
    const S& s = S::of(this);
    _versionLine->setText(s.currentVersion(_versionText).toHtmlEscaped());
    _updateLine->setText(s.updateTime(_updateDateText).toHtmlEscaped());
}

QCoro::Task<> AboutUsDialog::_readPackageInfo() {
    // The local copy keeps the flag readable after the dialog and its _alive member are gone.
    auto alive = _alive;
    // Each task is held in a local: GCC 12 mishandles non-trivial temporaries inside co_await.
    sorbel::ApplicationInfo info = sorbel::ApplicationInfo::current();
    // The function is copied into the coroutine frame, so its captures outlive the dialog if it
    // closes during the wait. With no function set, the information read above is used.
    if (auto read = _services.packageInfo) {
        QCoro::Task<sorbel::ApplicationInfo> reading = read();
        info = co_await std::move(reading);
        if (!*alive) co_return;
    }
    std::optional<qint64> channel;
    if (auto ask = _services.getChannelId) {
        QCoro::Task<std::optional<qint64>> asking = ask();
        channel = co_await std::move(asking);
        if (!*alive) co_return;
    }
    // Both texts are set after the last await, so the version never appears first without its
    // channel. If a read throws, this point is not reached: the lines keep their empty values and
    // infoRead() stays false.
    _versionText = versionWithChannel(info.version, channel.value_or(0));
    _updateDateText = formatUpdateDate(info.lastUpdate);
    _infoRead = true;
    _refresh();
}

} // namespace tressel
