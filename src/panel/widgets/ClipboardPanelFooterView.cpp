/*
 * Builds the centred panel's footer row, a stretching status area on the left and two key-hint
 * buttons on the right, and restyles them on each showStatus call. showStatus asks
 * ClipboardFooterLayout::make what to show, then sets the label's text, visibility, colour and
 * tooltip and the buttons' symbol, text, key text and tint from that layout. The same two buttons
 * serve every call, so a branch that shows a button resets what another branch may have left on
 * it.
 */
#include "panel/widgets/ClipboardPanelFooterView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

#include "l10n/L10n.h"
#include "panel/model/ClipboardFooterLayout.h"
#include "panel/widgets/ClipboardFooterTipButton.h"
#include "ui/KeyGlyphText.h"
#include "ui/UiColors.h"

namespace quorvane {

namespace {

// Looks up a localised string and turns it into a QString, reading the std::string as UTF-8.
QString text(L10nKey key) {
    return QString::fromStdString(L10n::text(key));
}

}  // namespace

ClipboardPanelFooterView::ClipboardPanelFooterView(QWidget* parent) : QWidget(parent) {
    auto* footerLayout = new QHBoxLayout(this);
    footerLayout->setContentsMargins(14, 0, 10, 0);
    footerLayout->setSpacing(0);
    // The status line's room stays taken while it is hidden, so the tips keep to the right.
    auto* statusArea = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(statusArea);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLabel_ = new QLabel(statusArea);
    statusLabel_->setObjectName("footerStatus");
    statusLayout->addWidget(statusLabel_);
    QFont statusFont = statusLabel_->font();
    statusFont.setPointSizeF(9);
    statusLabel_->setFont(statusFont);
    statusLabel_->setTextFormat(Qt::PlainText);
    // A message longer than the room beside the tips wraps onto a second line instead of being cut off.
    statusLabel_->setWordWrap(true);
    // An Ignored horizontal policy makes the label take whatever width the stretch gives it rather
    // than asking for its whole text on one line, which would push the tips out of the row.
    statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLabel_->hide();
    // Stretch 1 gives the status area all spare width; the buttons keep their size hints.
    footerLayout->addWidget(statusArea, 1);
    footerLayout->addSpacing(12);
    primaryTipButton_ = new ClipboardFooterTipButton(this);
    secondaryTipButton_ = new ClipboardFooterTipButton(this);
    // Only the secondary button's image offset is set here; the primary keeps the button's own
    // default.
    secondaryTipButton_->imageVerticalOffset = 0;
    footerLayout->addWidget(primaryTipButton_);
    footerLayout->addSpacing(6);
    footerLayout->addWidget(secondaryTipButton_);
    // The label is hidden yet still gives a size hint. Example: hints of 20, 22 and 14 give 22 +
    // 12 = 34; hints no taller than 18 give at most 30, raised to the floor of 34 below.
    const int footerHeight =
        std::max({primaryTipButton_->sizeHint().height(), secondaryTipButton_->sizeHint().height(),
                  statusLabel_->sizeHint().height()}) +
        12;
    setMinimumHeight(std::max(footerHeight, 34));
}

void ClipboardPanelFooterView::showStatus(
    const std::optional<ClipboardFooterStatusPresentation>& presentation, bool isFilterSuggestionMode) {
    using Layout = ClipboardFooterLayout;
    const Layout layout = Layout::make(presentation, isFilterSuggestionMode);
    statusLabel_->setText(QString::fromStdString(layout.statusText));
    statusLabel_->setVisible(layout.showsStatus);
    // A fault is said in red; a notice (the storage moving) in the footer's quiet colour.
    QPalette statusPalette = palette();
    // The quiet colour needs a presentation that is not an error; with no presentation the red
    // branch is taken, while whether the label shows comes from the layout alone.
    statusPalette.setColor(QPalette::WindowText, presentation && !presentation->isError
                                                     ? UiColors::secondaryLabel(statusPalette)
                                                     : UiColors::systemRed(statusPalette));
    statusLabel_->setPalette(statusPalette);
    statusLabel_->setToolTip(QString::fromStdString(layout.statusToolTip));

    primaryTipButton_->setVisible(layout.primary != Layout::Primary::hidden);
    // Cleared on every call so a tooltip from an earlier state does not linger.
    secondaryTipButton_->setToolTip(QString());
    // The action and hidden cases change only the primary's visibility: its symbol and text stay
    // as the last tips case set them.
    switch (layout.secondary) {
        // A plain blue text button with the presentation's action title; symbol and key text are
        // cleared so no key glyph from the tips case remains.
        case Layout::Secondary::action:
            secondaryTipButton_->show();
            secondaryTipButton_->setSymbol(std::nullopt);
            secondaryTipButton_->setKeyText(QString());
            secondaryTipButton_->setText(QString::fromStdString(layout.actionTitle));
            secondaryTipButton_->setTint(UiColors::systemBlue(secondaryTipButton_->palette()));
            break;
        case Layout::Secondary::hidden:
            secondaryTipButton_->hide();
            break;
        case Layout::Secondary::openActionsTip:
        case Layout::Secondary::cancelFilterTip: {
            // The primary reads "apply filter" only when the layout asks for that tip, otherwise
            // "copy and return".
            const bool applyFilter = layout.primary == Layout::Primary::applyFilterTip;
            primaryTipButton_->setSymbol(UiSymbol::returnKey);
            primaryTipButton_->setText(
                text(applyFilter ? L10nKey::panelApplyFilterTip : L10nKey::panelCopyAndReturnTip));
            primaryTipButton_->setAccessibleName(text(applyFilter
                                                          ? L10nKey::panelApplyFilterImageDescription
                                                          : L10nKey::panelCopyAndReturnImageDescription));
            secondaryTipButton_->show();
            secondaryTipButton_->imageVerticalOffset = 0;
            // Clearing the tint undoes the blue the action case may have set.
            secondaryTipButton_->setTint(std::nullopt);
            secondaryTipButton_->setSymbol(std::nullopt);
            if (layout.secondary == Layout::Secondary::cancelFilterTip) {
                secondaryTipButton_->setKeyText(QString());
                secondaryTipButton_->setText(text(L10nKey::panelEscCancelTip));
            } else {
                // The key text shows the command combination with K, the shortcut that opens the
                // actions menu.
                secondaryTipButton_->setKeyText(KeyGlyphText::commandCombination(QStringLiteral("K")));
                secondaryTipButton_->setText(text(L10nKey::panelOpenActionsTip));
            }
            secondaryTipButton_->update();
            break;
        }
    }
    // The new texts change the buttons' size hints; this tells the footer's layout to lay them out
    // again.
    primaryTipButton_->updateGeometry();
    secondaryTipButton_->updateGeometry();
}

}  // namespace quorvane
