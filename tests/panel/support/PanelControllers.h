#pragma once

// The panel controller over either window, built from the test doubles the way the program's assemblies build
// it: the centred window, or the floating one at a fixed anchor.

#include <memory>

#include "floating/widgets/FloatingClipboardPanel.h"
#include "panel/widgets/ClipboardPanel.h"
#include "panel/widgets/ClipboardPanelController.h"

namespace quorvane::testing {

// Everything must outlive the controllers made from it.
struct PanelControllerServices {
    ClipboardPanelViewModel& viewModel;
    UserDefaults& userDefaults;
    MainQueue& mainQueue;
    const Clock& clock;
    Pasteboard& pasteboard;
    const ScreenProvider& screens;
    WindowActivation& activation;
    PasteBackPerformer& pasteBack;
    const AccessibilityPermissionManagerProtocol& accessibility;
    ClipboardSearchAutoCompleteManager& completions;

    ClipboardPanelController::Dependencies controllerDependencies() const {
        return {viewModel,  userDefaults, mainQueue,     pasteboard, screens,
                activation, pasteBack,    accessibility, completions};
    }
};

inline std::unique_ptr<ClipboardPanelController> makeCentredPanelController(
    const PanelControllerServices& s,
    ClipboardPanelController::Options options = ClipboardPanelController::Options()) {
    return std::make_unique<ClipboardPanelController>(
        std::make_unique<ClipboardPanel>(ClipboardPanel::Dependencies{
            s.viewModel, s.userDefaults, s.screens, s.pasteboard, s.mainQueue, s.clock, s.completions}),
        s.controllerDependencies(), std::move(options));
}

inline std::unique_ptr<ClipboardPanelController> makeFloatingPanelController(
    const PanelControllerServices& s, ClipboardFloatingAnchorResolving& anchors,
    ClipboardPanelController::Options options = ClipboardPanelController::Options()) {
    return std::make_unique<ClipboardPanelController>(
        std::make_unique<FloatingClipboardPanel>(FloatingClipboardPanel::Dependencies{
            s.viewModel, s.mainQueue, s.screens, anchors, s.completions}),
        s.controllerDependencies(), std::move(options));
}

}  // namespace quorvane::testing
