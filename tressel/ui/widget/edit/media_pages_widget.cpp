/*
 * Hosts two alternative pages under a strip of tabs, in a scroll area with a back row below it.
 * Only one page exists at a time: _selectPage deletes the page being left and builds the other
 * from the project and viewport, so pages share nothing through this widget except those two. The
 * tab index 0 or 1 also decides the page's type and the height of its box.
 */
#include "tressel/ui/widget/edit/media_pages_widget.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "tressel/generated/l10n.h"
#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/view_model/track_viewport_model.h"
#include "tressel/ui/widget/edit/media_crop_widget.h"
#include "tressel/ui/widget/edit/media_edit_widget.h"
#include "tressel/ui/widget/edit/panel_parts.h"
#include "tressel/ui/widget/parts/scroll_keys.h"

namespace tressel {

namespace {

// Margins of the box: 16 pixels left, top and right, 8 below.
constexpr QMargins kBoxMargins(16, 16, 16, 8);

} // namespace

// The page is chosen last, since _selectPage needs the tabs and the box with its layout.
MediaPagesWidget::MediaPagesWidget(const QString& name, Heights heights, EditProjectPtr project,
                                   TrackViewportModel& viewport, QWidget* parent)
    : QWidget(parent), _heights(heights), _editProject(std::move(project)), _editModel(viewport) {
    setObjectName(name);
    setWhiteGround(this);
    const S& s = S::of(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _scroll = new QScrollArea(this);
    passScrollKeys(_scroll);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* margins = new QVBoxLayout(content);
    margins->setContentsMargins(kBoxMargins);
    margins->setSpacing(0);
    _box = new QWidget(content);
    _box->setObjectName(QStringLiteral("pageBox"));
    auto* boxColumn = new QVBoxLayout(_box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(0);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(10, 0, 10, 0);
    strip->setSpacing(20);
    const int tabWidth = LanguageProvider::isEnglish() ? 104 : 96;
    // The order is the page index: _selectPage builds the edit page for 0 and the crop page for 1.
    const QString labels[2] = {s.sourceEdit(), s.source_crop()};
    for (int i = 0; i < 2; ++i) {
        _tabs[i] = new PageTab(labels[i], tabWidth, [this, i] { _selectPage(i); }, _box);
        strip->addWidget(_tabs[i]);
    }
    strip->addStretch(1);
    boxColumn->addLayout(strip);
    margins->addWidget(_box);
    margins->addStretch(1);
    // The scroll area takes ownership of content, which already has its layout by now.
    _scroll->setWidget(content);
    _scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(_scroll, 1);

    // Added to the outer column, so it stays in view while the page scrolls.
    _back = addBackRow(column, _editModel, QSize(82, 30), QMargins(0, 0, 16, 16), this);

    _selectPage(0);
}

// Null while the crop page is shown, as the cast fails; the pointer returned lasts only until the
// next change of page.
MediaEditWidget* MediaPagesWidget::mediaPage() const { return qobject_cast<MediaEditWidget*>(_current); }

MediaCropWidget* MediaPagesWidget::cropPage() const { return qobject_cast<MediaCropWidget*>(_current); }

void MediaPagesWidget::_selectPage(int page) {
    // The first call, from the constructor, passes because _current is still null, whatever _page
    // holds.
    if (_current && page == _page) return; // the page shown stays as it is
    _page = page;
    for (int i = 0; i < 2; ++i) _tabs[i]->setSelected(i == page);
    // The page left goes with its state; the tab that asked is not part of it.
    delete _current;
    if (page == 0) {
        _current = new MediaEditWidget(_editProject, _editModel, _box);
    } else {
        _current = new MediaCropWidget(_editProject, _editModel, _box);
    }
    _box->layout()->addWidget(_current);
    // The height is fixed per page; a box taller than the viewport scrolls.
    _box->setFixedHeight(page == 0 ? _heights.edit : _heights.crop);
    // A child made after its parent is on screen starts hidden, so it is shown explicitly.
    _current->show();
}

} // namespace tressel
