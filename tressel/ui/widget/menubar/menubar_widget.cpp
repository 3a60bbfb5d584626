/*
 * Builds the bar's buttons, title and drop-down and turns each press into a detached task, so no
 * handler blocks the UI thread. Code that runs after a suspension reaches the bar through a
 * QPointer, since the bar may be destroyed while a dialog is open. The drop-down is an overlay
 * whose rows report hover and clicks back to the bar by index; the bar holds the hovered index and
 * runs the row's action before it dismisses the overlay. Labels and actions are matched by that
 * index alone.
 */
#include "tressel/ui/widget/menubar/menubar_widget.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "sorbel/sorbel.h"
#include "tressel/controller/output_controller.h"
#include "tressel/controller/project_preview_controller.h"
#include "tressel/generated/l10n.h"
#include "tressel/runtime/task_helpers.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/app/works_context.h"
#include "tressel/ui/widget/dialog/dialog_stack.h"
#include "tressel/ui/widget/dialog/export_progress_dialog.h"
#include "tressel/ui/widget/dialog/message_dialog.h"
#include "tressel/ui/widget/dialog/version_dialog.h"
#include "tressel/ui/widget/menubar/qr_code_dialog.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/overlay_entry.h"

namespace tressel {
namespace {

// One row of the drop-down: it reports the pointer entering and leaving, and a click inside.
class _MenubarRow : public QWidget {
public:
    _MenubarRow(MenubarWidget* owner, int index, QWidget* parent) : QWidget(parent), _owner(owner), _index(index) {
        setObjectName(QStringLiteral("menubarRow%1").arg(index));
        setFixedHeight(MenubarWidget::kRowHeight);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The hovered index lives in the bar, not in the row, so at most one row is painted as
        // hovered.
        const bool hovered = _owner->hoveredRow() == _index;
        painter.fillRect(rect(), hovered ? style::kBlue : QColor(0xF2, 0xF2, 0xF2));
        painter.setPen(hovered ? QColor(Qt::white) : style::kDarkText);
        painter.setFont(style::uiFont(12));
        // The text keeps 12 pixels free on the left and 4 on the right, and a label wider than
        // what remains is elided.
        const QRect text = rect().adjusted(12, 0, -4, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(_owner->rowLabel(_index), Qt::ElideRight, text.width()));
    }
    void enterEvent(QEnterEvent*) override { _owner->_setHoveredRow(_index); }
    void leaveEvent(QEvent*) override {
        // Clears the hover only while it is still this row's; if another row has already set its
        // own index, that highlight stays.
        if (_owner->hoveredRow() == _index) _owner->_setHoveredRow(-1);
    }
    // Accepting the press makes this row receive the matching release and keeps the press from
    // propagating to the parent widgets.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release comes to the pressed row even when the pointer has left it, so the rectangle
        // test lets the user cancel by dragging away. Nothing may touch the row after the call,
        // because it closes the drop-down that the row belongs to.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _owner->_onRowPressed(_index);
    }

private:
    MenubarWidget* _owner;
    int _index;
};

// The 1-pixel frame that marks the Settings button as open; clicks go through to the layer.
class _OpenMark : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(style::kLightGrey);
        // A 1-pixel pen draws the right and bottom edges one pixel beyond the given rectangle, so
        // it is shrunk by one to keep them inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The white list with its grey border.
class _DropDownList : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(style::kGrey);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

MenubarServices MenubarServices::platform() {
    // The fields not set here keep their defaults: without openExport, for example, runExportFlow
    // shows the bar's own export settings dialog.
    MenubarServices services;
    services.fileDialogs = std::make_shared<QtFileDialogs>();
    services.openProjectFile = [](QWidget* owner) { return openProjectFileDialog(owner); };
    services.about = AboutServices::platform();
    services.devices = DeviceFeed::enumerator();
    return services;
}

QCoro::Task<std::optional<QString>> openProjectFileDialog(QWidget* owner) {
    auto* dialog = new QFileDialog(DialogStack::mainWindowOf(owner), QString(),
                                   DialogFolders::startFolder(DialogFolders::Dialog::openProject));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // One filter, labelled by its own patterns: a filter without a "(...)" part is shown as it
    // stands, where "label (patterns)" would show them twice.
    dialog->setNameFilter(QStringLiteral("*.orv2 *.orv"));
    // The signal handler writes the path and the coroutine reads it after the await. Shared
    // ownership keeps the storage valid for both, whichever ends first.
    auto chosen = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString& path) { *chosen = path; });
    auto showing = openDialog(dialog);
    const int code = co_await showing;
    if (code != QDialog::Accepted || !*chosen || (*chosen)->isEmpty()) co_return std::nullopt;
    // Reached only with a chosen path, so a cancelled dialog leaves the remembered folder as it
    // was.
    DialogFolders::remember(DialogFolders::Dialog::openProject, **chosen);
    co_return *chosen;
}

MenubarButton::MenubarButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    setText(label);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MenubarButton::sizeHint() const {
    const int advance = QFontMetrics(style::uiFont(12)).horizontalAdvance(text());
    // Leaves 8 pixels on each side of the text, but never goes below 54: an advance of 30 gives 46
    // and so 54, an advance of 60 gives 76.
    return {std::max(54, advance + 16), 32};
}

void MenubarButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The ground is filled first, so that the frame and the text are drawn on top of it.
    if (isDown()) painter.fillRect(rect(), QColor(0xE5, 0xE5, 0xE5));
    if (_hovered || isDown()) {
        painter.setPen(style::kGrey);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    painter.setPen(Qt::black);
    painter.setFont(style::uiFont(12));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void MenubarButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    _hovered = true;
    update();
}

void MenubarButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    _hovered = false;
    update();
}

QUrl MenubarWidget::helpPage() { return QUrl(QStringLiteral("https://tressel.example/help")); }

QString MenubarWidget::followLink() { return QStringLiteral("https://tressel.example/follow"); }

// The models are kept by reference and must outlive the bar.
MenubarWidget::MenubarWidget(RootModels& models, MenubarServices services, QWidget* parent)
    : QWidget(parent), _models(models), _services(std::move(services)) {
    setObjectName(QStringLiteral("menubarWidget"));
    const S& s = S::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(0);
    _new = _buildMenuButton(s.New(), &MenubarWidget::_onCreatePressed);
    _open = _buildMenuButton(s.open(), &MenubarWidget::_onOpenPressed);
    _save = _buildMenuButton(s.save(), &MenubarWidget::_onSavePressed);
    _archive = _buildMenuButton(s.archive(), &MenubarWidget::_onArchivePressed);
    _exportButton = _buildMenuButton(s.export_(), &MenubarWidget::_onExportPressed);
    _settings = _buildMenuButton(s.settings(), &MenubarWidget::_onSettingPressed);
    for (auto* button : {_new, _open, _save, _archive, _exportButton, _settings}) row->addWidget(button);
    // This stretch and the equal one after the title centre the title in the space right of the
    // buttons, not in the whole bar.
    row->addStretch(1);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("menubarTitle"));
    // Plain text shows a file name that contains markup characters as it is, instead of letting
    // the label interpret it.
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(style::uiFont(12));
    _title->setStyleSheet(QStringLiteral("color:black;"));
    row->addWidget(_title);
    row->addStretch(1);
    row->addSpacing(10);

    connect(_models.appModel.get(), &AppModel::changed, this, &MenubarWidget::_refreshTitle);
    // The signal reports only later changes, so the first title has to be set by hand.
    _refreshTitle();
}

MenubarWidget::~MenubarWidget() {
    *_alive = false;
    // The overlay's callback and its rows hold plain pointers to this bar, so the drop-down is
    // dismissed before the bar goes.
    closeDropDown();
}

MenubarButton* MenubarWidget::_buildMenuButton(const QString& label, void (MenubarWidget::*action)()) {
    auto* button = new MenubarButton(label, this);
    // The bar is the connection's context object, so the connection ends with the bar and `this`
    // is not used after that.
    connect(button, &QAbstractButton::clicked, this, [this, action] { (this->*action)(); });
    return button;
}

QString MenubarWidget::titleText() const { return _models.appModel->worksInfo(); }

void MenubarWidget::_refreshTitle() {
    const QString text = titleText();
    if (_title->text() != text) _title->setText(text);
}

WorksContext MenubarWidget::worksContext() {
    return worksContextOf(this, _models, _services.fileDialogs, _services.showFileInExplorer);
}

OutputContext MenubarWidget::outputContext() {
    OutputContext context;
    context.view = this;
    context.project = _models.project;
    context.resource = _models.resource;
    context.showFileInExplorer = _services.showFileInExplorer;
    return context;
}

OutputOption MenubarWidget::outputOptionOf(const ExportSettings& settings, std::int64_t durationMs) {
    OutputOption option;
    option.path = settings.path;
    // Rounding matters for fractional sizes: a width of 1079.5 becomes 1080, where a plain cast
    // would cut it to 1079.
    option.width = int(std::lround(double(settings.size.width)));
    option.height = int(std::lround(double(settings.size.height)));
    option.frameRate = settings.frameRate;
    option.bitrate = settings.bitRate;
    option.keyFrameInterval = settings.keyFrameInterval;
    option.speed = settings.speed;
    option.duration = durationMs;
    return option;
}

void MenubarWidget::_onCreatePressed() {
    auto controller = WorksController::create(worksContext());
    // The lambda captures the controller by value, so it does not depend on this handler's local
    // variable.
    detach([controller] { return controller->createWorks(); }, "new works");
}

void MenubarWidget::_onOpenPressed() {
    // Without an open dialog in the services, the press does nothing.
    if (!_services.openProjectFile) return;
    auto ask = _services.openProjectFile;
    // The bar can be destroyed while the file dialog is open. The guarded pointer turns null then,
    // and the chosen path is dropped.
    QPointer<MenubarWidget> self(this);
    detach([self, ask]() -> QCoro::Task<> {
        auto asking = ask(self);
        const std::optional<QString> path = co_await std::move(asking);
        if (!path || !self) co_return; // cancelled
        // The controller is made only after a file was chosen, from the bar's context at that
        // moment.
        auto controller = WorksController::create(self->worksContext());
        auto loading = controller->loadWorks(*path);
        co_await std::move(loading);
    }, "open works");
}

void MenubarWidget::_onSavePressed() {
    auto controller = WorksController::create(worksContext());
    detach([controller]() -> QCoro::Task<> {
        auto saving = controller->saveWorks();
        co_await std::move(saving);
    }, "save works");
}

void MenubarWidget::_onArchivePressed() {
    auto controller = WorksController::create(worksContext());
    detach([controller] { return controller->archiveWorks(); }, "archive works");
}

void MenubarWidget::_onExportPressed() {
    // A weak pointer keeps the task from extending the project's life before it runs; once locked,
    // the project is held until the stop has completed.
    std::weak_ptr<EditProject> weak = _models.project;
    // Playback is stopped before the empty check, so an empty project is stopped as well. The
    // steps below do not wait for the stop to finish.
    detach([weak]() -> QCoro::Task<> {
        if (auto project = weak.lock()) {
            auto stopping = project->previewController().stop();
            co_await std::move(stopping);
        }
    }, "stop");
    if (_models.project->isEmpty()) {
        const S& s = S::of(this);
        MessageDialog<int> hint{QSizeF(280, 140), s.hint(), s.cantBeEmpty(), {{s.confirm(), 0}}, Qt::AlignRight};
        QPointer<MenubarWidget> self(this);
        detach([self, hint]() -> QCoro::Task<> {
            if (!self) co_return;
            auto showing = hint.show(self);
            co_await std::move(showing);
        }, "empty export");
        return;
    }
    const auto& scene = _models.project->gsScene();
    // Without a scene there is no size to take, so the export settings start from a 1280 x 720
    // canvas.
    const QSize canvas = scene ? scene->size().toSize() : QSize(1280, 720);
    QPointer<MenubarWidget> self(this);
    detach([canvas, self]() -> QCoro::Task<> {
        if (!self) co_return;
        auto exporting = self->runExportFlow(canvas, self);
        co_await std::move(exporting);
    }, "export");
}

QCoro::Task<> MenubarWidget::runExportFlow(QSize canvas, QWidget* parent) {
    if (_services.openExport) {
        // The callable is copied into the coroutine frame, so it stays valid during the await even
        // if the bar and its services go.
        auto openExport = _services.openExport;
        auto exporting = openExport(canvas, parent);
        co_await std::move(exporting);
        co_return;
    }
    QPointer<MenubarWidget> self(this);
    // The dialog calls this back on its own time, so the bar is checked again; when it is gone, no
    // export starts.
    auto onExport = [self](const ExportSettings& settings) {
        if (self) self->_export(settings);
    };
    auto* dialog = new ExportVideoDialog(canvas, *_models.appConfig, onExport, parent, _services.fileDialogs);
    auto showing = openDialog(dialog);
    co_await std::move(showing);
}

void MenubarWidget::_export(const ExportSettings& settings) {
    // The duration is read when the settings are confirmed, not when the dialog was opened.
    const OutputOption option = outputOptionOf(settings, _models.project->duration());
    auto controller = OutputController::create(outputContext());
    detach([controller, option] { return controller->exportVideo(option); }, "export");
}

QPoint MenubarWidget::_getWidgetPosition() const { return _settings->mapTo(window(), QPoint(0, 0)); }

QSize MenubarWidget::_getWidgetSize() const { return _settings->size(); }

void MenubarWidget::_onSettingPressed() {
    // A second press while the list is open is ignored. The QPointer also turns null by itself if
    // the overlay is deleted elsewhere, so the button works again.
    if (_dropDown) return;
    auto* entry = new OverlayEntry(this, [this] { closeDropDown(); });
    entry->setObjectName(QStringLiteral("menubarDropDown"));
    _dropDown = entry;
    const QPoint at = _getWidgetPosition();
    const QSize size = _getWidgetSize();

    auto* mark = new _OpenMark(entry);
    mark->setObjectName(QStringLiteral("menubarOpenMark"));
    // The mark lies over the button inside the overlay, so without this attribute it would take
    // the clicks meant for the overlay.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    mark->setGeometry(at.x(), at.y(), size.width(), size.height() - 2);
    mark->show();

    auto* list = new _DropDownList();
    list->setObjectName(QStringLiteral("menubarDropDownList"));
    auto* column = new QVBoxLayout(list);
    // The 1-pixel margins keep the rows off the border that the list paints around itself.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    for (int i = 0; i < kRowCount; ++i) column->addWidget(_buildMemuItem(i, list));
    const int width = LanguageProvider::isEnglish() ? 200 : 90;
    // The list starts one pixel below the button, and the added 2 makes room for its top and
    // bottom border. With a 54 x 32 button at y = 0 the mark ends after 30 pixels, the list starts
    // at y = 33 and is 5 * 24 + 2 = 122 pixels high.
    entry->setContent(list, QRect(at.x(), at.y() + size.height() + 1, width, kRowCount * kRowHeight + 2));
}

QWidget* MenubarWidget::_buildMemuItem(int index, QWidget* parent) { return new _MenubarRow(this, index, parent); }

QString MenubarWidget::rowLabel(int index) const {
    const S& s = S::of(this);
    // The case numbers must match those in _onRowPressed, and kRowCount must cover them all;
    // otherwise a row would show one label and run another action.
    switch (index) {
    case 0: return s.settings();
    case 1: return s.help();
    case 2: return s.subscribe();
    case 3: return s.updateCheck();
    case 4: return s.aboutUs();
    default: return {};
    }
}

QWidget* MenubarWidget::dropDownList() const { return _dropDown ? _dropDown->content() : nullptr; }

QWidget* MenubarWidget::dropDownRow(int index) const {
    QWidget* list = dropDownList();
    // Rows are found by the object name that the _MenubarRow constructor gives them, so both
    // formats must stay the same.
    return list ? list->findChild<QWidget*>(QStringLiteral("menubarRow%1").arg(index)) : nullptr;
}

void MenubarWidget::_setHoveredRow(int index) {
    if (_hoveredRow == index) return;
    _hoveredRow = index;
    _refreshRows();
}

void MenubarWidget::_refreshRows() {
    if (QWidget* list = dropDownList()) {
        // Repaints every row, which covers both the one that lost the highlight and the one that
        // gained it.
        for (QWidget* row : list->findChildren<QWidget*>()) row->update();
    }
}

void MenubarWidget::closeDropDown() {
    // With nothing open this only resets the state, so the destructor and _onRowPressed can call
    // it without checking.
    if (_dropDown) _dropDown->dismiss();
    _dropDown = nullptr;
    // Resetting the index makes the next drop-down open without a highlighted row.
    _hoveredRow = -1;
}

void MenubarWidget::_onRowPressed(int index) {
    QPointer<MenubarWidget> self(this);
    // Wraps a dialog method in a detached task. The bar is checked when the task body runs,
    // because the method is called on it there.
    auto run = [self](QCoro::Task<> (MenubarWidget::*show)(), const char* what) {
        detach([self, show]() -> QCoro::Task<> {
            if (!self) co_return;
            auto showing = ((*self).*show)();
            co_await std::move(showing);
        }, what);
    };
    switch (index) {
    case 0: run(&MenubarWidget::_showSettingDialog, "settings dialog"); break;
    case 1:
        // The browser function is optional; without it the help row only closes the drop-down.
        if (_services.about.openUrl) _services.about.openUrl(helpPage());
        break;
    case 2: run(&MenubarWidget::_showQRCodeDialog, "follow dialog"); break;
    case 3: run(&MenubarWidget::_showVersionDialog, "version dialog"); break;
    case 4: run(&MenubarWidget::_showAboutUsDialog, "about dialog"); break;
    default: break;
    }
    closeDropDown();
}

QCoro::Task<> MenubarWidget::_showSettingDialog() {
    sorbel::Sorbel& client = _services.client ? *_services.client : sorbel::Sorbel::instance();
    auto* dialog = new SettingDialog(*_models.appConfig, *_models.viewport, *_models.language, client, this,
                                     _services.devices);
    auto showing = openDialog(dialog);
    co_await std::move(showing);
}

QCoro::Task<> MenubarWidget::_showVersionDialog() {
    // Unlike the other dialogs, this one suspends before it is created, so the bar may be gone by
    // the time the version has been read.
    QPointer<MenubarWidget> self(this);
    // The copy keeps the callables in the coroutine frame, independent of the bar, while
    // packageInfo is awaited.
    AboutServices about = _services.about;
    QString version;
    // Without packageInfo the dialog still opens, only with no version read.
    if (about.packageInfo) {
        auto reading = about.packageInfo();
        const sorbel::ApplicationInfo info = co_await std::move(reading);
        version = info.version;
    }
    if (!self) co_return;
    auto* dialog = new VersionUpdateDialog(version, about, self);
    auto showing = openDialog(dialog, kHalfBlackBarrier);
    co_await std::move(showing);
}

QCoro::Task<> MenubarWidget::_showAboutUsDialog() {
    auto* dialog = new AboutUsDialog(_services.about, this);
    auto showing = openDialog(dialog);
    co_await std::move(showing);
}

QCoro::Task<> MenubarWidget::_showQRCodeDialog() {
    auto* dialog = new QRCodeDialog(followLink(), this);
    auto showing = openDialog(dialog);
    co_await std::move(showing);
}

} // namespace tressel
