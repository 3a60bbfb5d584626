#pragma once
// MediaPagesWidget: the two-page panel of picture slices, the base of VideoEditWidget and
// ImageEditWidget, which differ only in the height of their "Material Edit" page.
//
// A strip of two tabs, "Material Edit" (page 0, MediaEditWidget) and "Image cropping" (page 1,
// MediaCropWidget), over the selected page, in a box of fixed height that scrolls when the
// panel is lower; "Back" below closes the panel. The other tab builds its page anew and
// deletes the page it leaves, with its state. The selected page lives as long as the panel: the main
// window keeps one panel while slices of its kind follow one another, so the page stays.
// UI thread only.
#include <QWidget>

#include "tressel/ui/view_model/edit_project.h"

class QScrollArea;

namespace tressel {

class MediaCropWidget;
class MediaEditWidget;
class PageTab;
class PanelTextButton;
class TrackViewportModel;

class MediaPagesWidget : public QWidget {
    Q_OBJECT
public:
    // The box's height on each page.
    struct Heights {
        int edit;
        int crop;
    };

    MediaPagesWidget(const QString& name, Heights heights, EditProjectPtr project, TrackViewportModel& viewport,
                     QWidget* parent);

    int page() const { return _page; }
    // Shows page 0 or 1, built anew unless it is the one shown.
    void _selectPage(int page);

    // The page shown now: a MediaEditWidget on page 0, a MediaCropWidget on page 1.
    QWidget* currentPage() const { return _current; }
    MediaEditWidget* mediaPage() const;
    MediaCropWidget* cropPage() const;
    PageTab* tab(int page) const { return _tabs[page]; }
    PanelTextButton* backButton() const { return _back; }
    QScrollArea* scrollArea() const { return _scroll; }
    QWidget* box() const { return _box; }

private:
    Heights _heights;
    EditProjectPtr _editProject;
    TrackViewportModel& _editModel;
    int _page = 0;
    PageTab* _tabs[2] = {};
    PanelTextButton* _back = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _box = nullptr;
    QWidget* _current = nullptr;
};

class VideoEditWidget : public MediaPagesWidget {
public:
    VideoEditWidget(EditProjectPtr project, TrackViewportModel& viewport, QWidget* parent = nullptr)
        : MediaPagesWidget(QStringLiteral("VideoEditWidget"), {325, 280}, std::move(project), viewport, parent) {}
};

class ImageEditWidget : public MediaPagesWidget {
public:
    ImageEditWidget(EditProjectPtr project, TrackViewportModel& viewport, QWidget* parent = nullptr)
        : MediaPagesWidget(QStringLiteral("ImageEditWidget"), {310, 280}, std::move(project), viewport, parent) {}
};

} // namespace tressel
