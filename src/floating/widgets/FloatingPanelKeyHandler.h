#pragma once

// The floating panel's side of the panels' keyboard: answers ClipboardPanelKeyMap from the panel's search
// field and its controller, which also shows and pins the preview bubble. Main thread only.

#include <optional>
#include <string>

#include "panel/widgets/ClipboardPanelKeyTargetBase.h"

namespace quorvane {

class FloatingClipboardPanel;

class FloatingPanelKeyHandler : public ClipboardPanelKeyTargetBase {
public:
    // `panel` owns this.
    explicit FloatingPanelKeyHandler(FloatingClipboardPanel& panel);

private:
    ClipboardTextField* searchField() const override;
    ClipboardPanelDelegate* delegate() const override;
    std::optional<std::string> clipboardText() const override;

    // ClipboardPanelKeyTarget
    void copyPlainText(const std::string& text) override;
    void toggleDetailFormat() override;
    bool togglePinnedPreview() override;

    FloatingClipboardPanel& panel_;
};

}  // namespace quorvane
