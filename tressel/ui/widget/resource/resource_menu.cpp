/*
 * Builds an empty, styled QMenu that the caller fills and opens; the whole look comes from one
 * font and one style sheet.
 */
#include "tressel/ui/widget/resource/resource_menu.h"

#include <QMenu>

#include "tressel/ui/widget/parts/control_style.h"

namespace tressel {

QMenu* makeResourceMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    // Closing destroys the menu, so it must stay on the heap and the caller must not use the
    // pointer afterwards.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(style::uiFont(12));
    menu->setStyleSheet(QStringLiteral("QMenu{background:rgb(240,240,240);border:1px solid rgb(204,204,204);}"
                                       "QMenu::item{min-height:25px;max-height:25px;padding:0 20px;color:black;}"
                                       "QMenu::item:selected{background:rgb(220,220,220);}"
                                       "QMenu::separator{height:1px;background:rgb(204,204,204);"
                                       "margin-left:20px;margin-right:2px;}"));
    return menu;
}

} // namespace tressel
