#pragma once
// The panes of the main window that other parts of the program fill: the resource browser and
// the property panels at the top left, the timeline under the edit toolbar.
//
// Until a pane has its own view it is an empty HomePane of the pane's minimum size, named after
// the pane, so the layout, its dividers and the switching by the edited slice already work.
// Each factory below is the one place where a pane's real view is put in. UI thread only.
#include <QColor>
#include <QWidget>
#include <memory>

namespace tressel {

class EditSlice;
struct HomeServices;
struct RootModels;

// Which panel the top-left pane shows.
enum class EditPaneKind { resource, video, image, text, audio, transition, unknown };

// The panel of an edited slice: none shows the resource browser; stickers answer image and
// recordings audio, music shares the audio panel; a slice of any other type has no panel.
EditPaneKind editPaneKindOf(const std::shared_ptr<EditSlice>& slice);

// An empty pane: a plain area of one colour with the object name of the view it stands for.
class HomePane : public QWidget {
    Q_OBJECT
public:
    HomePane(const QString& name, QColor ground, QWidget* parent = nullptr);
    const QColor& ground() const { return _ground; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _ground;
};

// The top-left pane for `kind`: the resource browser or the property panel of the slice kind;
// an empty red area for a slice without a panel. `services` answer what the pane asks.
QWidget* makeEditPane(EditPaneKind kind, RootModels& models, const HomeServices& services, QWidget* parent);
// The timeline under the edit toolbar.
QWidget* makeTrackPane(RootModels& models, QWidget* parent);

} // namespace tressel
