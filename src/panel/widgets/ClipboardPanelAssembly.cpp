/*
 * Builds the panel's view model and controller on first use from the held services, and keeps each
 * for the assembly's life. controller() first makes the screen provider and the search
 * completions, then the window over the view model, and then the controller. The window and the
 * controller both take the view model, screens and completions by reference.
 */
#include "panel/widgets/ClipboardPanelAssembly.h"

#include "panel/widgets/ClipboardPanel.h"
#include "panel/widgets/ClipboardPanelController.h"
#include "platform/linux/qt/QtScreenProvider.h"

namespace quorvane {

ClipboardPanelAssembly::ClipboardPanelAssembly(Services services) : services_(std::move(services)) {}

// The controller refers to the view model, so it is destroyed first. The resets follow the reverse
// of the members' declaration order.
ClipboardPanelAssembly::~ClipboardPanelAssembly() {
    controller_.reset();
    viewModel_.reset();
}

ClipboardPanelViewModel& ClipboardPanelAssembly::viewModel() {
    if (!viewModel_) {
        // Made on the first call only. Every later call, including the two inside controller(),
        // returns this same object.
        viewModel_ = std::make_unique<ClipboardPanelViewModel>(ClipboardPanelViewModel::Dependencies{
            services_.clipboardHistoryManager(), services_.clipboardSearchService(), services_.mainQueue,
            services_.pasteboard, services_.userDefaults, services_.appIdentityResolver, services_.clock});
    }
    return *viewModel_;
}

ClipboardPanelController& ClipboardPanelAssembly::controller() {
    // A repeat call returns here, so screens_ and completions_ are made once and never replaced
    // under the references the window and the controller keep.
    if (controller_) return *controller_;
    auto& s = services_;
    screens_ = std::make_unique<QtScreenProvider>();
    completions_ =
        std::make_unique<ClipboardSearchAutoCompleteManager>(s.userDefaults, &s.appIdentityResolver);
    const PasteBackServices pasteBack = s.pasteBack();
    auto window = std::make_unique<ClipboardPanel>(ClipboardPanel::Dependencies{
        viewModel(), s.userDefaults, *screens_, s.pasteboard, s.mainQueue, s.clock, *completions_});
    // The empty braces leave Options::rowStyle empty, so this panel's list always uses standard
    // rows.
    controller_ = std::make_unique<ClipboardPanelController>(
        std::move(window),
        ClipboardPanelController::Dependencies{viewModel(), s.userDefaults, s.mainQueue, s.pasteboard,
                                               *screens_, pasteBack.windowActivation, pasteBack.performer,
                                               s.accessibilityPermissionManager, *completions_},
        ClipboardPanelController::Options{s.distributionChannel,
                                          &s.applicationCatalog,
                                          {},
                                          s.onOpenSettings,
                                          s.updateState,
                                          s.checkForUpdates,
                                          s.hotkeyTimestamp});
    return *controller_;
}

}  // namespace quorvane
