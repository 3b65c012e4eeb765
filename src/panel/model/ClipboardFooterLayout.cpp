/*
 * Maps an optional status presentation and the filter-suggestion mode to what a footer shows. The
 * presentation's trailing accessory picks the key tips, an action button or nothing; with no
 * presentation only the tips show.
 */
#include "panel/model/ClipboardFooterLayout.h"

namespace quorvane {

ClipboardFooterLayout ClipboardFooterLayout::make(
    const std::optional<ClipboardFooterStatusPresentation>& presentation, bool isFilterSuggestionMode) {
    using Accessory = ClipboardFooterStatusPresentation::TrailingAccessory;
    ClipboardFooterLayout layout;
    if (presentation) {
        layout.showsStatus = true;
        layout.statusText = presentation->message;
        // An empty tool tip falls back to the message.
        layout.statusToolTip = presentation->toolTip.empty() ? presentation->message : presentation->toolTip;
    }
    const Accessory accessory = presentation ? presentation->trailingAccessory : Accessory::tip;
    if (accessory == Accessory::tip) {
        layout.primary = isFilterSuggestionMode ? Primary::applyFilterTip : Primary::copyAndReturnTip;
        layout.secondary = isFilterSuggestionMode ? Secondary::cancelFilterTip : Secondary::openActionsTip;
        return layout;
    }
    // Reached only with a presentation, because without one the accessory is tip and the function
    // has already returned.
    layout.primary = Primary::hidden;
    // An action accessory whose presentation carries no action hides the secondary button.
    if (accessory == Accessory::action && presentation->action) {
        layout.secondary = Secondary::action;
        layout.actionTitle = presentation->action->title;
    } else {
        layout.secondary = Secondary::hidden;
    }
    return layout;
}

}  // namespace quorvane
