/*
 * Runs the settings window: a toolbar of module titles, a save-failure label that is normally
 * hidden, and a container holding one factory-made page per module. selectModule is the hub;
 * toolbar choices reach it through tabSelected. It tells the outgoing page it is hidden, puts only
 * the chosen page in the layout, refreshes that page and emits moduleSelected. A language change
 * rebuilds titles and pages, and each user-defaults change queues a fresh check for a save
 * failure. alive_ is a shared pointer that the queued callbacks watch through a weak copy, so they
 * do nothing once it is reset.
 */
#include "settings/widgets/SettingsWindowController.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/AppLanguage.h"
#include "l10n/L10n.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "settings/model/SettingsModuleNotifications.h"
#include "settings/widgets/SettingsContentContainerView.h"
#include "settings/widgets/SettingsToolbar.h"
#include "system/SystemCauseText.h"
#include "ui/UiColors.h"
#include "ui/WheelPassThrough.h"

namespace quorvane {

namespace {

// Titles follow allSettingsModuleIdentifiers, the same order buildModules uses, so toolbar index i
// matches pages_[i].
QStringList tabTitles() {
    QStringList titles;
    for (const auto module : allSettingsModuleIdentifiers) titles << QString::fromStdString(title(module));
    return titles;
}

QString settingsWindowTitle() {
    return QString::fromStdString(L10n::text(L10nKey::settingsWindowTitle));
}

}  // namespace

SettingsWindowController::SettingsWindowController(SettingsWindowServices& services,
                                                   SettingsPageFactories factories,
                                                   SettingsModuleIdentifier initialModule, QWidget* parent)
    : QWidget(parent),
      services_(services),
      factories_(std::move(factories)),
      toolbar_(new SettingsToolbar(tabTitles(), this)),
      contentContainer_(new SettingsContentContainerView(this)),
      contentLayout_(new QVBoxLayout(contentContainer_)),
      saveFailureLabel_(new QLabel(this)) {
    setWindowTitle(settingsWindowTitle());
    setObjectName(identifier);
    setMinimumSize(minimumContentWidth, minimumContentHeight);
    resize(760, 520);
    // A click on empty space takes the focus out of a field, which ends its editing.
    contentContainer_->setFocusPolicy(Qt::ClickFocus);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    saveFailureLabel_->setObjectName("settingsNotSaved");
    saveFailureLabel_->setWordWrap(true);
    saveFailureLabel_->setContentsMargins(20, 6, 20, 6);
    saveFailureLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    saveFailureLabel_->hide();
    layout->addWidget(saveFailureLabel_);
    layout->addWidget(contentContainer_, 1);
    connect(toolbar_, &SettingsToolbar::tabSelected, this, [this](int index) { selectModule(index); });

    buildModules();
    // Storing the index before the call means the first selectModule sees no change and tells no
    // page it was hidden.
    selectedModuleIndex_ = static_cast<int>(indexOf(initialModule));
    selectModule(selectedModuleIndex_);
    // Delivered on a later turn of the main queue, never inside the control that stored the language.
    QPointer<SettingsWindowController> self(this);
    languageDidChangeObservation_ =
        services_.notificationCenter.addObserver(AppLanguage::didChangeNotification, [self] {
            if (self) self->applyLanguageChange();
        });
    // A change that could not be written shows as made: the window says it is not kept. Queued, since a
    // change may come from any thread and inside the control that made it.
    settingsObservation_ = services_.userDefaults.observeChanges(
        [this, alive = std::weak_ptr<int>(alive_), &queue = services_.mainQueue](const std::string&) {
            queue.post([this, alive] {
                if (!alive.expired()) showSaveFailure();
            });
        });
    // A failure that already existed before the window opened shows at once.
    showSaveFailure();
}

// The text and the red colour are set only while a failure exists; a missing error code becomes a
// default std::error_code. Visibility always follows the failure.
void SettingsWindowController::showSaveFailure() {
    const auto failure = services_.userDefaults.saveFailure();
    if (failure) {
        const std::string cause = SystemCauseText::of(
            services_.userDefaults.saveFailureCode().value_or(std::error_code()), *failure);
        saveFailureLabel_->setText(QString::fromStdString(L10n::text(L10nKey::settingsNotSaved, cause)));
        QPalette palette = saveFailureLabel_->palette();
        palette.setColor(QPalette::WindowText, UiColors::systemRed(this->palette()));
        saveFailureLabel_->setPalette(palette);
    }
    saveFailureLabel_->setVisible(failure.has_value());
}

// alive_ is reset first, so callbacks already posted to the queue do nothing. Pages already
// destroyed leave null QPointers, and deleting those does nothing.
SettingsWindowController::~SettingsWindowController() {
    alive_.reset();
    settingsObservation_.reset();
    languageDidChangeObservation_.reset();
    for (QPointer<QWidget>& page : pages_) delete page.data();
    pages_.clear();
}

// Old pages leave the layout, are hidden and are deleted on a later event-loop turn. New pages
// start hidden under the container, and selectModule decides which one shows.
void SettingsWindowController::buildModules() {
    for (QPointer<QWidget>& page : pages_) {
        if (!page) continue;
        contentLayout_->removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    pages_.clear();
    for (const auto module : allSettingsModuleIdentifiers) {
        QWidget* page = factories_.makePage(module, services_);
        page->setParent(contentContainer_);
        // Scrolling a page never turns a pop-up that passes under the pointer.
        WheelPassThrough::applyToChildren(page);
        page->hide();
        pages_.emplace_back(page);
    }
}

// Returns null when the index is out of range or the page is already destroyed.
QWidget* SettingsWindowController::page(SettingsModuleIdentifier module) const {
    const std::size_t index = indexOf(module);
    return index < pages_.size() ? pages_[index].data() : nullptr;
}

QWidget* SettingsWindowController::currentPage() const {
    return selectedModuleIndex_ >= 0 && selectedModuleIndex_ < static_cast<int>(pages_.size())
               ? pages_[selectedModuleIndex_].data()
               : nullptr;
}

void SettingsWindowController::selectModule(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    // Only a real change notifies the outgoing page.
    if (index != selectedModuleIndex_) notifyCurrentModuleHidden();
    selectedModuleIndex_ = index;
    // The toolbar is updated only when it has a tab at this index.
    if (index < toolbar_->tabTitles().size()) toolbar_->setSelectedIndex(index);
    // Hiding the focused control would pass the focus along the chain, often to a toolbar button that
    // then keeps a focus frame; the container holds it instead, as in a freshly shown window. A keyboard
    // user who chose the tab itself keeps the focus on it.
    QWidget* focused = focusWidget();
    const bool onOtherTab =
        focused && toolbar_->isAncestorOf(focused) && focused != toolbar_->buttonGroup()->button(index);
    if (onOtherTab || (focused && focused != contentContainer_ && contentContainer_->isAncestorOf(focused)))
        contentContainer_->setFocus(Qt::OtherFocusReason);
    // Each other page leaves the layout as well as being hidden, so only the shown page takes
    // space.
    for (int other = 0; other < static_cast<int>(pages_.size()); ++other) {
        QWidget* page = pages_[other];
        if (!page || other == index) continue;
        contentLayout_->removeWidget(page);
        page->hide();
    }
    if (QWidget* page = pages_[index]) {
        contentLayout_->addWidget(page);
        page->show();
    }
    // Applies the new geometry at once instead of on a later layout pass.
    contentLayout_->activate();
    // Tells assistive technologies the container's children changed, so they read the new page.
    QAccessibleEvent reordered(contentContainer_, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
    refreshCurrentModule();
    emit moduleSelected(selectedModule());
}

void SettingsWindowController::selectModule(SettingsModuleIdentifier module) {
    selectModule(static_cast<int>(indexOf(module)));
}

void SettingsWindowController::notifyCurrentModuleHidden() {
    if (auto* aware = dynamic_cast<SettingsModuleVisibilityAware*>(currentPage()))
        aware->settingsModuleDidHide();
}

// Runs on each selection and each time the window is activated.
void SettingsWindowController::refreshCurrentModule() {
    if (auto* refreshable = dynamic_cast<SettingsModuleRefreshable*>(currentPage())) refreshable->refresh();
}

// The order matters: the toolbar keeps its selection across the new titles, then the pages are
// rebuilt and the same index is shown again.
void SettingsWindowController::applyLanguageChange() {
    setWindowTitle(settingsWindowTitle());
    showSaveFailure();
    toolbar_->setTabTitles(tabTitles());
    buildModules();
    // The index is unchanged, so the released page is not told it was hidden.
    selectModule(selectedModuleIndex_);
}

// When the window is active, the reset runs on the next event-loop turn through a zero timer;
// otherwise the flag defers it to the next WindowActivate.
void SettingsWindowController::requestFocusReset() {
    if (isActiveWindow()) {
        shouldResetFocusWhenActivated_ = false;
        QTimer::singleShot(0, this, [this] { resetFocus(); });
    } else {
        shouldResetFocusWhenActivated_ = true;
    }
}

void SettingsWindowController::resetFocus() {
    if (focusWidget() != contentContainer_) contentContainer_->setFocus(Qt::OtherFocusReason);
}

// The selection is kept, so the page is told only that it is hidden.
void SettingsWindowController::closeEvent(QCloseEvent* event) {
    notifyCurrentModuleHidden();
    QWidget::closeEvent(event);
}

bool SettingsWindowController::event(QEvent* event) {
    // Re-reads the failure so the label's red follows the new palette.
    if (event->type() == QEvent::PaletteChange) showSaveFailure();
    if (event->type() == QEvent::WindowActivate) {
        refreshCurrentModule();
        if (shouldResetFocusWhenActivated_) {
            shouldResetFocusWhenActivated_ = false;
            QTimer::singleShot(0, this, [this] { resetFocus(); });
        }
    }
    return QWidget::event(event);
}

}  // namespace quorvane
