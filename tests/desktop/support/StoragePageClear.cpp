/*
 * Drives the Storage settings page over a test history. show() places the page and waits until
 * counting the history enables the clear button. clickClear() clicks that button through real
 * input, starts the stall meter and waits for the outcome alert. The constructor scripts the fake
 * alert presenter to answer the confirmation with the clear button's text.
 */
#include "desktop/support/StoragePageClear.h"

#include <QPushButton>
#include <algorithm>
#include <chrono>

#include "desktop/support/DesktopSession.h"
#include "desktop/support/UserInput.h"
#include "l10n/L10n.h"

namespace quorvane::testing {

using namespace std::chrono_literals;

StoragePageClear::StoragePageClear(StoragePageHistory& history) : page(history.pageServices(alerts)) {
    alerts.script({L10n::text(L10nKey::storageClearHistoryButton)});
}

::testing::AssertionResult StoragePageClear::show() {
    page.move(40, 40);
    page.resize(760, 640);
    page.show();
    page.refresh();
    // A large history takes a while to count.
    if (DesktopSession::processEventsUntil([&] { return page.clearHistoryButton()->isEnabled(); }, 60s))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page never offered the clear";
}

::testing::AssertionResult StoragePageClear::clickClear() {
    QPushButton* clear = page.clearHistoryButton();
    if (!userinput::click(clear->mapToGlobal(clear->rect().center())))
        return ::testing::AssertionFailure() << "the click was not given";
    stalls_.start();
    // Two alerts are expected: first the confirmation, which the script answers, then the one that
    // reports the result, whose title is checked next.
    if (!DesktopSession::processEventsUntil([&] { return alerts.presented.size() == 2; }, 10s))
        return ::testing::AssertionFailure() << "the clear was never shown done";
    if (alerts.presented.back().messageText != L10n::text(L10nKey::storageHistoryClearedTitle))
        return ::testing::AssertionFailure()
               << "the clear ended with \"" << alerts.presented.back().messageText << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace quorvane::testing
