#pragma once

// The centred panel's side of the panels' keyboard: answers ClipboardPanelKeyMap from the panel's search
// field, its detail pane and its controller. Main thread only.

#include <optional>
#include <string>

#include "panel/widgets/ClipboardPanelKeyTargetBase.h"
#include "platform/Pasteboard.h"

namespace quorvane {

class ClipboardPanel;

class ClipboardPanelKeyHandler : public ClipboardPanelKeyTargetBase {
public:
    // `panel` owns this; `pasteboard` must outlive it.
    ClipboardPanelKeyHandler(ClipboardPanel& panel, Pasteboard& pasteboard);

private:
    ClipboardTextField* searchField() const override;
    ClipboardPanelDelegate* delegate() const override;
    std::optional<std::string> clipboardText() const override;

    // ClipboardPanelKeyTarget
    bool isDetailTextFocused() const override;
    bool selectAllDetailText() override;
    std::optional<std::string> selectedDetailText() const override;
    void copyPlainText(const std::string& text) override;
    void toggleDetailFormat() override;

    ClipboardPanel& panel_;
    Pasteboard& pasteboard_;
};

}  // namespace quorvane
