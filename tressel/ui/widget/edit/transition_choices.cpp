/*
 * Builds the two lists behind the transition panel, pairing each fixed id with a display name
 * fetched from LanguageProvider at the call.
 */
#include "tressel/ui/widget/edit/transition_choices.h"

#include "tressel/ui/view_model/language_provider.h"

namespace tressel {

// Items compare by the shader string alone; the name is only for display. The two can differ in
// wording: scale_in takes its name from getClipCentre.
QList<TransitionItem> transitionItems() {
    using L = LanguageProvider;
    return {
        {QStringLiteral("clip_cross"), L::getClipCross()},
        {QStringLiteral("clip_open"), L::getClipOpen()},
        {QStringLiteral("clip_box"), L::getClipBox()},
        {QStringLiteral("clip_banding"), L::getClipBanding()},
        {QStringLiteral("trans_move"), L::getClipMove()},
        {QStringLiteral("clip_herase"), L::getClipHerase()},
        {QStringLiteral("over_white"), L::getOverWhite()},
        {QStringLiteral("clip_circle"), L::getClipCircle()},
        {QStringLiteral("scale_in"), L::getClipCentre()},
        {QStringLiteral("clip_winshades"), L::getClipWinshades()},
        {QStringLiteral("over_black"), L::getOverBlack()},
        {QStringLiteral("scale_boxes"), L::getScaleBoxes()},
        {QStringLiteral("over_cross"), L::getOverCross()},
        {QStringLiteral("clip_radial"), L::getClipRadial()},
    };
}

QList<TransitionAlignment> transitionAlignments() {
    using L = LanguageProvider;
    // The order must follow the enum, because _updateTransitionAlignment picks an entry with
    // at(index): with start and end swapped, a cut at 0 percent would show the wrong name.
    return {
        {TransitionAlignment::center, L::getSplitCenter()},
        {TransitionAlignment::start, L::getSplitStart()},
        {TransitionAlignment::end, L::getSplitEnd()},
        {TransitionAlignment::custom, L::getSplitCustom()},
    };
}

} // namespace tressel
