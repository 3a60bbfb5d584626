/*
 * Turns a fixed table into transition objects and shows them in a list that fills the page. The
 * table is read again for each page made, so the names are looked up at that moment.
 */
#include "tressel/ui/widget/resource/resource_transition_page.h"

#include <QVBoxLayout>

#include "tressel/ui/view_model/language_provider.h"
#include "tressel/ui/widget/resource/transition_list.h"

namespace tressel {

QList<std::shared_ptr<TransitionData>> transitionResources() {
    // The getters are stored as function pointers and called in the loop below, not here. An id
    // and its getter need not match by name: scale_in takes getClipCentre and trans_move takes
    // getClipMove.
    const std::pair<const char*, QString (*)()> entries[] = {
        {"clip_banding", &LanguageProvider::getClipBanding},     {"clip_box", &LanguageProvider::getClipBox},
        {"clip_circle", &LanguageProvider::getClipCircle},       {"clip_cross", &LanguageProvider::getClipCross},
        {"clip_herase", &LanguageProvider::getClipHerase},       {"clip_open", &LanguageProvider::getClipOpen},
        {"clip_radial", &LanguageProvider::getClipRadial},       {"clip_winshades", &LanguageProvider::getClipWinshades},
        {"over_black", &LanguageProvider::getOverBlack},         {"over_cross", &LanguageProvider::getOverCross},
        {"over_white", &LanguageProvider::getOverWhite},         {"scale_boxes", &LanguageProvider::getScaleBoxes},
        {"scale_in", &LanguageProvider::getClipCentre},          {"trans_move", &LanguageProvider::getClipMove},
    };
    QList<std::shared_ptr<TransitionData>> transitions;
    for (const auto& [id, name] : entries) {
        const QString kind = QString::fromLatin1(id);
        // The id serves both as the kind and as the icon's file name, so changing one also needs a
        // matching image: clip_box gives assets/images/transition/clip_box.png.
        transitions.append(std::make_shared<TransitionData>(
            name(), kind, QStringLiteral("assets/images/transition/") + kind + QStringLiteral(".png")));
    }
    return transitions;
}

ResourceTransitionPage::ResourceTransitionPage(QWidget* parent)
    : QWidget(parent), _list(new TransitionList(transitionResources(), this)) {
    setObjectName(QStringLiteral("ResourceTransitionPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_list);
}

} // namespace tressel
