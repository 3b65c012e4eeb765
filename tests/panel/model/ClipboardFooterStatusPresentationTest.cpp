/*
 * Tests the free functions that choose the single line a clipboard footer shows.
 * footerStatusPresentation turns an error message into a presentation.
 * makeUpdateFooterStatusPresentation offers an update notice only on the direct channel, and only
 * when the menu-bar icon cannot carry it. chooseFooterStatusPresentation ranks these against the
 * storage folder notice and an ongoing storage move. The ranking shown, highest first, is a
 * storage move, then a refused or full folder, then the list's error, then a damaged history, then
 * the update notice. clipboardEmptyListMessage is checked alongside it, since the same folder
 * condition decides what the empty list says.
 */
#include <gtest/gtest.h>

#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardFooterStatusPresentation.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {
namespace {

using Condition = StorageFolderState::Condition;

// What the footer is handed about the folder; only the condition and the footer's line matter to it.
StorageFolderNotice folderNotice(Condition condition, std::string statusText) {
    StorageFolderNotice notice;
    notice.condition = condition;
    notice.statusText = std::move(statusText);
    return notice;
}

using Presentation = ClipboardFooterStatusPresentation;

TEST(ClipboardFooterStatusPresentationTest, ErrorsShowTrimmedWithTheTipsKept) {
    // A missing error and a whitespace-only error both give no presentation, so blank text never
    // takes the footer.
    EXPECT_FALSE(footerStatusPresentation(std::nullopt).has_value());
    EXPECT_FALSE(footerStatusPresentation(ClipboardFooterErrorMessage{" \n\t "}).has_value());

    const auto shown =
        footerStatusPresentation(ClipboardFooterErrorMessage{"  Failed to copy the selected entry.\n"});
    ASSERT_TRUE(shown.has_value());
    // Surrounding spaces and the trailing newline are trimmed, and with no separate detail the
    // tool tip repeats the trimmed message.
    EXPECT_EQ(shown->message, "Failed to copy the selected entry.");
    EXPECT_EQ(shown->toolTip, "Failed to copy the selected entry.");
    EXPECT_FALSE(shown->action.has_value());
    EXPECT_EQ(shown->trailingAccessory, Presentation::TrailingAccessory::tip);
}

TEST(ClipboardFooterStatusPresentationTest, TheAccessibilityHintIsRecognisedByItsKindInEveryLanguage) {
    // The same hint in two languages: recognition must rest on the Kind, not on the text. The
    // expected message and tool tip come from L10n::text in the current language, whatever
    // language the input was in.
    for (const auto& languageText :
         {L10n::textIn(AppLanguage::english, L10nKey::returnPasteNeedsAccessibilityDetail, {}),
          L10n::textIn(AppLanguage::simplifiedChinese, L10nKey::returnPasteNeedsAccessibilityDetail, {})}) {
        const ClipboardFooterErrorMessage error{
            languageText, ClipboardFooterErrorMessage::Kind::accessibilityPermissionRequired};
        const auto shown = footerStatusPresentation(error);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->message, L10n::text(L10nKey::returnPasteNeedsAccessibility));
        EXPECT_EQ(shown->toolTip, L10n::text(L10nKey::returnPasteNeedsAccessibilityDetail));
        // No trailing accessory, so in the footer layout this hint takes the key tips away.
        EXPECT_EQ(shown->trailingAccessory, Presentation::TrailingAccessory::none);
    }
    // The same words without the kind are an ordinary message.
    const auto plain = footerStatusPresentation(
        ClipboardFooterErrorMessage{L10n::text(L10nKey::returnPasteNeedsAccessibilityDetail)});
    // Without the kind, the accessibility wording is treated like any other error and keeps the
    // tips.
    EXPECT_EQ(plain->trailingAccessory, Presentation::TrailingAccessory::tip);
    // The factory sets the kind, so errors built through it are recognised as the permission hint.
    EXPECT_EQ(ClipboardFooterErrorMessage::accessibilityPermissionRequired().kind,
              ClipboardFooterErrorMessage::Kind::accessibilityPermissionRequired);
}

TEST(ClipboardFooterStatusPresentationTest, TheUpdateNoticeShowsOnlyWhereTheMenuBarCannotCarryIt) {
    InMemoryUserDefaults defaults;
    // The first field must be true for any notice, as the false case below shows. The padded
    // version is trimmed to 2.1 in the message.
    const ClipboardFooterUpdateState update{true, std::string(" 2.1 \n"), std::nullopt, false};
    // Fresh defaults count the menu-bar icon as visible, so the footer stays empty.
    EXPECT_FALSE(
        makeUpdateFooterStatusPresentation(DistributionChannel::direct, update, defaults).has_value())
        << "the visible menu-bar icon carries it";
    EXPECT_FALSE(makeUpdateFooterStatusPresentation(DistributionChannel::direct,
                                                    {false, "2.1", std::nullopt, false}, defaults));

    // The system hiding the status item is enough on its own to bring the notice into the footer.
    defaults.set(SettingsKey::menuBarStatusItemHiddenBySystem, DefaultsValue(true));
    const auto notice = makeUpdateFooterStatusPresentation(DistributionChannel::direct, update, defaults);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->message, L10n::text(L10nKey::updateVersionReady, "2.1"));
    // The tool tip is the message itself, and the action's kind tells the footer to check for
    // updates.
    EXPECT_EQ(notice->toolTip, notice->message);
    ASSERT_TRUE(notice->action.has_value());
    EXPECT_EQ(notice->action->title, L10n::text(L10nKey::updateNow));
    EXPECT_EQ(notice->action->kind, Presentation::Action::Kind::checkForUpdates);
    EXPECT_EQ(notice->trailingAccessory, Presentation::TrailingAccessory::action);
    // The same state and defaults on the store channel still give nothing, so the channel is
    // checked whatever the menu-bar state.
    EXPECT_FALSE(makeUpdateFooterStatusPresentation(DistributionChannel::appStore, update, defaults))
        << "the store channel never shows it";

    // With the system flag removed, turning the icon off by setting also shows the notice. A
    // whitespace-only version falls back to the versionless message.
    defaults.remove(SettingsKey::menuBarStatusItemHiddenBySystem);
    setMenuBarShowIcon(defaults, false);
    const auto versionless = makeUpdateFooterStatusPresentation(
        DistributionChannel::direct, {true, std::string("  "), std::nullopt, false}, defaults);
    ASSERT_TRUE(versionless.has_value());
    EXPECT_EQ(versionless->message, L10n::text(L10nKey::updateReady));
}

TEST(ClipboardFooterStatusPresentationTest, TheErrorWinsOverTheUpdateNotice) {
    InMemoryUserDefaults defaults;
    setMenuBarShowIcon(defaults, false);
    const ClipboardFooterUpdateState update{true, std::string("2.1"), std::nullopt, false};
    const auto error = chooseFooterStatusPresentation(ClipboardFooterErrorMessage{"Broken"},
                                                      DistributionChannel::direct, update, defaults);
    // The error wins even though the menu bar is hidden and an update is ready.
    EXPECT_EQ(error->message, "Broken");
    const auto blank = chooseFooterStatusPresentation(ClipboardFooterErrorMessage{"   "},
                                                      DistributionChannel::direct, update, defaults);
    // A blank error counts as no error, so the update notice with its action shows instead.
    EXPECT_EQ(blank->trailingAccessory, Presentation::TrailingAccessory::action);
    // A default-built update state has no update ready, so with no error nothing is shown.
    EXPECT_FALSE(chooseFooterStatusPresentation(std::nullopt, DistributionChannel::direct, {}, defaults));

    // Equality compares the accessory too, not only the message and tool tip.
    Presentation a{"m", "m", std::nullopt, Presentation::TrailingAccessory::tip};
    Presentation b = a;
    b.trailingAccessory = Presentation::TrailingAccessory::none;
    EXPECT_NE(a, b);
}

TEST(ClipboardFooterStatusPresentationTest, ADamagedHistoryOutranksTheUpdateNoticeButNotTheListsError) {
    InMemoryUserDefaults defaults;
    setMenuBarShowIcon(defaults, false);
    const ClipboardFooterUpdateState damaged{
        true, std::string("2.1"), folderNotice(Condition::damaged, L10n::text(L10nKey::historyDamagedStatus)),
        false};
    // No error is given, so the damaged-history line replaces the update notice and carries no
    // action.
    const auto shown =
        chooseFooterStatusPresentation(std::nullopt, DistributionChannel::direct, damaged, defaults);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->message, L10n::text(L10nKey::historyDamagedStatus));
    EXPECT_FALSE(shown->action);
    const auto error = chooseFooterStatusPresentation(ClipboardFooterErrorMessage{"Broken"},
                                                      DistributionChannel::direct, damaged, defaults);
    // The list's error still outranks the damaged history.
    EXPECT_EQ(error->message, "Broken");
}

// While copies are lost the footer says so before anything about the list; a refused folder, where nothing
// is even opened, says so first. Once saving works the line goes and what it covered shows again.
TEST(ClipboardFooterStatusPresentationTest, FailingSavesAreSaidBeforeTheListsErrorAndAfterARefusedFolder) {
    InMemoryUserDefaults defaults;
    setMenuBarShowIcon(defaults, false);
    ClipboardFooterUpdateState state{true, std::string("2.1"),
                                     folderNotice(Condition::full, "Copies are not saved: full"), false};
    const ClipboardFooterErrorMessage error{"Search failed"};
    // A full folder outranks the list's error, and its status text serves as both message and tool
    // tip.
    auto shown = chooseFooterStatusPresentation(error, DistributionChannel::direct, state, defaults);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->message, "Copies are not saved: full");
    EXPECT_EQ(shown->toolTip, "Copies are not saved: full");
    EXPECT_FALSE(shown->action);

    state.storageNotice = folderNotice(Condition::refused, "Refused folder");
    shown = chooseFooterStatusPresentation(error, DistributionChannel::direct, state, defaults);
    EXPECT_EQ(shown->message, "Refused folder");
    // A refused folder also makes the empty list say the history cannot be opened.
    EXPECT_EQ(clipboardEmptyListMessage(false, state), L10nKey::panelHistoryCannotBeOpened);

    state.storageNotice = folderNotice(Condition::damaged, "Damaged");
    shown = chooseFooterStatusPresentation(error, DistributionChannel::direct, state, defaults);
    // A damaged history ranks below the list's error, unlike a full or refused folder.
    EXPECT_EQ(shown->message, "Search failed");
    EXPECT_EQ(clipboardEmptyListMessage(false, state), L10nKey::panelNoHistoryYet)
        << "a damaged history is open: it lists what it can";
    state.storageNotice.reset();
    // With no notice and no error, the update notice returns, because the state still has an
    // update ready.
    shown = chooseFooterStatusPresentation(std::nullopt, DistributionChannel::direct, state, defaults);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->action) << "the update notice is back";
}

// A move closes the history, so the search errors and the refused folder it replaced mean nothing until it
// ends; the key tips go too, as there is nothing to paste. Afterwards the footer is as it was.
TEST(ClipboardFooterStatusPresentationTest, AStorageMoveIsSaidBeforeEverythingAndWithoutKeyTips) {
    InMemoryUserDefaults defaults;
    setMenuBarShowIcon(defaults, false);
    ClipboardFooterUpdateState state{true, std::string("2.1"),
                                     folderNotice(Condition::refused, "Refused folder"), false};
    state.isStorageMoving = true;
    const ClipboardFooterErrorMessage error{"Search failed"};
    // The move outranks both the list's error and the refused folder it was given with.
    const auto shown = chooseFooterStatusPresentation(error, DistributionChannel::direct, state, defaults);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->message, L10n::text(L10nKey::panelStorageMoving));
    // Pins the English wording, so a change to it shows up here.
    EXPECT_EQ(L10n::textIn(AppLanguage::english, L10nKey::panelStorageMoving, {}), "Moving storage...");
    EXPECT_EQ(shown->toolTip, shown->message);
    EXPECT_FALSE(shown->action);
    EXPECT_EQ(shown->trailingAccessory, Presentation::TrailingAccessory::none);
    // A move is not a fault: drawn as a notice, unlike the lines it outranks.
    EXPECT_FALSE(shown->isError);

    state.isStorageMoving = false;
    // Same error and folder as before the move: the refused folder line comes back and is flagged
    // as an error again.
    const auto after = chooseFooterStatusPresentation(error, DistributionChannel::direct, state, defaults);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->message, "Refused folder");
    EXPECT_TRUE(after->isError);
}

}  // namespace
}  // namespace quorvane
