#include "panel/widgets/ClipboardPanel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "panel/model/ClipboardPanelPlacement.h"
#include "panel/widgets/ClipboardFooterTipButton.h"
#include "panel/widgets/ClipboardPanelDelegate.h"
#include "panel/widgets/ClipboardPanelFooterView.h"
#include "panel/widgets/ClipboardPanelKeyHandler.h"
#include "panel/widgets/ClipboardPanelSplitArea.h"
#include "panel/widgets/ClipboardSearchRowView.h"
#include "panel/widgets/ClipboardTextField.h"
#include "panel/widgets/CustomSplitView.h"
#include "panel/widgets/DraggableBackgroundView.h"
#include "ui/KeyablePanel.h"
#include "ui/SearchFocusKeeper.h"
#include "ui/UiColors.h"

namespace quorvane {

ClipboardPanel::ClipboardPanel(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      dependencies_(dependencies),
      keys_(std::make_unique<ClipboardPanelKeyHandler>(*this, dependencies.pasteboard)) {}

ClipboardPanel::~ClipboardPanel() {
    removeKeyMonitor();
    // The list and detail views belong to the controller: take them out before the window goes.
    if (splitArea_) splitArea_->releaseViews();
    delete window_.data();
}

bool ClipboardPanel::isVisible() const {
    return window_ && window_->isVisible();
}

ClipboardTextField* ClipboardPanel::searchField() const {
    return searchRow_ ? searchRow_->searchField() : nullptr;
}

QLabel* ClipboardPanel::statusLabel() const {
    return footer_ ? footer_->statusLabel() : nullptr;
}

ClipboardFooterTipButton* ClipboardPanel::primaryTipButton() const {
    return footer_ ? footer_->primaryTipButton() : nullptr;
}

ClipboardFooterTipButton* ClipboardPanel::secondaryTipButton() const {
    return footer_ ? footer_->secondaryTipButton() : nullptr;
}

CustomSplitView* ClipboardPanel::splitView() const {
    return splitArea_ ? splitArea_->splitView() : nullptr;
}

QWidget* ClipboardPanel::dividerLine() const {
    return splitArea_ ? splitArea_->dividerLine() : nullptr;
}

std::optional<double> ClipboardPanel::lastKnownDividerPosition() const {
    return splitArea_ ? splitArea_->lastKnownDividerPosition() : std::nullopt;
}

QWidget* ClipboardPanel::separator(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(8, 0, 8, 0);
    auto* line = new QWidget(holder);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, UiColors::separator(parent->palette()));
    line->setPalette(palette);
    layout->addWidget(line);
    holder->setFixedHeight(1);
    return holder;
}

void ClipboardPanel::makeWindow() {
    if (window_) return;
    const auto screen = ClipboardPanelPlacement::chooseScreen(dependencies_.screens);
    QScreen* qscreen =
        QGuiApplication::screenAt(QPoint(static_cast<int>(dependencies_.screens.mouseLocation().x),
                                         static_cast<int>(dependencies_.screens.mouseLocation().y)));
    const double ratio = screen && qscreen ? qscreen->devicePixelRatio() : 1.0;
    const ScreenSize size = ClipboardPanelPlacement::panelSize(ratio);

    window_ = new KeyablePanel();
    window_->setObjectName("ClipboardPanel");
    window_->setFixedSize(static_cast<int>(std::lround(size.width)),
                          static_cast<int>(std::lround(size.height)));
    connect(window_, &KeyablePanel::didResignKey, this, [this] {
        if (delegate) delegate->hidePanel();
    });

    auto* rootLayout = new QVBoxLayout(window_);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    background_ = new DraggableBackgroundView(window_);
    rootLayout->addWidget(background_);
    QPointer<ClipboardPanel> self(this);
    background_->onPositionChanged = [self] {
        if (self) self->savePosition();
    };

    auto* column = new QVBoxLayout(background_);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(0);

    searchRow_ = new ClipboardSearchRowView(dependencies_.autoCompleteManager, dependencies_.userDefaults,
                                            background_);
    const int fieldHeight = searchRow_->searchField()->sizeHint().height();
    searchRow_->setFixedHeight(std::max(fieldHeight + 12, 34));
    searchRow_->onSearchRequested = [self](const QString& query) {
        if (self && self->delegate) self->delegate->searchTextDidChange(query.toStdString());
    };
    column->addWidget(searchRow_);
    new SearchFocusKeeper(*window_, *searchRow_->searchField(), window_);
    column->addSpacing(2);
    topSeparatorLine_ = separator(background_);
    column->addWidget(topSeparatorLine_);

    // Stands in for the split view until the first embed.
    splitArea_ = std::make_unique<ClipboardPanelSplitArea>(*background_, dependencies_.userDefaults);
    splitArea_->onResized = [self] {
        if (self && self->delegate) self->delegate->clipboardPanelDidResizeSplitView();
    };
    column->addWidget(splitArea_->splitView(), 1);

    separatorLine_ = separator(background_);
    column->addWidget(separatorLine_);

    footer_ = new ClipboardPanelFooterView(background_);
    connect(footer_->primaryTipButton(), &QAbstractButton::clicked, this, [this] { primaryTipClicked(); });
    connect(footer_->secondaryTipButton(), &QAbstractButton::clicked, this,
            [this] { secondaryTipClicked(); });
    column->addWidget(footer_);

    updateFooterStatus();
}

void ClipboardPanel::createPanel(ClipboardResultListView& list, ClipboardDetailView& detail) {
    makeWindow();
    splitArea_->embed(list, detail);
}

void ClipboardPanel::showPanel(std::uint32_t userTime) {
    makeWindow();
    if (!window_) return;
    searchRow_->retranslate();
    updateFooterStatus();

    if (const auto screen = ClipboardPanelPlacement::chooseScreen(dependencies_.screens)) {
        const ScreenSize size{double(window_->width()), double(window_->height())};
        const auto saved = ClipboardPanelPlacement::savedPosition(dependencies_.userDefaults);
        const ScreenPoint origin =
            saved ? ClipboardPanelPlacement::restoredOrigin(*saved, size, screen->visibleFrame)
                  : ClipboardPanelPlacement::centredOrigin(size, screen->visibleFrame);
        window_->move(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
    }
    window_->present(userTime);
    splitArea_->syncDividerLine();
    searchField()->setFocus(Qt::ActiveWindowFocusReason);
    installKeyMonitor();
}

void ClipboardPanel::hidePanel() {
    savePosition();
    if (window_) window_->hide();
    removeKeyMonitor();
    if (auto* field = searchField()) field->replaceText(QString());
    if (isFilterSuggestionFooterMode) {
        isFilterSuggestionFooterMode = false;
        updateFooterStatus();
    }
}

void ClipboardPanel::savePosition() {
    if (!window_ || !window_->isVisible()) return;
    const QPoint origin = window_->pos();
    ClipboardPanelPlacement::savePosition(dependencies_.userDefaults,
                                          {double(origin.x()), double(origin.y())});
}

void ClipboardPanel::installKeyMonitor() {
    removeKeyMonitor();
    qApp->installEventFilter(this);
    keyMonitorInstalled_ = true;
}

void ClipboardPanel::removeKeyMonitor() {
    if (!keyMonitorInstalled_) return;
    qApp->removeEventFilter(this);
    keyMonitorInstalled_ = false;
}

bool ClipboardPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !window_) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // A key press travels up from the focus widget to its parents: decide once, at its first receiver.
    if (!widget || widget->window() != window_.data()) return false;
    if (widget != QApplication::focusWidget() &&
        !(QApplication::focusWidget() == nullptr && widget == window_))
        return false;
    return handleKeyDown(static_cast<const QKeyEvent&>(*event));
}

bool ClipboardPanel::handleKeyDown(const QKeyEvent& event) {
    return keys_->handleKeyDown(event);
}

void ClipboardPanel::updateFooterStatus() {
    if (footer_) footer_->showStatus(footerStatusPresentation, isFilterSuggestionFooterMode);
}

void ClipboardPanel::primaryTipClicked() {
    if (!delegate) return;
    if (isFilterSuggestionFooterMode)
        delegate->acceptSelectedFilterSuggestion();
    else
        delegate->confirmSelection();
}

void ClipboardPanel::secondaryTipClicked() {
    if (!delegate) return;
    const auto& p = footerStatusPresentation;
    if (p && p->trailingAccessory == ClipboardFooterStatusPresentation::TrailingAccessory::action) {
        if (!p->action) return;
        delegate->hidePanel();
        if (p->action->kind == ClipboardFooterStatusPresentation::Action::Kind::checkForUpdates)
            delegate->checkForUpdates();
        return;
    }
    if (isFilterSuggestionFooterMode)
        delegate->cancelFilterSuggestion();
    else
        delegate->showActionsMenuForSelectedItem();
}

}  // namespace quorvane
