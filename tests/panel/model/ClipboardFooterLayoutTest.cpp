/*
 * Checks how ClipboardFooterLayout::make turns an optional status presentation and the filter mode
 * into the footer's status line and its primary and secondary slots. Without a status, the two key
 * tips switch between copy/open-actions and apply/cancel-filter. A status whose accessory is a tip
 * keeps those mode-dependent tips beside it. An action accessory, or no accessory, hides the
 * primary slot and shows either the action or nothing. The status helper gives every presentation
 * the same message, so only the accessory and the tool tip vary between cases.
 */
#include <gtest/gtest.h>

#include "panel/model/ClipboardFooterLayout.h"

namespace quorvane {
namespace {

using Layout = ClipboardFooterLayout;
using Accessory = ClipboardFooterStatusPresentation::TrailingAccessory;

// An empty tool tip is the default so that tests can see the layout fall back to the message when
// there is no tool tip.
ClipboardFooterStatusPresentation status(Accessory accessory, std::string toolTip = {}) {
    ClipboardFooterStatusPresentation presentation;
    presentation.message = "Copies are not being saved";
    presentation.toolTip = std::move(toolTip);
    presentation.trailingAccessory = accessory;
    return presentation;
}

TEST(ClipboardFooterLayoutTest, WithoutAStatusTheTipsFollowTheFilterMode) {
    const Layout plain = Layout::make(std::nullopt, false);
    EXPECT_FALSE(plain.showsStatus);
    EXPECT_EQ(plain.primary, Layout::Primary::copyAndReturnTip);
    EXPECT_EQ(plain.secondary, Layout::Secondary::openActionsTip);

    const Layout filtering = Layout::make(std::nullopt, true);
    EXPECT_FALSE(filtering.showsStatus);
    EXPECT_EQ(filtering.primary, Layout::Primary::applyFilterTip);
    EXPECT_EQ(filtering.secondary, Layout::Secondary::cancelFilterTip);
}

TEST(ClipboardFooterLayoutTest, AStatusBesideTheTipsHasItsToolTipOrElseItsMessage) {
    // No tool tip is given here, so the status tool tip must come from the message text, while the
    // filtering tips stay as they are with no status.
    const Layout bare = Layout::make(status(Accessory::tip), true);
    EXPECT_TRUE(bare.showsStatus);
    EXPECT_EQ(bare.statusText, "Copies are not being saved");
    EXPECT_EQ(bare.statusToolTip, "Copies are not being saved");
    EXPECT_EQ(bare.primary, Layout::Primary::applyFilterTip);
    EXPECT_EQ(bare.secondary, Layout::Secondary::cancelFilterTip);

    // With a tool tip present, the text and the tool tip part ways: the message stays the status
    // text and the tool tip is used as given.
    const Layout explained = Layout::make(status(Accessory::tip, "The disk is full."), false);
    EXPECT_EQ(explained.statusText, "Copies are not being saved");
    EXPECT_EQ(explained.statusToolTip, "The disk is full.");
}

TEST(ClipboardFooterLayoutTest, AnActionOrNoAccessoryTakesTheTipsAwayInEitherMode) {
    // Both filter modes run through the same expectations, because the filter flag must stop
    // mattering once the accessory is an action or none.
    for (const bool filtering : {false, true}) {
        auto update = status(Accessory::action);
        update.action = ClipboardFooterStatusPresentation::Action{"Update…"};
        const Layout action = Layout::make(update, filtering);
        EXPECT_EQ(action.primary, Layout::Primary::hidden);
        EXPECT_EQ(action.secondary, Layout::Secondary::action);
        EXPECT_EQ(action.actionTitle, "Update…");

        // An action accessory without an action has nothing to offer.
        const Layout missing = Layout::make(status(Accessory::action), filtering);
        // The accessory alone does not fill the secondary slot; without an Action value, both
        // slots end up hidden.
        EXPECT_EQ(missing.primary, Layout::Primary::hidden);
        EXPECT_EQ(missing.secondary, Layout::Secondary::hidden);

        const Layout none = Layout::make(status(Accessory::none), filtering);
        EXPECT_TRUE(none.showsStatus);
        EXPECT_EQ(none.primary, Layout::Primary::hidden);
        EXPECT_EQ(none.secondary, Layout::Secondary::hidden);
    }
}

}  // namespace
}  // namespace quorvane
