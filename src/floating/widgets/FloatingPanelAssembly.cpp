#include "floating/widgets/FloatingPanelAssembly.h"

#include "floating/model/ClipboardFloatingAnchorResolver.h"
#include "floating/model/TextCaretPositionDetector.h"
#include "floating/widgets/FloatingClipboardPanel.h"
#include "platform/linux/atspi/AtSpiAccessibleElementPort.h"
#include "platform/linux/qt/QtScreenProvider.h"
#include "platform/linux/qt/QtTextWidthMeasurer.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {

FloatingPanelAssembly::FloatingPanelAssembly(Services services) : services_(std::move(services)) {}

void FloatingPanelAssembly::prepareCaretLookup() {
    // Made at the start, not at the first show: the port follows the programs' focus from then on, so the
    // first press after a start finds the caret as every later one does. Only the direct build shows the
    // panel.
    if (!anchorResolver_ && services_.distributionChannel == DistributionChannel::direct) buildCaretLookup();
}

FloatingPanelAssembly::~FloatingPanelAssembly() {
    // The controller holds the view model and the platform pieces by reference: it goes first.
    controller_.reset();
}

void FloatingPanelAssembly::buildCaretLookup() {
    auto& s = services_;
    screens_ = std::make_unique<QtScreenProvider>();
    measurer_ = std::make_unique<QtTextWidthMeasurer>();
    elements_ = std::make_unique<AtSpiAccessibleElementPort>(&s.frontmostApplicationProvider, QString(),
                                                             screens_.get());
    detector_ = std::make_unique<TextCaretPositionDetector>(TextCaretPositionDetector::Services{
        *elements_, s.frontmostApplicationProvider, *screens_, *measurer_});
    anchorResolver_ = std::make_unique<ClipboardFloatingAnchorResolver>(
        s.accessibilityPermissionManager, *detector_,
        [screens = screens_.get()] { return screens->mouseLocation(); });
}

ClipboardPanelController& FloatingPanelAssembly::controller() {
    if (controller_) return *controller_;
    if (!anchorResolver_) buildCaretLookup();
    auto& s = services_;
    const PasteBackServices pasteBack = s.pasteBack();
    completions_ =
        std::make_unique<ClipboardSearchAutoCompleteManager>(s.userDefaults, &s.appIdentityResolver);

    ClipboardPanelViewModel* viewModel = s.sharedViewModel ? s.sharedViewModel() : nullptr;
    if (!viewModel) {
        ownViewModel_ = std::make_unique<ClipboardPanelViewModel>(ClipboardPanelViewModel::Dependencies{
            s.clipboardHistoryManager(), s.clipboardSearchService(), s.mainQueue, s.pasteboard,
            s.userDefaults, s.appIdentityResolver, s.clock});
        viewModel = ownViewModel_.get();
    }
    auto window = std::make_unique<FloatingClipboardPanel>(FloatingClipboardPanel::Dependencies{
        *viewModel, s.mainQueue, *screens_, *anchorResolver_, *completions_});
    ClipboardPanelController::Options options{s.distributionChannel, nullptr,       {},
                                              s.onOpenSettings,      s.updateState, s.checkForUpdates,
                                              s.hotkeyTimestamp};
    // The compact rows are a setting of the floating panel's own, read on every show.
    options.rowStyle = [&defaults = s.userDefaults, channel = s.distributionChannel] {
        return floatingClipboardListStyle(defaults, channel) == FloatingClipboardListStyle::compact
                   ? ClipboardResultListRowStyle::compact
                   : ClipboardResultListRowStyle::standard;
    };
    controller_ = std::make_unique<ClipboardPanelController>(
        std::move(window),
        ClipboardPanelController::Dependencies{*viewModel, s.userDefaults, s.mainQueue, s.pasteboard,
                                               *screens_, pasteBack.windowActivation, pasteBack.performer,
                                               s.accessibilityPermissionManager, *completions_},
        std::move(options));
    return *controller_;
}

}  // namespace quorvane
