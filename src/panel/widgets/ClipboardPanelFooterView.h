#pragma once

// The centred panel's footer: a status line in red on the left, which wraps onto a second line rather than
// being cut off, and the two key-hint buttons on the right ("Copy & Return", "Open Actions"), or the status
// presentation's action in place of the second. Laid out by ClipboardFooterLayout. Main thread only.

#include <QWidget>
#include <optional>

#include "panel/model/ClipboardFooterStatusPresentation.h"

class QLabel;

namespace quorvane {

class ClipboardFooterTipButton;

class ClipboardPanelFooterView : public QWidget {
    Q_OBJECT
public:
    explicit ClipboardPanelFooterView(QWidget* parent = nullptr);

    // Shows `presentation` (none: the tips alone); `isFilterSuggestionMode` turns the tips to applying and
    // cancelling a filter.
    void showStatus(const std::optional<ClipboardFooterStatusPresentation>& presentation,
                    bool isFilterSuggestionMode);

    QLabel* statusLabel() const { return statusLabel_; }
    ClipboardFooterTipButton* primaryTipButton() const { return primaryTipButton_; }
    ClipboardFooterTipButton* secondaryTipButton() const { return secondaryTipButton_; }

private:
    QLabel* statusLabel_ = nullptr;
    ClipboardFooterTipButton* primaryTipButton_ = nullptr;
    ClipboardFooterTipButton* secondaryTipButton_ = nullptr;
};

}  // namespace quorvane
