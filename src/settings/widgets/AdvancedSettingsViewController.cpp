/*
 * Builds the advanced settings page: one scrollable column of cards for text recognition, pinyin
 * indexing, the search index, accessibility with paste-back, and the clipboard panel. buildLayout
 * creates every control once, connectActions hooks each control's change signal to a view-model
 * setter, and reload copies the view model's current state back into the controls. reload runs on
 * every change the view model reports and whenever the application becomes active again. The
 * pinyin card and the accessibility and presentation groups are built only when the model asks for
 * them. Later steps test those widget pointers before touching them, so the controller works with
 * or without them.
 */
#include "settings/widgets/AdvancedSettingsViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "l10n/L10n.h"
#include "settings/widgets/SettingsCard.h"
#include "settings/widgets/SettingsStyle.h"
#include "ui/UiColors.h"

namespace quorvane {

namespace {

// Looks up the localized string for `key` and converts it for Qt.
QString text(L10nKey key) {
    return QString::fromStdString(L10n::text(key));
}

// Goes by pointer and length because a string_view need not end in a null character. The length is
// narrowed to int for Qt.
QString qs(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<int>(view.size()));
}

// A label and, 8 px after it, a 180 px popup.
QComboBox* addPopupRow(QVBoxLayout* rows, QLabel* label, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // A common label width lines the popups of a card up.
    label->setMinimumWidth(std::max(label->sizeHint().width(), 130));
    row->addWidget(label);
    auto* popup = new QComboBox(parent);
    // Named by its label: a screen reader would otherwise say only the value it shows.
    nameAfterLabel(label, popup);
    popup->setFixedWidth(180);
    row->addWidget(popup);
    // The stretch keeps the label and popup packed at the left instead of spreading them over the
    // card's width.
    row->addStretch(1);
    rows->addLayout(row);
    return popup;
}

// Picks the item whose stored data equals the raw value. When no item matches (index -1), the
// current selection is left as it was instead of being cleared.
void selectData(QComboBox* popup, std::string_view value) {
    const int index = popup->findData(qs(value));
    if (index >= 0) popup->setCurrentIndex(index);
}

// Gives the text colour for a permission status. Positive and caution use a fixed pair of colours,
// one for dark palettes and one for light. Negative and neutral take UiColors' system colours.
QColor toneColor(AccessibilityStatusTone tone, const QPalette& palette) {
    const bool dark = UiColors::isDark(palette);
    switch (tone) {
        case AccessibilityStatusTone::positive:
            return dark ? QColor(48, 209, 88) : QColor(36, 138, 61);
        case AccessibilityStatusTone::negative:
            return UiColors::systemRed(palette);
        case AccessibilityStatusTone::caution:
            return dark ? QColor(255, 159, 10) : QColor(201, 52, 0);
        case AccessibilityStatusTone::neutral:
            return UiColors::secondaryLabel(palette);
    }
    // Reached only for a value outside the four enumerators; it keeps every path returning a
    // colour.
    return UiColors::secondaryLabel(palette);
}

}  // namespace

AdvancedSettingsViewController::AdvancedSettingsViewController(
    std::unique_ptr<AdvancedSettingsViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)) {
    setObjectName("advanced");
    buildLayout();
    connectActions();
    // The subscription lives in viewModelChanges_. Each reported change re-reads every control
    // from the model, and the blockers inside reload keep that from writing anything back.
    viewModelChanges_ = viewModel_->observeChanges([this] { reload(); });
    if (viewModel_->isDirectChannel()) {
        // The user may have granted the permission in the desktop's settings meanwhile.
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) reload();
        });
    }
    // Fills the controls before the page is first shown. The statistics load starts only
    // afterwards, and its result comes back through the change observer.
    reload();
    viewModel_->loadSearchIndexStats();
}

AdvancedSettingsViewController::~AdvancedSettingsViewController() {
    // Ends the subscription in the destructor body, before the members and the child widgets are
    // destroyed, so a late change notice cannot run reload during teardown.
    viewModelChanges_.reset();
}

void AdvancedSettingsViewController::buildLayout() {
    AdvancedSettingsViewModel& model = *viewModel_;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scrollArea_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget makes the content follow the viewport's width. With the horizontal bar
    // turned off, long descriptions wrap instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport paints no background of its own, so the window's background shows behind the
    // cards.
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    content_ = content;
    // With click focus, clicking empty space takes focus off a control. setRebuildButtonEnabled
    // also parks focus here.
    content->setFocusPolicy(Qt::ClickFocus);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(makeSettingsPageTitleLabel(text(L10nKey::advancedPageTitle), content));

    // Text recognition
    const auto ocr = makeSettingsCard(text(L10nKey::advancedImageOcrSection), content);
    ocrToggle_ = new QCheckBox(text(L10nKey::advancedEnableOcr), ocr.card);
    ocr.rows->addWidget(ocrToggle_);
    // The label is created without a parent; it gets one when its row joins the card's layout.
    ocrModePopup_ = addPopupRow(ocr.rows, new QLabel(text(L10nKey::advancedOcrLanguageModeLabel)), ocr.card);
    // Each item shows the display name and keeps the raw value as its data. reload and the change
    // handlers go by that data, never by the item's position.
    for (const auto mode : allClipboardOCRLanguageModes)
        ocrModePopup_->addItem(qs(displayName(mode)), qs(rawValue(mode)));
    // Kept in a member so reload can enable and disable it together with its popup.
    ocrLanguageLabel_ = new QLabel(text(L10nKey::advancedOcrLanguageLabel));
    ocrLanguagePopup_ = addPopupRow(ocr.rows, ocrLanguageLabel_, ocr.card);
    for (const auto language : allClipboardOCRLanguages) {
        ocrLanguagePopup_->addItem(qs(displayName(language)), qs(rawValue(language)));
    }
    ocr.rows->addWidget(makeSettingsDescriptionLabel(text(L10nKey::advancedOcrDescription)));
    column->addWidget(ocr.card);

    // Pinyin, for the Chinese interface only
    if (model.showsPinyinIndexOption()) {
        const auto pinyin = makeSettingsCard(text(L10nKey::advancedPinyinIndexSection), content);
        // Set only when the option is shown; otherwise pinyinToggle_ stays unset and
        // connectActions and reload skip it.
        pinyinCard_ = pinyin.card;
        pinyinToggle_ = new QCheckBox(text(L10nKey::advancedEnablePinyinIndex), pinyin.card);
        pinyin.rows->addWidget(pinyinToggle_);
        pinyin.rows->addWidget(makeSettingsDescriptionLabel(text(L10nKey::advancedPinyinIndexDescription)));
        column->addWidget(pinyin.card);
    }

    // Search index
    const auto index = makeSettingsCard(text(L10nKey::advancedRebuildIndexSection), content);
    searchIndexStatsLabel_ = makeSettingsDescriptionLabel(QString());
    index.rows->addWidget(searchIndexStatsLabel_);
    auto* rebuildRow = new QHBoxLayout;
    rebuildRow->setSpacing(8);
    rebuildButton_ = new QPushButton(text(L10nKey::advancedRebuildIndexButton), index.card);
    rebuildRow->addWidget(rebuildButton_);
    rebuildSpinner_ = new QProgressBar(index.card);
    // A 0..0 range turns the progress bar into a busy indicator with no fraction. It stays hidden
    // until reload sees a rebuild running.
    rebuildSpinner_->setRange(0, 0);
    rebuildSpinner_->setTextVisible(false);
    rebuildSpinner_->setFixedSize(60, 8);
    rebuildSpinner_->hide();
    rebuildRow->addWidget(rebuildSpinner_);
    rebuildRow->addStretch(1);
    index.rows->addLayout(rebuildRow);
    index.rows->addWidget(makeSettingsDescriptionLabel(text(L10nKey::advancedRebuildIndexDescription)));
    column->addWidget(index.card);

    // Accessibility and paste-back, direct build only
    if (model.isDirectChannel()) {
        const auto access = makeSettingsCard(text(L10nKey::advancedAccessibilitySection), content);
        // Setting accessibilityCard_ marks that the whole direct-build group exists.
        // connectActions and reload test this one pointer instead of each widget in the group.
        accessibilityCard_ = access.card;
        auto* statusRow = new QHBoxLayout;
        statusRow->setSpacing(8);
        statusRow->addWidget(new QLabel(text(L10nKey::advancedAccessibilityStatusLabel), access.card));
        accessibilityStatusValueLabel_ =
            new QLabel(text(L10nKey::advancedAccessibilityChecking), access.card);
        QFont medium = accessibilityStatusValueLabel_->font();
        medium.setWeight(QFont::Medium);
        accessibilityStatusValueLabel_->setFont(medium);
        statusRow->addWidget(accessibilityStatusValueLabel_);
        statusRow->addStretch(1);
        access.rows->addLayout(statusRow);
        accessibilityDescriptionLabel_ = makeSettingsDescriptionLabel(QString());
        access.rows->addWidget(accessibilityDescriptionLabel_);
        directReturnPasteToggle_ =
            new QCheckBox(text(L10nKey::advancedReturnPastesIntoPreviousApp), access.card);
        access.rows->addWidget(directReturnPasteToggle_);
        access.rows->addWidget(makeSettingsDescriptionLabel(text(L10nKey::advancedReturnPasteDescription)));
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        accessibilityRequestButton_ = new QPushButton(access.card);
        accessibilityOpenSettingsButton_ = new QPushButton(text(L10nKey::advancedOpenAccessibilitySettings));
        buttons->addWidget(accessibilityRequestButton_);
        buttons->addWidget(accessibilityOpenSettingsButton_);
        buttons->addStretch(1);
        access.rows->addLayout(buttons);
        access.rows->addWidget(
            makeSettingsDescriptionLabel(text(L10nKey::advancedAccessibilityNotListedHint)));
        column->addWidget(access.card);
    }

    // Panel
    const auto panel = makeSettingsCard(text(L10nKey::advancedClipboardPanelSection), content);
    panel.rows->addWidget(makeSettingsDescriptionLabel(text(L10nKey::advancedResetPositionDescription)));
    if (model.isDirectChannel()) {
        // The presentation rows and the list-style rows each sit in their own widget, so
        // reloadPanelCard can show or hide a whole group with one call.
        presentationRows_ = new QWidget(panel.card);
        auto* presentation = new QVBoxLayout(presentationRows_);
        presentation->setContentsMargins(0, 2, 0, 0);
        presentation->setSpacing(8);
        presentationPopup_ = addPopupRow(presentation, new QLabel(text(L10nKey::advancedPresentationLabel)),
                                         presentationRows_);
        // Only these two modes are offered in the popup.
        for (const auto mode :
             {DirectClipboardPresentationMode::centered, DirectClipboardPresentationMode::floating}) {
            presentationPopup_->addItem(qs(displayName(mode)), qs(rawValue(mode)));
        }
        presentation->addWidget(makeSettingsDescriptionLabel(text(L10nKey::advancedPresentationDescription)));
        panel.rows->addWidget(presentationRows_);
        floatingListStyleRows_ = new QWidget(panel.card);
        auto* listStyle = new QVBoxLayout(floatingListStyleRows_);
        listStyle->setContentsMargins(0, 2, 0, 0);
        listStyle->setSpacing(8);
        floatingListStylePopup_ = addPopupRow(
            listStyle, new QLabel(text(L10nKey::advancedFloatingListStyleLabel)), floatingListStyleRows_);
        for (const auto style : {FloatingClipboardListStyle::standard, FloatingClipboardListStyle::compact}) {
            floatingListStylePopup_->addItem(qs(displayName(style)), qs(rawValue(style)));
        }
        listStyle->addWidget(
            makeSettingsDescriptionLabel(text(L10nKey::advancedFloatingListStyleDescription)));
        panel.rows->addWidget(floatingListStyleRows_);
    }
    resetPanelPositionButton_ = new QPushButton(text(L10nKey::advancedResetPosition), panel.card);
    // Left alignment keeps the button at its natural width instead of stretching it across the
    // card.
    panel.rows->addWidget(resetPanelPositionButton_, 0, Qt::AlignLeft);
    column->addWidget(panel.card);
    column->addStretch(1);
}

void AdvancedSettingsViewController::connectActions() {
    AdvancedSettingsViewModel& model = *viewModel_;
    // Writers hang on the change signals, which every input path sends (mouse, keys, the accessibility
    // bus); reloads block them.
    connect(ocrToggle_, &QCheckBox::toggled, this,
            [&model](bool checked) { model.setImageOCREnabled(checked); });
    // Turns the chosen index into the item's raw value and parses it back into a mode before
    // storing it.
    connect(ocrModePopup_, &QComboBox::currentIndexChanged, this, [this, &model](int index) {
        model.setOCRLanguageMode(
            clipboardOCRLanguageModeFromRawValue(ocrModePopup_->itemData(index).toString().toStdString()));
    });
    connect(ocrLanguagePopup_, &QComboBox::currentIndexChanged, this, [this, &model](int index) {
        model.setOCRLanguage(
            clipboardOCRLanguageFromRawValue(ocrLanguagePopup_->itemData(index).toString().toStdString()));
    });
    if (pinyinToggle_) {
        connect(pinyinToggle_, &QCheckBox::toggled, this,
                [&model](bool checked) { model.setPinyinIndexEnabled(checked); });
    }
    connect(rebuildButton_, &QPushButton::clicked, this, [&model] { model.startSearchIndexRebuild(); });
    if (accessibilityCard_) {
        connect(directReturnPasteToggle_, &QCheckBox::toggled, this, [this, &model](bool checked) {
            // The setter returns the value actually stored. The toggle is then set to that value
            // under a blocker, so a refused change snaps the check back without calling the setter
            // again.
            const bool stored = model.setDirectReturnPasteEnabled(checked);
            const QSignalBlocker block(directReturnPasteToggle_);
            directReturnPasteToggle_->setChecked(stored);
        });
        connect(accessibilityRequestButton_, &QPushButton::clicked, this,
                [&model] { model.requestAccessibilityPermission(); });
        connect(accessibilityOpenSettingsButton_, &QPushButton::clicked, this,
                [&model] { model.openAccessibilitySettings(); });
    }
    if (presentationPopup_) {
        connect(presentationPopup_, &QComboBox::currentIndexChanged, this, [this, &model](int index) {
            // When the raw value does not parse, nothing is stored. The panel rows are still
            // refreshed, so they show the stored mode.
            const auto mode = directClipboardPresentationModeFromRawValue(
                presentationPopup_->itemData(index).toString().toStdString());
            if (mode) model.setPresentationMode(*mode);
            reloadPanelCard();
        });
        connect(floatingListStylePopup_, &QComboBox::currentIndexChanged, this, [this, &model](int index) {
            const auto style = floatingClipboardListStyleFromRawValue(
                floatingListStylePopup_->itemData(index).toString().toStdString());
            if (style) model.setFloatingListStyle(*style);
            reloadPanelCard();
        });
    }
    connect(resetPanelPositionButton_, &QPushButton::clicked, this,
            [this, &model] { model.resetPanelPosition(window() && window()->isVisible()); });
}

void AdvancedSettingsViewController::refresh() {
    // Starts a fresh statistics load, then shows the current state at once; the new figures arrive
    // later through the observer.
    viewModel_->loadSearchIndexStats();
    reload();
}

void AdvancedSettingsViewController::reload() {
    AdvancedSettingsViewModel& model = *viewModel_;
    {
        // These blockers last to the end of the braced block and cover all three text-recognition
        // controls.
        const QSignalBlocker blockToggle(ocrToggle_);
        const QSignalBlocker blockMode(ocrModePopup_);
        const QSignalBlocker blockLanguage(ocrLanguagePopup_);
        ocrToggle_->setChecked(model.imageOCREnabled());
        const ClipboardOCRConfiguration configuration = model.ocrConfiguration();
        selectData(ocrModePopup_, rawValue(configuration.languageMode));
        selectData(ocrLanguagePopup_, rawValue(configuration.specifiedLanguage));
        // The stored language stays while recognition picks languages itself.
        const bool specified = configuration.languageMode == ClipboardOCRLanguageMode::specified;
        ocrLanguagePopup_->setEnabled(specified);
        ocrLanguageLabel_->setEnabled(specified);
    }
    if (pinyinToggle_) {
        const QSignalBlocker block(pinyinToggle_);
        pinyinToggle_->setChecked(model.pinyinIndexEnabled());
    }
    searchIndexStatsLabel_->setText(QString::fromStdString(model.searchIndexStatsText()));
    // Goes through setRebuildButtonEnabled so that keyboard focus survives the button being
    // disabled while a rebuild runs.
    setRebuildButtonEnabled(!model.isRebuilding());
    rebuildSpinner_->setVisible(model.isRebuilding());
    if (accessibilityCard_) {
        const AccessibilityPermissionPresentation presentation = model.accessibilityPresentation();
        accessibilityStatusValueLabel_->setText(QString::fromStdString(presentation.statusText));
        QPalette palette = accessibilityStatusValueLabel_->palette();
        // The tone colour comes from the page's palette, so the dark or light choice follows the
        // page. It is written into WindowText, the role a QLabel draws its text with.
        palette.setColor(QPalette::WindowText, toneColor(presentation.tone, this->palette()));
        accessibilityStatusValueLabel_->setPalette(palette);
        accessibilityDescriptionLabel_->setText(QString::fromStdString(presentation.description));
        accessibilityRequestButton_->setText(QString::fromStdString(presentation.requestButtonTitle));
        accessibilityRequestButton_->setVisible(presentation.requestButtonVisible);
        accessibilityOpenSettingsButton_->setVisible(presentation.openSettingsButtonVisible);
        // The blocker keeps this programmatic set from reaching setDirectReturnPasteEnabled.
        const QSignalBlocker block(directReturnPasteToggle_);
        directReturnPasteToggle_->setChecked(model.directReturnPasteEnabled());
    }
    // Runs last, so the reset button and the list-style rows follow the mode that was just stored.
    reloadPanelCard();
}

void AdvancedSettingsViewController::setRebuildButtonEnabled(bool enabled) {
    // Returning early when nothing changes keeps repeated reloads from clearing
    // rebuildButtonLostFocus_.
    if (enabled == rebuildButton_->isEnabled()) return;
    if (!enabled && rebuildButton_->hasFocus()) {
        // If a focused button were disabled, Qt would move focus to the next widget. Parking focus
        // on the content and remembering it lets the button take focus back later. For example:
        // Space starts a rebuild, the button is disabled, and focus waits on content_; when the
        // rebuild ends, focus returns to the button.
        content_->setFocus(Qt::OtherFocusReason);
        rebuildButtonLostFocus_ = true;
    }
    rebuildButton_->setEnabled(enabled);
    if (enabled && rebuildButtonLostFocus_) {
        rebuildButtonLostFocus_ = false;
        // Only when the user has not moved on meanwhile.
        if (content_->hasFocus()) rebuildButton_->setFocus(Qt::OtherFocusReason);
    }
}

DirectClipboardPresentationMode AdvancedSettingsViewController::displayedPresentationMode() const {
    // Without the popup (not the direct build), the centred mode applies.
    if (!presentationPopup_) return DirectClipboardPresentationMode::centered;
    // Reports what the popup shows, not what is stored. It falls back to the model's mode only
    // when the popup's data does not parse.
    return directClipboardPresentationModeFromRawValue(
               presentationPopup_->currentData().toString().toStdString())
        .value_or(viewModel_->presentationMode());
}

void AdvancedSettingsViewController::reloadPanelCard() {
    if (presentationPopup_) {
        const QSignalBlocker blockMode(presentationPopup_);
        const QSignalBlocker blockStyle(floatingListStylePopup_);
        selectData(presentationPopup_, rawValue(viewModel_->presentationMode()));
        selectData(floatingListStylePopup_, rawValue(viewModel_->floatingListStyle()));
    }
    // Read after selectData, so this equals the stored mode unless the stored value matched no
    // item in the popup.
    const bool floating = displayedPresentationMode() == DirectClipboardPresentationMode::floating;
    // The reset button moves only the centred panel; the list-style rows take its place.
    resetPanelPositionButton_->setVisible(!floating);
    if (floatingListStyleRows_) floatingListStyleRows_->setVisible(floating);
}

bool AdvancedSettingsViewController::isFloatingListStyleRowShown() const {
    // isHidden tests the widget's own hidden flag, so the answer does not depend on whether the
    // window is on screen. It is false when the rows were never built.
    return floatingListStyleRows_ && !floatingListStyleRows_->isHidden();
}

}  // namespace quorvane
