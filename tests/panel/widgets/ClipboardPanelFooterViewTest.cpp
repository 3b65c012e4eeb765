/*
 * Drives a shown footer view through showStatus calls and checks which of its status label and two
 * tip buttons are visible, and what text and accessible names they carry. SetUp sizes the footer
 * to 760 by 34 and shows it before each test, because every visibility check is made relative to
 * the footer. expectTips holds the expected pair of tips for the filtering and non-filtering
 * modes. The tests call it after each return to tips, so anything an action or a status left
 * behind on a button would show up.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "l10n/L10n.h"
#include "panel/widgets/ClipboardFooterTipButton.h"
#include "panel/widgets/ClipboardPanelFooterView.h"
#include "panel/widgets/WidgetTestApplication.h"
#include "ui/KeyGlyphText.h"

namespace quorvane {
namespace {

using Accessory = ClipboardFooterStatusPresentation::TrailingAccessory;

// Expectations are built from the localized strings rather than literals, so they hold for
// whatever text L10n returns.
QString text(L10nKey key) {
    return QString::fromStdString(L10n::text(key));
}

class ClipboardPanelFooterViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        footer.resize(760, 34);
        footer.show();
    }

    // isVisibleTo the footer asks whether the widget would be seen with the footer shown, so the
    // answer depends only on how the footer shows and hides its own children.
    bool shows(QWidget* widget) const { return widget->isVisibleTo(&footer); }
    ClipboardFooterTipButton& primary() { return *footer.primaryTipButton(); }
    ClipboardFooterTipButton& secondary() { return *footer.secondaryTipButton(); }

    // The ASSERTs stop this helper when a button is hidden, since its text would then prove
    // nothing; in a void helper they return from the helper only, and the test goes on.
    void expectTips(bool filtering) {
        ASSERT_TRUE(shows(&primary()));
        ASSERT_TRUE(shows(&secondary()));
        EXPECT_EQ(primary().text(),
                  text(filtering ? L10nKey::panelApplyFilterTip : L10nKey::panelCopyAndReturnTip));
        EXPECT_EQ(primary().accessibleName(), text(filtering ? L10nKey::panelApplyFilterImageDescription
                                                             : L10nKey::panelCopyAndReturnImageDescription));
        EXPECT_EQ(secondary().text(),
                  text(filtering ? L10nKey::panelEscCancelTip : L10nKey::panelOpenActionsTip));
        // The key is heard with the tip; the cancel tip names its key in its title.
        EXPECT_EQ(secondary().accessibleName(),
                  filtering ? QString() : KeyGlyphText::commandCombination("K") + " " + secondary().text());
    }

    // The footer needs the application first.
    QApplication& application = testing::widgetTestApplication();
    ClipboardPanelFooterView footer;
};

TEST_F(ClipboardPanelFooterViewTest, TipsFollowTheFilterModeAndSurviveAnActionInBetween) {
    // An absent status hides the label and brings back the non-filtering tips.
    footer.showStatus(std::nullopt, false);
    EXPECT_FALSE(shows(footer.statusLabel()));
    expectTips(false);

    // A status with an action accessory hides the primary tip and puts the action's title on the
    // secondary button. The secondary button's accessible name is then empty, unlike the
    // open-actions tip, which prefixes its Command-K glyph.
    ClipboardFooterStatusPresentation update;
    update.message = "Quorvane 2.0 is available";
    update.trailingAccessory = Accessory::action;
    update.action = ClipboardFooterStatusPresentation::Action{"Update…"};
    footer.showStatus(update, false);
    EXPECT_FALSE(shows(&primary()));
    ASSERT_TRUE(shows(&secondary()));
    EXPECT_EQ(secondary().text(), "Update…");
    EXPECT_EQ(secondary().accessibleName(), QString()) << "the tip's key stayed with the action";

    // Back to the tips, in either mode: nothing of the action stays on the second button.
    footer.showStatus(std::nullopt, true);
    expectTips(true);
    footer.showStatus(update, true);
    EXPECT_FALSE(shows(&primary()));
    footer.showStatus(std::nullopt, false);
    expectTips(false);
}

TEST_F(ClipboardPanelFooterViewTest, AStatusShowsItsMessageWithTheToolTipAndMayTakeBothTipsAway) {
    ClipboardFooterStatusPresentation refusal;
    refusal.message = "新的复制内容不会被保存。";
    refusal.toolTip = "其他用户可以写入 /tmp/共享";
    refusal.trailingAccessory = Accessory::none;
    // With no trailing accessory the status takes the whole footer: the label shows the message
    // and its tooltip, and neither tip button is visible.
    footer.showStatus(refusal, false);
    ASSERT_TRUE(shows(footer.statusLabel()));
    EXPECT_EQ(footer.statusLabel()->text(), QString::fromStdString(refusal.message));
    EXPECT_EQ(footer.statusLabel()->toolTip(), QString::fromStdString(refusal.toolTip));
    EXPECT_FALSE(shows(&primary()));
    EXPECT_FALSE(shows(&secondary()));

    // The same status with a tip accessory keeps the label and still shows the mode's two tips
    // beside it.
    refusal.trailingAccessory = Accessory::tip;
    footer.showStatus(refusal, true);
    EXPECT_TRUE(shows(footer.statusLabel()));
    expectTips(true);

    // Clearing the status empties the label's text and tooltip as well as hiding it, so a later
    // status cannot show stale text.
    footer.showStatus(std::nullopt, true);
    EXPECT_FALSE(shows(footer.statusLabel()));
    EXPECT_EQ(footer.statusLabel()->text(), QString());
    EXPECT_EQ(footer.statusLabel()->toolTip(), QString());
}

}  // namespace
}  // namespace quorvane
