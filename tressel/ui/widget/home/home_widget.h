#pragma once
// HomeWidget: the view of the main window: the menu bar strip over the work area.
//
// The work area is either the preview alone (AppModel's preview-maximised flag) or the editor:
// a vertical split of a top row and a bottom row. The top row splits into the resource browser
// or the property panel of the edited slice (left) and the preview (right); the bottom row is
// the edit toolbar over the timeline. Dividers are 4 pixels wide.
//
// Minimum sizes: left pane 580 and preview 440 pixels wide, top row 440 and bottom row 220
// pixels high. The window may be as low as 640 pixels, less than the rows and the menu bar need;
// below that the bottom row gives up height first, the timeline under the toolbar shrinking,
// and the top row keeps its 440. The splits start at 0.55 / 0.45 and at half and half, and go
// back there whenever the window is resized, maximised or restored and when the maximised
// preview is left; dragging a divider and changing the edited slice keep them where they are.
//
// The preview pane is one PreviewWidget for the view's life: maximising moves it into the work
// area alone and back, so its engine view and texture stay. The left pane is made anew when the
// edited slice changes to another kind; a slice of the same kind keeps the panel.
//
// The player toolbar and the edit toolbar act on the project's own playback controller; the
// toolbar's dub, template and export reach recording, the subtitle dialog and the export flow
// as HomeServices give them. UI thread only.
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>

#include "tressel/ui/widget/home/home_panes.h"
#include "tressel/ui/widget/menubar/menubar_widget.h"
#include "tressel/ui/widget/resource/resource_services.h"
#include "tressel/ui/widget/toolbar/toolbar_widget.h"

class QSplitter;
class QVBoxLayout;

namespace tressel {

class PreviewWidget;
class PlayerControl;
struct RootModels;

// What the main window's views ask of the system beyond the models.
struct HomeServices {
    MenubarServices menubar;
    // The edit toolbar's: made for the project when empty (see homeToolbarServices).
    std::function<ToolbarServices(RootModels&)> toolbar;
    // The player toolbar's playback control: the project's controller when null.
    std::shared_ptr<PlayerControl> player;
    // The resource browser's dialogs and file manager.
    ResourceServices resource;

    static HomeServices platform();
};

// The edit toolbar's services over the project's playback controller: playback and recording
// state, stopping, recording into a new EditRecordSlice, subtitle templates through the
// resource model, and the export flow of `openExport` (none: export stops at the empty hint).
ToolbarServices homeToolbarServices(RootModels& models,
                                    std::function<QCoro::Task<>(QSize canvas, QWidget* parent)> openExport);

// The layout's numbers.
struct HomeLayoutState {
    static constexpr double kLeftMinWidth = 580;
    static constexpr double kPreviewMinWidth = 440;
    static constexpr double kTopMinHeight = 440;
    static constexpr double kBottomMinHeight = 220;
    static constexpr double kLeftWeight = 0.55;
    static constexpr double kTopWeight = 0.5;

    // Minimum weights: fractions of the window's outer width and height; 0.3 until it is known.
    double leftMinWeight = 0.3;
    double previewMinWeight = 0.3;
    double topMinWeight = 0.3;
    double bottomMinWeight = 0.3;

    // From the window's outer size.
    void _resetWeight(QSize window);
};

class HomeWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMenubarHeight = 38;
    static constexpr int kDivider = 4;
    static constexpr int kToolbarHeight = 52;

    HomeWidget(RootModels& models, QWidget* parent, HomeServices services = HomeServices::platform());
    ~HomeWidget() override;

    // The whole view fits a window of 1024 x 534; below 702 pixels the timeline yields.
    QSize minimumSizeHint() const override;

    // The bottom row's least height for a work area of `height`: 220 while there is room, else
    // what the top row leaves, never less than the toolbar.
    static int bottomMinimumFor(int workAreaHeight);

    const HomeLayoutState& layoutState() const { return _state; }
    MenubarWidget* menubar() const { return _menubar; }
    PreviewWidget* preview() const { return _preview; }
    ToolbarWidget* toolbar() const { return _toolbar; }
    QWidget* leftPane() const { return _leftPane; }
    EditPaneKind leftPaneKind() const { return _leftKind; }
    QWidget* trackPane() const { return _trackPane; }
    QWidget* bottomRow() const { return _bottomRow; }
    QWidget* workArea() const { return _workArea; }
    QSplitter* verticalSplit() const { return _vertical; }
    QSplitter* horizontalSplit() const { return _horizontal; }
    bool showsMaximizedPreview() const { return _maximized; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _onAppModelChanged();
    void _onViewportChanged();
    void _showMaximizedPreview(bool maximized);
    // Minimum weights from the window, the yielding bottom row, and the starting divider positions.
    void _resetWeight();
    void _applyStartingWeights();

    RootModels& _models;
    HomeServices _services;
    HomeLayoutState _state;
    MenubarWidget* _menubar = nullptr;
    QWidget* _workArea = nullptr;
    QVBoxLayout* _workLayout = nullptr;
    QSplitter* _vertical = nullptr;
    QSplitter* _horizontal = nullptr;
    QWidget* _leftSlot = nullptr;
    QWidget* _leftPane = nullptr;
    EditPaneKind _leftKind = EditPaneKind::resource;
    QWidget* _previewSlot = nullptr;
    PreviewWidget* _preview = nullptr;
    QWidget* _bottomRow = nullptr;
    ToolbarWidget* _toolbar = nullptr;
    QWidget* _trackPane = nullptr;
    bool _maximized = false;
};

} // namespace tressel
