#pragma once
// ResourceWidget: the resource browser: a column of four tabs (materials, transitions,
// stickers, works) and beside it the page of the current tab.
//
// The current tab is AppModel's resourcePage, so it outlives the browser, which the main window
// makes anew whenever the property panels give the pane back. A click on a tab sets it (and
// notifies, also for the current tab); the browser changes its page when the model's tab
// differs from the page it shows. Only the current tab's page exists: changing the tab drops
// the old page, with its selection and zoom, and makes the new one. UI thread only.
#include <QList>
#include <QWidget>

#include "tressel/ui/view_model/resource_page_index.h"
#include "tressel/ui/widget/resource/resource_services.h"

namespace tressel {

struct RootModels;

class ResourceWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabWidth = 112;
    static constexpr int kTabHeight = 48;

    ResourceWidget(RootModels& models, ResourceServices services, QWidget* parent = nullptr);

    // The tabs from top to bottom.
    static const QList<ResourcePageIndex>& tabs();
    // A tab's label in the running language.
    QString _getIndexTableText(ResourcePageIndex tab) const;
    // A tab's rectangle in the browser.
    static QRect tabRect(int position);

    ResourcePageIndex pageIndex() const { return _pageIndex; }
    QWidget* page() const { return _page; }
    QWidget* tabColumn() const { return _tabColumn; }

private:
    void _onAppModelChanged();
    QWidget* _makePage(ResourcePageIndex tab);

    RootModels& _models;
    ResourceServices _services;
    QWidget* _tabColumn = nullptr;
    QWidget* _page = nullptr;
    ResourcePageIndex _pageIndex;
};

} // namespace tressel
