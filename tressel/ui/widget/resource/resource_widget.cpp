/*
 * Shows a painted tab column beside one page and keeps both in step with AppModel. A press on a
 * tab only writes the model's resourcePage; the page changes when AppModel::changed comes back to
 * the browser, so a tab set from elsewhere takes the same path. Painting and hit testing both go
 * through tabs() and tabRect(), which keeps what is drawn and what is pressed aligned. The models
 * are held by reference and must outlive the browser.
 */
#include "tressel/ui/widget/resource/resource_widget.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "tressel/generated/l10n.h"
#include "tressel/ui/app/root_models.h"
#include "tressel/ui/widget/parts/asset_image.h"
#include "tressel/ui/widget/parts/control_style.h"
#include "tressel/ui/widget/parts/image_button.h"
#include "tressel/ui/widget/resource/resource_material_page.h"
#include "tressel/ui/widget/resource/resource_sticker_page.h"
#include "tressel/ui/widget/resource/resource_transition_page.h"
#include "tressel/ui/widget/resource/resource_work_page.h"

namespace tressel {

namespace {

const QColor kColumnGround(0xF3, 0xF3, 0xF3);

// Material leaves the switch and takes the final return, which also gives a result for a value
// that matches no case.
QString tabIcon(ResourcePageIndex tab, bool current) {
    switch (tab) {
    case ResourcePageIndex::transition:
        return current ? QStringLiteral("assets/images/resource/resource-Transition-press.png")
                       : QStringLiteral("assets/images/resource/resource-Transition-default.png");
    case ResourcePageIndex::gif:
        return current ? QStringLiteral("assets/images/resource/resource-gif-press.png")
                       : QStringLiteral("assets/images/resource/resource-gif-default.png");
    case ResourcePageIndex::works:
        return current ? QStringLiteral("assets/images/resource/resource-works-press.png")
                       : QStringLiteral("assets/images/resource/resource-works-default.png");
    case ResourcePageIndex::material: break;
    }
    return current ? QStringLiteral("assets/images/resource/resource-element-press.png")
                   : QStringLiteral("assets/images/resource/resource-element-default.png");
}

// The tab column, painted in one piece; a press on a tab chooses it.
class _ResourceTabColumn : public QWidget {
public:
    _ResourceTabColumn(ResourceWidget* browser, AppModel* app, QWidget* parent)
        : QWidget(parent), _browser(browser), _app(app) {
        setObjectName(QStringLiteral("resourceTabs"));
        setFixedWidth(ResourceWidget::kTabWidth);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), kColumnGround);
        const QFont font = style::uiFont(12);
        painter.setFont(font);
        const auto& tabs = ResourceWidget::tabs();
        for (int i = 0; i < tabs.size(); ++i) {
            const ResourcePageIndex tab = tabs[i];
            const bool current = tab == _app->resourcePage();
            // tabRect is in browser coordinates; they fit the column because it sits at the
            // browser's top left corner, with no layout margins.
            const QRect cell = ResourceWidget::tabRect(i);
            if (current) painter.fillRect(cell, Qt::white);
            // The 4-pixel stripe at the left edge is blue on the current tab and blends into the
            // column ground on the others.
            painter.fillRect(QRect(cell.left(), cell.top(), 4, cell.height()), current ? style::kBlue : kColumnGround);
            // The icon is 14 pixels square, centred vertically: the second tab starts at y 48, so
            // its icon is at x 18, y 48 + 17 = 65.
            const QRect icon(cell.left() + 4 + 14, cell.top() + (cell.height() - 14) / 2, 14, 14);
            drawImage(painter, icon, assetPixmap(tabIcon(tab, current)));
            painter.setPen(current ? style::kBlue : QColor(Qt::black));
            // QRect::right() is the last pixel inside, here 31, so the label starts at 38 after a
            // gap of 6 and is 111 - 31 - 6 = 74 wide, ending at the column's edge.
            painter.drawText(QRect(icon.right() + 1 + 6, cell.top(), cell.right() - icon.right() - 6, cell.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, _browser->_getIndexTableText(tab));
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Accepted before the button is checked, so presses of other buttons do not travel on to
        // the parent either.
        event->accept();
        if (event->button() != Qt::LeftButton) return;
        const auto& tabs = ResourceWidget::tabs();
        for (int i = 0; i < tabs.size(); ++i) {
            // A press below the last tab, from y 192 on, matches no rectangle and changes nothing.
            if (ResourceWidget::tabRect(i).contains(event->position().toPoint())) {
                _app->setResourcePage(tabs[i]);
                return;
            }
        }
    }

private:
    ResourceWidget* _browser;
    AppModel* _app;
};

} // namespace

ResourceWidget::ResourceWidget(RootModels& models, ResourceServices services, QWidget* parent)
    : QWidget(parent), _models(models), _services(std::move(services)), _pageIndex(models.appModel->resourcePage()) {
    setObjectName(QStringLiteral("ResourceWidget"));
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Qt::white);
    setPalette(ground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _tabColumn = new _ResourceTabColumn(this, _models.appModel.get(), this);
    row->addWidget(_tabColumn);
    // The first page is made directly from the model's current tab, since no changed signal
    // announces it.
    _page = _makePage(_pageIndex);
    row->addWidget(_page, 1);
    connect(_models.appModel.get(), &AppModel::changed, this, &ResourceWidget::_onAppModelChanged);
}

const QList<ResourcePageIndex>& ResourceWidget::tabs() {
    // The index in this list is the position given to tabRect, so reordering it moves the drawing
    // and the press areas together.
    static const QList<ResourcePageIndex> order{ResourcePageIndex::material, ResourcePageIndex::transition,
                                                ResourcePageIndex::gif, ResourcePageIndex::works};
    return order;
}

QString ResourceWidget::_getIndexTableText(ResourcePageIndex tab) const {
    const S& s = S::of(this);
    switch (tab) {
    case ResourcePageIndex::transition: return s.resTransition();
    case ResourcePageIndex::gif: return s.resGif();
    case ResourcePageIndex::works: return s.resFile();
    case ResourcePageIndex::material: break;
    }
    return s.resTitle();
}

// Position 2 gives y 96 and covers the rows 96 to 143; neighbouring tabs touch without
// overlapping.
QRect ResourceWidget::tabRect(int position) { return QRect(0, position * kTabHeight, kTabWidth, kTabHeight); }

// Each page gets the browser as its parent, which frees it if it is still there when the browser
// goes.
QWidget* ResourceWidget::_makePage(ResourcePageIndex tab) {
    switch (tab) {
    case ResourcePageIndex::transition: return new ResourceTransitionPage(this);
    case ResourcePageIndex::gif: return new ResourceStickerPage(_models.resource, this);
    case ResourcePageIndex::works: return new ResourceWorkPage(_models, _services, this);
    case ResourcePageIndex::material: break;
    }
    return new ResourceMaterialPage(_models, _services, this);
}

void ResourceWidget::_onAppModelChanged() {
    // Repainted before the early return, because the column reads the current tab from the model
    // and not from _pageIndex.
    _tabColumn->update();
    const ResourcePageIndex tab = _models.appModel->resourcePage();
    if (tab == _pageIndex) return;
    // Stored before the new page is made, so a changed signal raised meanwhile for the same tab
    // stops at the check above.
    _pageIndex = tab;
    QWidget* old = _page;
    _page = _makePage(tab);
    // replaceWidget puts the new page in the old one's place and hands back the old layout item,
    // which the caller must free; the old page itself remains a child of the browser.
    delete layout()->replaceWidget(old, _page); // the old page's layout item
    // The old page may be the sender of what changed the tab (a project opened from it).
    old->hide();
    // Deletion waits for the event loop, so a call still running inside the old page can finish
    // first.
    old->deleteLater();
    // A child created after its parent became visible starts hidden.
    _page->show();
}

} // namespace tressel
