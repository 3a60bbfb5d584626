/*
 * Builds the main window's view and keeps it in step with the models. The constructor makes the
 * whole widget tree and then connects to the app model and the viewport: one slot moves the
 * preview between its pane and the work area, the other swaps the left pane when the kind of
 * edited slice changes. A resize recomputes the minimum sizes and puts the dividers back to their
 * starting positions. The toolbar callbacks set here reach the project through weak pointers, so
 * each has an answer for a project that is gone.
 */
#include "tressel/ui/widget/home/home_widget.h"

#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "tressel/controller/project_preview_controller.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/view_model/edit_record_slice.h"
#include "tressel/ui/widget/home/project_player_control.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/preview/preview_widget.h"
#include "tressel/undo/material_changes.h"

namespace tressel {
namespace {

// The strip of the menu bar: a thin light-grey line along its top and its bottom edge.
class _MenubarStrip : public QWidget {
public:
    explicit _MenubarStrip(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("menubarStrip"));
        setFixedHeight(HomeWidget::kMenubarHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(style::kLightGrey);
        painter.drawLine(0, 0, width(), 0);
        // The last pixel row is height() - 1, so at the fixed height of 38 the lower line lies at
        // y = 37.
        painter.drawLine(0, height() - 1, width(), height() - 1);
    }
};

// A pane that holds one view filling it.
QWidget* makeSlot(const QString& name, QWidget* parent) {
    auto* slot = new QWidget(parent);
    slot->setObjectName(name);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return slot;
}

QSplitter* makeSplit(Qt::Orientation orientation, const QString& name, QWidget* parent) {
    auto* split = new QSplitter(orientation, parent);
    split->setObjectName(name);
    split->setHandleWidth(HomeWidget::kDivider);
    // Without this a divider could be dragged past a pane's minimum size until the pane collapses
    // to nothing.
    split->setChildrenCollapsible(false);
    split->setOpaqueResize(true);
    split->setStyleSheet(QStringLiteral("QSplitter::handle{background:#EEEEEE;}"));
    return split;
}

} // namespace

// An empty window size keeps the earlier weights and avoids a division by zero. For a window 1160
// pixels wide the left weight is 580 / 1160 = 0.5; a window narrower than 580 gives a weight above
// 1.
void HomeLayoutState::_resetWeight(QSize window) {
    if (window.width() <= 0 || window.height() <= 0) return;
    leftMinWeight = kLeftMinWidth / window.width();
    previewMinWeight = kPreviewMinWidth / window.width();
    topMinWeight = kTopMinHeight / window.height();
    bottomMinWeight = kBottomMinHeight / window.height();
}

// The toolbar factory and the player stay empty, which makes the HomeWidget constructor fall back
// to the project's own.
HomeServices HomeServices::platform() {
    HomeServices services;
    services.menubar = MenubarServices::platform();
    services.resource = ResourceServices::platform();
    return services;
}

ToolbarServices homeToolbarServices(RootModels& models,
                                    std::function<QCoro::Task<>(QSize canvas, QWidget* parent)> openExport) {
    ToolbarServices services = ToolbarServices::forProject(models.project);
    std::weak_ptr<EditProject> weak = models.project;
    services.isPlaying = [weak] {
        auto project = weak.lock();
        return project && project->previewController().isPlaying();
    };
    services.isRecording = [weak] {
        auto project = weak.lock();
        return project && project->previewController().isRecording();
    };
    services.setRecordRequested = [weak](bool requested) {
        if (auto project = weak.lock()) project->previewController().setRecordRequested(requested);
    };
    // The weak pointer is locked before the first suspension, and the resulting shared pointer
    // lives in the coroutine's frame, so the project stays alive while the start is awaited. A
    // project that is gone or a slice that is no EditRecordSlice gives false.
    services.startRecord = [weak](QString device, EditSlicePtr slice) -> QCoro::Task<bool> {
        auto project = weak.lock();
        auto record = std::dynamic_pointer_cast<EditRecordSlice>(slice);
        if (!project || !record) co_return false;
        auto starting = project->previewController().startRecord(device, record);
        const bool started = co_await std::move(starting);
        co_return started;
    };
    services.makeRecordSlice = [](const QString& path, std::int64_t start) -> EditSlicePtr {
        return std::make_shared<EditRecordSlice>(1, path, start);
    };
    // Slices of another type are left as they are.
    services.markPending = [](const EditSlicePtr& slice) {
        if (auto record = std::dynamic_pointer_cast<EditRecordSlice>(slice)) record->setRecording(true);
    };
    ResourceModelPtr resource = models.resource;
    // The two argument lists differ in order: size comes third here but after italic in the
    // model's addSubtitle. Without a resource model the result is a null change.
    services.addSubtitle = [resource](QString label, QString family, double size, QColor color, bool bold, bool italic,
                                      bool underline, bool strikeout) -> QCoro::Task<ChangePtr> {
        if (!resource) co_return ChangePtr{};
        // The label as typed, an empty one too: only a missing label gets the default name.
        auto making = resource->addSubtitle(label, family, color, bold, italic, size, underline, strikeout);
        ChangePtr change = co_await std::move(making);
        co_return change;
    };
    services.openExport = std::move(openExport);
    return services;
}

// The models are kept by reference and must outlive the view. Their viewport, app model and app
// config must already be set, since the constructor dereferences them.
HomeWidget::HomeWidget(RootModels& models, QWidget* parent, HomeServices services)
    : QWidget(parent), _models(models), _services(std::move(services)) {
    setObjectName(QStringLiteral("homeWidget"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* strip = new _MenubarStrip(this);
    auto* stripRow = new QVBoxLayout(strip);
    // The one-pixel margins keep the menu bar from covering the strip's two lines.
    stripRow->setContentsMargins(0, 1, 0, 1);
    stripRow->setSpacing(0);
    _menubar = new MenubarWidget(_models, _services.menubar, strip);
    stripRow->addWidget(_menubar);
    page->addWidget(strip);

    _workArea = new QWidget(this);
    _workArea->setObjectName(QStringLiteral("homeWorkArea"));
    _workLayout = new QVBoxLayout(_workArea);
    _workLayout->setContentsMargins(0, 0, 0, 0);
    _workLayout->setSpacing(0);
    page->addWidget(_workArea, 1);

    _vertical = makeSplit(Qt::Vertical, QStringLiteral("homeVerticalSplit"), _workArea);
    _horizontal = makeSplit(Qt::Horizontal, QStringLiteral("homeHorizontalSplit"), _vertical);
    _horizontal->setMinimumHeight(int(HomeLayoutState::kTopMinHeight));
    _leftSlot = makeSlot(QStringLiteral("homeLeftPane"), _horizontal);
    _leftSlot->setMinimumWidth(int(HomeLayoutState::kLeftMinWidth));
    _previewSlot = makeSlot(QStringLiteral("homePreviewPane"), _horizontal);
    _previewSlot->setMinimumWidth(int(HomeLayoutState::kPreviewMinWidth));
    _horizontal->addWidget(_leftSlot);
    _horizontal->addWidget(_previewSlot);
    _horizontal->setStretchFactor(0, 55);
    _horizontal->setStretchFactor(1, 45);

    _bottomRow = new QWidget(_vertical);
    _bottomRow->setObjectName(QStringLiteral("homeBottomRow"));
    _bottomRow->setMinimumHeight(int(HomeLayoutState::kBottomMinHeight));
    auto* bottom = new QVBoxLayout(_bottomRow);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    // The toolbar's export is the menu bar's.
    QPointer<MenubarWidget> menubar(_menubar);
    auto openExport = [menubar](QSize canvas, QWidget* parent) -> QCoro::Task<> {
        // The QPointer turns null when the menu bar is deleted, so a later export call ends here.
        if (!menubar) co_return;
        auto exporting = menubar->runExportFlow(canvas, parent);
        co_await std::move(exporting);
    };
    // A supplied factory replaces the default services completely and is not given openExport.
    ToolbarServices toolbarServices =
        _services.toolbar ? _services.toolbar(_models) : homeToolbarServices(_models, openExport);
    _toolbar = new ToolbarWidget(_models.project, *_models.viewport, *_models.appConfig, *_models.appModel,
                                 std::move(toolbarServices), _bottomRow);
    bottom->addWidget(_toolbar);
    _trackPane = makeTrackPane(_models, _bottomRow);
    bottom->addWidget(_trackPane, 1);
    _vertical->addWidget(_horizontal);
    _vertical->addWidget(_bottomRow);
    _workLayout->addWidget(_vertical);

    // The kind is remembered together with its pane, so a later viewport change to the same kind
    // does not rebuild it.
    _leftKind = editPaneKindOf(_models.viewport->editingSlice());
    _leftPane = makeEditPane(_leftKind, _models, _services, _leftSlot);
    _leftSlot->layout()->addWidget(_leftPane);

    std::shared_ptr<PlayerControl> player =
        _services.player ? _services.player : std::make_shared<ProjectPlayerControl>(_models.project);
    _preview = new PreviewWidget(_models.project, _models.viewport.get(), _models.appModel.get(), std::move(player),
                                 _previewSlot);
    _previewSlot->layout()->addWidget(_preview);

    connect(_models.appModel.get(), &AppModel::changed, this, &HomeWidget::_onAppModelChanged);
    connect(_models.viewport.get(), &TrackViewportModel::changed, this, &HomeWidget::_onViewportChanged);
    // The signal reports only later changes, so a flag that is already set has to be applied here,
    // once the preview and both layouts exist.
    if (_models.appModel->previewMaximized()) _showMaximizedPreview(true);
}

HomeWidget::~HomeWidget() = default;

// Width is 580 + 440 + 4 = 1024. Height is 38 + 440 + 4 + 52 = 534: it counts the toolbar alone
// for the bottom row, not its usual 220, so the window can shrink far enough for the timeline to
// yield.
QSize HomeWidget::minimumSizeHint() const {
    const int width = int(HomeLayoutState::kLeftMinWidth + HomeLayoutState::kPreviewMinWidth) + kDivider;
    const int height = kMenubarHeight + int(HomeLayoutState::kTopMinHeight) + kDivider + kToolbarHeight;
    return {width, height};
}

// A window 640 high leaves a work area of 602, and 602 - 4 - 440 = 158 for the bottom row. From
// 664 upwards the result is 220, and from 496 downwards it stays at 52.
int HomeWidget::bottomMinimumFor(int workAreaHeight) {
    const int left = workAreaHeight - kDivider - int(HomeLayoutState::kTopMinHeight);
    return std::clamp(left, kToolbarHeight, int(HomeLayoutState::kBottomMinHeight));
}

void HomeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

void HomeWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every resize of the view is one of the window (it fills it): resized, maximised or restored.
    _resetWeight();
}

void HomeWidget::_resetWeight() {
    const QWidget* outer = window();
    // The weights use the outer frame, title bar included, while the row heights below come from
    // the view's own height.
    const QSize windowSize = outer ? outer->frameGeometry().size() : size();
    _state._resetWeight(windowSize.isValid() ? windowSize : size());
    const int workHeight = height() - kMenubarHeight;
    const int bottomMin = bottomMinimumFor(workHeight);
    _bottomRow->setMinimumHeight(bottomMin);
    // Must follow the new bottom minimum, which it reads back from the row.
    _applyStartingWeights();
}

void HomeWidget::_applyStartingWeights() {
    const int workHeight = height() - kMenubarHeight;
    const int rows = std::max(0, workHeight - kDivider);
    const int bottomMin = _bottomRow->minimumHeight();
    const int topMin = int(HomeLayoutState::kTopMinHeight);
    int top = int(std::lround(rows * HomeLayoutState::kTopWeight));
    // The outer max lets the top row's minimum win over the bottom's. At a view height of 640
    // there are 598 pixels to share: half is 299, raised to 440, which leaves 158. At 1042 the
    // 1000 pixels split into 500 and 500.
    top = std::max(std::min(top, rows - bottomMin), std::min(topMin, rows));
    _vertical->setSizes({top, rows - top});

    const int columns = std::max(0, width() - kDivider);
    const int leftMin = int(HomeLayoutState::kLeftMinWidth);
    const int previewMin = int(HomeLayoutState::kPreviewMinWidth);
    int left = int(std::lround(columns * HomeLayoutState::kLeftWeight));
    // Same rule for the columns: at width 1024, 0.55 of 1020 is 561, raised to 580, which leaves
    // the preview 440.
    left = std::max(std::min(left, columns - previewMin), std::min(leftMin, columns));
    _horizontal->setSizes({left, columns - left});
}

void HomeWidget::_onAppModelChanged() {
    const bool maximized = _models.appModel->previewMaximized();
    // Other app model changes must not get through: a repeated call with false would throw away
    // divider positions the user has dragged.
    if (maximized != _maximized) _showMaximizedPreview(maximized);
}

void HomeWidget::_showMaximizedPreview(bool maximized) {
    _maximized = maximized;
    if (maximized) {
        _vertical->hide();
        _previewSlot->layout()->removeWidget(_preview);
        // setParent hides a visible widget, so each move needs the show() that follows. The
        // preview leaves its old layout first, so that only one layout manages it.
        _preview->setParent(_workArea);
        _workLayout->addWidget(_preview);
        _preview->show();
        return;
    }
    _workLayout->removeWidget(_preview);
    _preview->setParent(_previewSlot);
    _previewSlot->layout()->addWidget(_preview);
    _preview->show();
    _vertical->show();
    // Lays out the work area now instead of in a later event, so the split has its real size
    // before the divider positions are set.
    _workLayout->activate();
    // Back from the preview alone, the editor starts at its first divider positions.
    _applyStartingWeights();
}

void HomeWidget::_onViewportChanged() {
    const EditPaneKind kind = editPaneKindOf(_models.viewport->editingSlice());
    if (kind == _leftKind) return; // the panel follows a slice of its own kind
    _leftKind = kind;
    QWidget* old = _leftPane;
    _leftPane = makeEditPane(kind, _models, _services, _leftSlot);
    // replaceWidget hands the old layout item to the caller but does not delete the old widget,
    // which is dealt with separately below.
    delete _leftSlot->layout()->replaceWidget(old, _leftPane); // the old pane's layout item
    // The old panel may be the one whose Back button is running this change.
    old->hide();
    // Until the event loop deletes it, the old panel remains a child of the slot, which is why it
    // is hidden first.
    old->deleteLater();
    // A child created under a parent that is already visible starts hidden.
    _leftPane->show();
}

} // namespace tressel
