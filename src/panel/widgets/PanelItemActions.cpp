/*
 * Routes the result list's per-item callbacks to actions_, each call carrying an origin whose
 * alert and save-panel presenters belong to the window at that moment. bind installs the
 * callbacks, and every one first checks a weak reference to lifetime_. origin() makes the
 * presenters on first use, and again whenever the window changes, keeping the replaced pair in
 * retired_. With no actions_ set, every action is dropped.
 */
#include "panel/widgets/PanelItemActions.h"

#include "panel/widgets/SystemClipboardSavePanelPresenter.h"
#include "platform/linux/qt/QtAlertPresenter.h"

namespace quorvane {

PanelItemActions::PanelItemActions(std::function<QWidget*()> window, ClipboardItemActionOrigin origin)
    : window_(std::move(window)), origin_(std::move(origin)) {}

PanelItemActions::~PanelItemActions() = default;

const ClipboardItemActionOrigin& PanelItemActions::origin() {
    QWidget* window = window_ ? window_() : nullptr;
    // Remade on the first call and whenever the window returned differs from the one the current
    // presenters were made for.
    if (!alerts_ || presentersWindow_.data() != window) {
        // Answers still on their way use the earlier presenters: those stay until this object goes.
        if (alerts_) retired_.push_back({std::move(alerts_), std::move(savePanel_)});
        presentersWindow_ = window;
        alerts_ = std::make_unique<QtAlertPresenter>(window);
        savePanel_ = std::make_unique<SystemClipboardSavePanelPresenter>(window);
        origin_.alertPresenter = alerts_.get();
        origin_.savePanelPresenter = savePanel_.get();
    }
    return origin_;
}

void PanelItemActions::bind(ClipboardResultListViewCallbacks& callbacks) {
    std::weak_ptr<char> alive = lifetime_;
    // Turns a member pointer into a callback taking the same argument. Since this is captured raw,
    // the expiry check is what keeps a late call off a destroyed object.
    const auto guarded = [this, alive](auto action) {
        return [this, alive, action](const auto& argument) {
            if (!alive.expired()) (this->*action)(argument);
        };
    };
    callbacks.onItemOpenLink = guarded(&PanelItemActions::openLink);
    callbacks.onItemOpenWithDefaultApp = guarded(&PanelItemActions::openWithDefaultApp);
    callbacks.onItemSaveToFile = guarded(&PanelItemActions::save);
    callbacks.onItemPin = guarded(&PanelItemActions::pin);
    callbacks.onItemOCR = guarded(&PanelItemActions::recognizeText);
}

void PanelItemActions::openLink(const std::string& link) {
    if (actions_) actions_->openLink(origin(), link);
}

void PanelItemActions::openWithDefaultApp(const ClipboardHistoryIndexSnapshot& entry) {
    if (actions_) actions_->openWithDefaultApp(origin(), entry);
}

void PanelItemActions::save(const ClipboardHistoryIndexSnapshot& entry) {
    if (actions_) actions_->saveItem(origin(), entry);
}

void PanelItemActions::pin(const ClipboardHistoryIndexSnapshot& entry) {
    if (actions_) actions_->pinItem(origin(), entry);
}

void PanelItemActions::recognizeText(const ClipboardHistoryIndexSnapshot& entry) {
    if (actions_) actions_->recognizeText(origin(), entry);
}

}  // namespace quorvane
