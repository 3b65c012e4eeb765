/*
 * Builds the general settings page as a scrollable column of cards (language, startup, hotkeys,
 * tray icon, clipboard monitor) and keeps it in step with its view model in both directions. User
 * input reaches the model through the controls' change signals, each wired in connectActions() to
 * one model setter or request. Model changes come back through the observer callback into
 * reloadSettingsValues(), which blocks those signals while it copies every value into the
 * controls, so a reload never writes anything back. The key combo recorder reports its recording
 * start, end and result back to this object as its delegate, and this object forwards each to the
 * model. A recording is stopped when the page is hidden, when the widget is hidden and in the
 * destructor, and a typed size is committed on editing end, before each stepper click and when the
 * module is hidden.
 */
#include "settings/widgets/ShortcutsSettingsViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "hotkeys/widgets/HotkeyFailureLabel.h"
#include "hotkeys/widgets/KeyComboRecorderControl.h"
#include "l10n/L10n.h"
#include "preferences/SettingsAccessors.h"
#include "settings/widgets/SettingsCard.h"
#include "settings/widgets/SettingsStyle.h"
#include "ui/UiSymbols.h"

namespace quorvane {

namespace {

// Converts a localized string to a QString for the widgets; the plain L10n::text string is used
// directly only for the recorder's placeholder.
QString text(L10nKey key) {
    return QString::fromStdString(L10n::text(key));
}

// Passes its arguments on to L10n::text, as the startup and tray texts do with the app display
// name.
template <class... Arguments>
QString text(L10nKey key, const Arguments&... arguments) {
    return QString::fromStdString(L10n::text(key, arguments...));
}

QLabel* fixedWidthLabel(const QString& title, int width, QWidget* parent) {
    auto* label = new QLabel(title, parent);
    label->setMinimumWidth(width);
    return label;
}

// One entry per cleanup policy, with the policy's raw value as item data, so selecting and reading
// back go by raw value rather than by index. The clear() keeps a second fill from doubling the
// entries.
void fillRetentionPopup(QComboBox* popup) {
    popup->clear();
    for (const auto policy : allClipboardHistoryAutoCleanupPolicies) {
        popup->addItem(QString::fromStdString(ShortcutsSettingsViewModel::title(policy)),
                       QString::fromUtf8(rawValue(policy).data(), static_cast<int>(rawValue(policy).size())));
    }
}

// A raw value with no matching entry gives -1, which leaves the current selection as it was
// instead of clearing it.
void selectRetention(QComboBox* popup, ClipboardHistoryAutoCleanupPolicy policy) {
    const QString raw = QString::fromUtf8(rawValue(policy).data(), static_cast<int>(rawValue(policy).size()));
    const int index = popup->findData(raw);
    if (index >= 0) popup->setCurrentIndex(index);
}

// Parses the current item's data back into a policy; a value the parser does not know yields an
// empty optional, which is still handed to the view model.
std::optional<ClipboardHistoryAutoCleanupPolicy> selectedRetention(const QComboBox* popup) {
    return clipboardHistoryAutoCleanupPolicyFromRawValue(popup->currentData().toString().toStdString());
}

}  // namespace

// The order matters: the recorder must exist before buildLayout() parents and sizes it, the
// controls before connectActions() wires them, and the observer before the refresh calls. The
// final reload fills the controls whether or not those refreshes reported a change.
ShortcutsSettingsViewController::ShortcutsSettingsViewController(
    std::unique_ptr<ShortcutsSettingsViewModel> viewModel, MainQueue& mainQueue,
    const std::string& appDisplayName, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel)) {
    setObjectName("general");
    // Created without a parent; buildLayout() moves it into the hotkeys card, after which Qt
    // deletes it with this widget.
    keyComboRecorder_ = new KeyComboRecorderControl(mainQueue);
    buildLayout(appDisplayName);
    connectActions();
    keyComboRecorder_->setDelegate(this);
    viewModelChanges_ = viewModel_->observeChanges([this] { reloadSettingsValues(); });
    viewModel_->refreshLaunchAtLoginState();
    viewModel_->updateMenuBarSystemVisibilityHint();
    reloadSettingsValues();
}

ShortcutsSettingsViewController::~ShortcutsSettingsViewController() {
    // The recorder is a child and goes after this body; its end of recording must still reach the model.
    stopRecording();
    // The recorder outlives this body as a child, so its delegate is cleared to keep later
    // callbacks from reaching this half-destroyed object.
    keyComboRecorder_->setDelegate(nullptr);
    // Dropping the subscription stops model changes from calling reloadSettingsValues() on
    // controls that are about to be deleted.
    viewModelChanges_.reset();
}

// Lays the cards out in a vertically scrolling column; horizontal scrolling is off, so content
// must narrow to the viewport width.
void ShortcutsSettingsViewController::buildLayout(const std::string& appDisplayName) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    // Lets a click on the page background take the focus, which ends editing in the size field and
    // so sends its editingFinished.
    content->setFocusPolicy(Qt::ClickFocus);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(makeSettingsPageTitleLabel(text(L10nKey::generalPageTitle), content));

    // Language
    const auto language = makeSettingsCard(text(L10nKey::generalLanguageSection), content);
    auto* languageRow = new QHBoxLayout;
    languageRow->setSpacing(8);
    // The 120-pixel labels of the language and hotkey rows make their controls start at the same
    // column.
    auto* languageLabel = fixedWidthLabel(text(L10nKey::generalAppLanguageLabel), 120, language.card);
    languageRow->addWidget(languageLabel);
    appLanguagePopup_ = new QComboBox(language.card);
    nameAfterLabel(languageLabel, appLanguagePopup_);
    appLanguagePopup_->setFixedWidth(160);
    // Each language is named in itself, whatever the interface language.
    appLanguagePopup_->addItem(QStringLiteral("English"), QStringLiteral("en"));
    appLanguagePopup_->addItem(QString::fromUtf8("简体中文"), QStringLiteral("zh-Hans"));
    languageRow->addWidget(appLanguagePopup_);
    languageRow->addStretch(1);
    language.rows->addLayout(languageRow);
    language.rows->addWidget(makeSettingsDescriptionLabel(text(L10nKey::generalAppLanguageDescription)));
    column->addWidget(language.card);

    // Startup
    const auto startup = makeSettingsCard(text(L10nKey::generalStartupSection), content);
    launchAtLoginToggle_ = new QCheckBox(text(L10nKey::generalLaunchAtLogin), startup.card);
    startup.rows->addWidget(launchAtLoginToggle_);
    startup.rows->addWidget(
        makeSettingsDescriptionLabel(text(L10nKey::launchAtLoginDescription, appDisplayName)));
    // Hidden until reloadSettingsValues() shows it from the model's launch-at-login state.
    launchAtLoginApprovalHintLabel_ =
        makeSettingsDescriptionLabel(text(L10nKey::launchAtLoginRequiresApproval, appDisplayName));
    launchAtLoginApprovalHintLabel_->hide();
    startup.rows->addWidget(launchAtLoginApprovalHintLabel_);
    // Added without a parent; addWidget reparents it into the card. It stays hidden unless the
    // approval hint shows and an open handler is set.
    launchAtLoginSystemSettingsButton_ = new QPushButton(text(L10nKey::generalOpenLoginItemsSettings));
    launchAtLoginSystemSettingsButton_->hide();
    startup.rows->addWidget(launchAtLoginSystemSettingsButton_, 0, Qt::AlignLeft);
    column->addWidget(startup.card);

    // Hotkeys
    const auto hotkeys = makeSettingsCard(text(L10nKey::generalHotkeysSection), content);
    auto* hotkeyRow = new QHBoxLayout;
    hotkeyRow->setSpacing(8);
    hotkeyRow->addWidget(
        fixedWidthLabel(text(L10nKey::generalClipboardHistoryHotkeyLabel), 120, hotkeys.card));
    // The recorder was made parentless in the constructor; this puts it into the hotkeys card.
    keyComboRecorder_->setParent(hotkeys.card);
    // As wide as the recording prompt wants where there is room; at the smallest window it narrows and its
    // text shrinks to fit instead of widening the page.
    keyComboRecorder_->setFixedHeight(32);
    keyComboRecorder_->setMinimumWidth(200);
    // The width may range from 200 up to the recorder's preferred width: a size hint of 260 gives
    // 200 to 260, while a hint of 150 pins it at 200.
    keyComboRecorder_->setMaximumWidth(std::max(200, keyComboRecorder_->sizeHint().width()));
    keyComboRecorder_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    keyComboRecorder_->setPlaceholder(L10n::text(L10nKey::generalRecordShortcutPlaceholder));
    hotkeyRow->addWidget(keyComboRecorder_);
    deleteButton_ = new QToolButton(hotkeys.card);
    deleteButton_->setAutoRaise(true);
    deleteButton_->setFixedSize(20, 20);
    deleteButton_->setIcon(UiSymbols::icon(UiSymbol::remove));
    deleteButton_->setIconSize(QSize(14, 14));
    deleteButton_->setToolTip(text(L10nKey::generalDeleteShortcut));
    deleteButton_->setAccessibleName(text(L10nKey::generalDeleteShortcut));
    hotkeyRow->addWidget(deleteButton_);
    resetClipboardHotkeyButton_ = new QPushButton(text(L10nKey::generalResetHotkeyToDefault), hotkeys.card);
    hotkeyRow->addWidget(resetClipboardHotkeyButton_);
    hotkeyRow->addStretch(1);
    hotkeys.rows->addLayout(hotkeyRow);
    clipboardHotkeyFailureLabel_ = new HotkeyFailureLabel(hotkeys.card);
    hotkeys.rows->addWidget(clipboardHotkeyFailureLabel_);
    column->addWidget(hotkeys.card);

    // Tray icon
    const auto tray = makeSettingsCard(text(L10nKey::generalMenuBarSection), content);
    menuBarShowIconToggle_ = new QCheckBox(text(L10nKey::generalShowMenuBarIcon), tray.card);
    tray.rows->addWidget(menuBarShowIconToggle_);
    tray.rows->addWidget(makeSettingsDescriptionLabel(text(L10nKey::generalMenuBarIconDescription)));
    // Starts visible, but the constructor's reload sets it from isMenuBarHintVisible() before the
    // page is first shown.
    menuBarSystemVisibilityHintLabel_ = new QLabel(text(L10nKey::menuBarIconHiddenBySystem, appDisplayName));
    menuBarSystemVisibilityHintLabel_->setWordWrap(true);
    tray.rows->addWidget(menuBarSystemVisibilityHintLabel_);
    menuBarSystemSettingsButton_ = new QPushButton(text(L10nKey::generalOpenMenuBarSettings));
    tray.rows->addWidget(menuBarSystemSettingsButton_, 0, Qt::AlignLeft);
    menuBarSystemVisibilityInstructionsLabel_ =
        makeSettingsDescriptionLabel(text(L10nKey::menuBarIconRestoreSteps, appDisplayName));
    tray.rows->addWidget(menuBarSystemVisibilityInstructionsLabel_);
    column->addWidget(tray.card);

    // Clipboard monitor
    const auto monitor = makeSettingsCard(text(L10nKey::generalClipboardMonitorSection), content);
    // The toggle and popup are references to pointer members, so each call fills the page's own
    // fields. The stretch pushes the label and popup to the right edge of the row.
    const auto captureRow = [&monitor](QCheckBox*& toggle, QComboBox*& popup, L10nKey toggleKey,
                                       L10nKey labelKey) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        toggle = new QCheckBox(text(toggleKey), monitor.card);
        row->addWidget(toggle);
        row->addStretch(1);
        row->addSpacing(10);
        auto* label = new QLabel(text(labelKey), monitor.card);
        row->addWidget(label);
        popup = new QComboBox(monitor.card);
        // Named by its label, not by the value it shows: both pop-ups would otherwise read "Forever".
        nameAfterLabel(label, popup);
        popup->setFixedWidth(140);
        fillRetentionPopup(popup);
        row->addWidget(popup);
        monitor.rows->addLayout(row);
    };
    captureRow(captureTextToggle_, textAutoCleanupPopup_, L10nKey::generalCaptureTextItems,
               L10nKey::generalKeepTextHistoryFor);
    captureRow(captureImageToggle_, imageAutoCleanupPopup_, L10nKey::generalCaptureImageItems,
               L10nKey::generalKeepImageHistoryFor);
    monitor.rows->addWidget(makeSettingsDescriptionLabel(text(L10nKey::generalClipboardMonitorDescription)));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(8);
    auto* maxSizeLabel = new QLabel(text(L10nKey::generalMaxSizeLabel), monitor.card);
    sizeRow->addWidget(maxSizeLabel);
    maxSizeField_ = new QLineEdit(monitor.card);
    nameAfterLabel(maxSizeLabel, maxSizeField_);
    maxSizeField_->setFixedWidth(56);
    maxSizeField_->setAlignment(Qt::AlignCenter);
    sizeRow->addWidget(maxSizeField_);
    auto* stepper = new QVBoxLayout;
    stepper->setSpacing(0);
    maxSizeStepUp_ = new QToolButton(monitor.card);
    maxSizeStepUp_->setArrowType(Qt::UpArrow);
    maxSizeStepDown_ = new QToolButton(monitor.card);
    maxSizeStepDown_->setArrowType(Qt::DownArrow);
    // Arrows alone say nothing to a screen reader.
    maxSizeStepUp_->setAccessibleName(text(L10nKey::generalMaxSizeIncrease));
    maxSizeStepDown_->setAccessibleName(text(L10nKey::generalMaxSizeDecrease));
    // With auto-repeat, holding an arrow sends repeated clicks, each committing the field and
    // moving the size by one.
    for (QToolButton* button : {maxSizeStepUp_, maxSizeStepDown_}) {
        button->setFixedSize(18, 12);
        button->setAutoRepeat(true);
        stepper->addWidget(button);
    }
    sizeRow->addLayout(stepper);
    sizeRow->addStretch(1);
    monitor.rows->addLayout(sizeRow);
    monitor.rows->addWidget(makeSettingsDescriptionLabel(text(L10nKey::generalMaxSizeDescription)));
    column->addWidget(monitor.card);
    column->addStretch(1);
}

void ShortcutsSettingsViewController::connectActions() {
    // Writers hang on the change signals, which every input path sends (mouse, keys, the accessibility
    // bus); reloadSettingsValues() blocks them, so a reload stores nothing.
    connect(appLanguagePopup_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const auto language =
            AppLanguage::fromRawValue(appLanguagePopup_->itemData(index).toString().toStdString());
        if (language) {
            viewModel_->setLanguage(*language);
        } else {
            reloadSettingsValues();
        }
    });
    connect(launchAtLoginToggle_, &QCheckBox::toggled, this,
            [this](bool checked) { viewModel_->setLaunchAtLogin(checked); });
    connect(launchAtLoginSystemSettingsButton_, &QPushButton::clicked, this, [this] {
        if (viewModel_->openLaunchAtLoginSystemSettingsHandler)
            viewModel_->openLaunchAtLoginSystemSettingsHandler();
    });
    connect(deleteButton_, &QToolButton::clicked, this, [this] { viewModel_->deleteShortcutRequested(); });
    connect(resetClipboardHotkeyButton_, &QPushButton::clicked, this,
            [this] { viewModel_->resetClipboardHotkeyToDefault(); });
    connect(menuBarShowIconToggle_, &QCheckBox::toggled, this,
            [this](bool checked) { viewModel_->setMenuBarShowIconRequested(checked); });
    connect(menuBarSystemSettingsButton_, &QPushButton::clicked, this, [this] {
        if (viewModel_->openMenuBarSystemSettingsHandler) viewModel_->openMenuBarSystemSettingsHandler();
    });
    // The model may refuse the change; the toggle is then forced to the stored value with its
    // signal blocked, so correcting it does not call the setter again.
    connect(captureTextToggle_, &QCheckBox::toggled, this, [this](bool checked) {
        const bool stored = viewModel_->setTextCaptureEnabled(checked);
        const QSignalBlocker block(captureTextToggle_);
        captureTextToggle_->setChecked(stored);
    });
    connect(captureImageToggle_, &QCheckBox::toggled, this, [this](bool checked) {
        const bool stored = viewModel_->setImageCaptureEnabled(checked);
        const QSignalBlocker block(captureImageToggle_);
        captureImageToggle_->setChecked(stored);
    });
    // Either retention popup sends its own content type along with whatever selectedRetention()
    // parsed.
    connect(textAutoCleanupPopup_, &QComboBox::currentIndexChanged, this, [this] {
        viewModel_->requestAutoCleanupPolicyChange(ClipboardContentType::text,
                                                   selectedRetention(textAutoCleanupPopup_));
    });
    connect(imageAutoCleanupPopup_, &QComboBox::currentIndexChanged, this, [this] {
        viewModel_->requestAutoCleanupPolicyChange(ClipboardContentType::image,
                                                   selectedRetention(imageAutoCleanupPopup_));
    });
    // Sent on Return and on loss of focus; commitMaxSizeField() ignores it when nothing was typed
    // since the last commit.
    connect(maxSizeField_, &QLineEdit::editingFinished, this, [this] { commitMaxSizeField(); });
    // Commits a typed value first, so the step starts from the size stored for it: with 10 shown
    // and 15 typed, one click stores 15 and then asks for 16.
    connect(maxSizeStepUp_, &QToolButton::clicked, this, [this] {
        commitMaxSizeField();
        viewModel_->applyMaxItemSize(viewModel_->maxItemSizeInMB() + 1);
    });
    connect(maxSizeStepDown_, &QToolButton::clicked, this, [this] {
        commitMaxSizeField();
        viewModel_->applyMaxItemSize(viewModel_->maxItemSizeInMB() - 1);
    });
}

// Blocks every control that has a writer in connectActions(), so setting values here raises no
// setter calls; buttons and labels are left unblocked because they only signal on clicks.
void ShortcutsSettingsViewController::reloadSettingsValues() {
    const QSignalBlocker blockLanguage(appLanguagePopup_);
    const QSignalBlocker blockLaunch(launchAtLoginToggle_);
    const QSignalBlocker blockTray(menuBarShowIconToggle_);
    const QSignalBlocker blockText(captureTextToggle_);
    const QSignalBlocker blockImage(captureImageToggle_);
    const QSignalBlocker blockTextRetention(textAutoCleanupPopup_);
    const QSignalBlocker blockImageRetention(imageAutoCleanupPopup_);
    const QSignalBlocker blockSize(maxSizeField_);
    ShortcutsSettingsViewModel& model = *viewModel_;

    // A language with no matching entry yields -1, and the popup keeps its current item.
    const int languageIndex =
        appLanguagePopup_->findData(QString::fromUtf8(model.language().rawValue().data()));
    if (languageIndex >= 0) appLanguagePopup_->setCurrentIndex(languageIndex);

    const auto& launch = model.launchAtLoginState();
    launchAtLoginToggle_->setChecked(launch.checked);
    launchAtLoginToggle_->setEnabled(launch.enabled);
    launchAtLoginApprovalHintLabel_->setVisible(launch.approvalHintVisible);
    // The system settings button appears only with the approval hint and only when the model has a
    // handler to open those settings.
    launchAtLoginSystemSettingsButton_->setVisible(
        launch.approvalHintVisible && static_cast<bool>(model.openLaunchAtLoginSystemSettingsHandler));

    // Left alone while recording, so a model change does not overwrite the combo the user is
    // entering.
    if (!keyComboRecorder_->isRecording()) keyComboRecorder_->setKeyCombo(model.clipboardHistoryHotkey());
    deleteButton_->setVisible(model.isDeleteButtonVisible());
    resetClipboardHotkeyButton_->setEnabled(model.isResetButtonEnabled());
    clipboardHotkeyFailureLabel_->setFailure(model.clipboardHotkeyFailureText());

    menuBarShowIconToggle_->setChecked(model.menuBarShowIcon());
    const bool hint = model.isMenuBarHintVisible();
    menuBarSystemVisibilityHintLabel_->setVisible(hint);
    menuBarSystemVisibilityInstructionsLabel_->setVisible(hint);
    menuBarSystemSettingsButton_->setVisible(hint &&
                                             static_cast<bool>(model.openMenuBarSystemSettingsHandler));

    captureTextToggle_->setChecked(model.textCaptureEnabled());
    captureImageToggle_->setChecked(model.imageCaptureEnabled());
    selectRetention(textAutoCleanupPopup_, model.autoCleanupPolicy(ClipboardContentType::text));
    selectRetention(imageAutoCleanupPopup_, model.autoCleanupPolicy(ClipboardContentType::image));

    // A value being typed stays until it is committed.
    shownMaxSize_ = model.maxItemSizeInMB();
    // Text is replaced unless the field has focus and holds unsaved typing. Clearing the modified
    // flag keeps commitMaxSizeField() from sending the value just shown.
    if (!maxSizeField_->hasFocus() || !maxSizeField_->isModified()) {
        maxSizeField_->setText(QString::number(shownMaxSize_));
        maxSizeField_->setModified(false);
    }
    // Each arrow is disabled at its bound, so auto-repeat stops there rather than asking for sizes
    // out of range.
    maxSizeStepUp_->setEnabled(shownMaxSize_ < maximumMaxItemSizeInMB);
    maxSizeStepDown_->setEnabled(shownMaxSize_ > minimumMaxItemSizeInMB);
}

// Only typed text is committed: setText() and a prior commit clear the modified flag, so
// editingFinished, the stepper clicks and hiding never send the same value twice. The model
// returns the size it stored, with shownMaxSize_ as the fallback, and the field is rewritten to it
// with its signal blocked.
void ShortcutsSettingsViewController::commitMaxSizeField() {
    if (!maxSizeField_->isModified()) return;
    maxSizeField_->setModified(false);
    const std::int64_t stored =
        viewModel_->commitMaxItemSizeText(maxSizeField_->text().toStdString(), shownMaxSize_);
    const QSignalBlocker block(maxSizeField_);
    maxSizeField_->setText(QString::number(stored));
}

// Showing the page re-queries only the launch-at-login state; the other values arrive through the
// model's change callback.
void ShortcutsSettingsViewController::refresh() {
    viewModel_->refreshLaunchAtLoginState();
}

// Saves typing in progress before leaving the page, then stops any recording.
void ShortcutsSettingsViewController::settingsModuleDidHide() {
    commitMaxSizeField();
    stopRecording();
}

// Also stops a recording when the page is hidden without a module switch, for example when the
// window closes.
void ShortcutsSettingsViewController::hideEvent(QHideEvent* event) {
    stopRecording();
    QWidget::hideEvent(event);
}

// The pointer is checked so the call does nothing once the recorder is gone.
void ShortcutsSettingsViewController::stopRecording() {
    if (keyComboRecorder_ && keyComboRecorder_->isRecording()) keyComboRecorder_->stopRecording();
}

// Reports the start of recording to the model; keyComboRecorderDidEndRecording reports its end the
// same way.
void ShortcutsSettingsViewController::keyComboRecorderDidStartRecording(KeyComboRecorderState&) {
    viewModel_->recordingChanged(true);
}

void ShortcutsSettingsViewController::keyComboRecorderDidEndRecording(KeyComboRecorderState&) {
    viewModel_->recordingChanged(false);
}

// An empty result saves nothing; removing a shortcut goes through the delete button instead.
void ShortcutsSettingsViewController::keyComboRecorder(KeyComboRecorderState&,
                                                       const std::optional<KeyCombo>& didRecord) {
    if (didRecord) viewModel_->saveClipboardHistoryHotkey(*didRecord);
}

}  // namespace quorvane
