/*
 * Shows where the clipboard history is stored and how much it holds, with buttons to move, reset,
 * reveal or clear it, all backed by a view model the page owns. Its layout has two cards: one with
 * the elided data folder path, a warning notice, the folder buttons and a privacy panel, and one
 * with four metric tiles and the clear row. Clicks go straight to view model actions, and the
 * model's change callback runs updateFromViewModel(), which copies its texts and button states
 * into the widgets. Colours are derived from the current palette and recomputed on every palette
 * change. When a focused button is disabled, the page holds the focus and hands it back once the
 * button is enabled again.
 */
#include "settings/widgets/StorageSettingsView.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "l10n/L10n.h"
#include "settings/widgets/SettingsCard.h"
#include "ui/UiColors.h"
#include "ui/UiSymbols.h"

// The resource lives in a static library: its registration must be pulled in by name.
static void initialiseStorageSettingsIcons() {
    Q_INIT_RESOURCE(StorageSettingsIcons);
}

namespace quorvane {
namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Starts from the widget's own font, so the family stays and only size and weight change.
QFont fontOf(const QWidget* widget, qreal pointSize, QFont::Weight weight = QFont::Normal) {
    QFont font = widget->font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QLabel* makeLabel(const QString& text, qreal pointSize, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(fontOf(label, pointSize, weight));
    return label;
}

// Secondary-styled text that wraps; used for the notice, descriptions and the clear-history
// explanation.
QLabel* makeWrappingLabel(const QString& text, qreal pointSize, QWidget* parent) {
    auto* label = makeLabel(text, pointSize, QFont::Normal, parent);
    label->setWordWrap(true);
    applySecondaryLabelStyle(label);
    return label;
}

// A rounded panel inside a card: a metric tile, or the accent card of the privacy note. Its colours come
// from the palette so both appearances read.
class StoragePanel final : public QFrame {
public:
    enum class Kind { tile, accent };
    StoragePanel(Kind kind, QWidget* parent) : QFrame(parent), kind_(kind) {}

protected:
    // Drawn by hand so both kinds get an 8-pixel rounded outline whose colours follow the palette;
    // the accent kind uses two strengths of system blue, the tile a faint label tint with the
    // separator colour.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill;
        QColor border;
        if (kind_ == Kind::accent) {
            fill = UiColors::systemBlue(palette(), 0.06);
            border = UiColors::systemBlue(palette(), 0.16);
        } else {
            fill = UiColors::label(palette(), 0.05);
            border = UiColors::separator(palette());
        }
        QPainterPath path;
        // The half-pixel inset centres the 1-pixel stroke on pixel rows, so the edge is neither
        // blurred nor clipped by the widget's bounds.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(path, fill);
        painter.setPen(QPen(border, 1));
        painter.drawPath(path);
    }

private:
    Kind kind_;
};

// One line of path text, shortened in the middle when it does not fit; the whole path is its tool tip.
class ElidedPathLabel final : public QLabel {
public:
    // With an Ignored horizontal policy, a long path cannot widen the layout; the label takes
    // whatever width it is given, and the text stays selectable for copying.
    explicit ElidedPathLabel(QWidget* parent) : QLabel(parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // Keeps the full path so every resize can elide it afresh from the original and not from an
    // already shortened text.
    void setPath(const QString& path) {
        path_ = path;
        setToolTip(path);
        elide();
    }
    const QString& path() const { return path_; }
    // A 40-pixel floor keeps the label from collapsing completely in a narrow row.
    QSize minimumSizeHint() const override { return QSize(40, QLabel::minimumSizeHint().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Before layout the width may still be 0, so at least 40 pixels are used; a long path becomes
    // its start, an ellipsis and its end.
    void elide() { setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, std::max(width(), 40))); }
    QString path_;
};

// Registers the resource before QIcon looks the file up, and renders at the device pixel ratio so
// the symbol stays sharp on high-density screens.
QPixmap tintedSymbol(const QString& resource, int size, const QColor& color, qreal dpr) {
    initialiseStorageSettingsIcons();
    return UiSymbols::tintedPixmap(QIcon(resource).pixmap(QSize(size, size), dpr), color);
}

}  // namespace

StorageSettingsView::StorageSettingsView(StorageSettingsViewModel::Services services, QWidget* parent)
    : QWidget(parent), viewModel_(std::make_unique<StorageSettingsViewModel>(std::move(services))) {
    // Only so it can hold the focus while a button is off (see enableButtons); never reached by Tab.
    setFocusPolicy(Qt::ClickFocus);
    // The labels must exist before the observer can fire or the first update runs.
    buildLayout();
    // The view model reports its changes on a later turn of the loop; the subscription dies with the page.
    observation_ = viewModel_->observe([this] { updateFromViewModel(); });
    // Fills the page at once instead of waiting for the model's first report.
    updateFromViewModel();
}

StorageSettingsView::~StorageSettingsView() = default;

void StorageSettingsView::buildLayout() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);

    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(20, 20, 20, 20);
    page->setSpacing(12);

    // Location card.
    auto* locationCard = new SettingsCard(content);
    auto* location = new QVBoxLayout(locationCard);
    location->setContentsMargins(20, 16, 20, 16);
    location->setSpacing(0);
    // Page title at 18 points, demi bold, at the top of the location card.
    titleLabel_ = makeLabel(qs(L10n::text(L10nKey::storagePageTitle)), 18, QFont::DemiBold, locationCard);
    location->addWidget(titleLabel_);
    location->addSpacing(12);

    auto* pathRow = new QHBoxLayout;
    pathRow->setContentsMargins(10, 0, 0, 0);
    pathRow->setSpacing(8);
    pathRow->addWidget(new QLabel(qs(L10n::text(L10nKey::storageLocationLabel)), locationCard));
    auto* pathLabel = new ElidedPathLabel(locationCard);
    // The path uses the system fixed-width font at 85% of the page size, never below 8 points: 13
    // points gives 11.05, 9 points gives 8.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(std::max<qreal>(font().pointSizeF() * 0.85, 8));
    pathLabel->setFont(mono);
    applySecondaryLabelStyle(pathLabel);
    dataDirectoryPathLabel_ = pathLabel;
    pathRow->addWidget(pathLabel, 1);
    location->addLayout(pathRow);
    // Said where the folder is named: why copies are not saved into it, and what to do.
    storageNoticeLabel_ = makeWrappingLabel({}, 9, locationCard);
    storageNoticeLabel_->setContentsMargins(10, 6, 0, 0);
    storageNoticeLabel_->setObjectName("storageNotice");
    storageNoticeLabel_->setVisible(false);
    location->addWidget(storageNoticeLabel_);
    location->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 0, 0);
    buttons->setSpacing(8);
    selectDirectoryButton_ = new QPushButton(qs(L10n::text(L10nKey::storageChooseLocation)), locationCard);
    resetDirectoryButton_ = new QPushButton(qs(L10n::text(L10nKey::storageResetLocation)), locationCard);
    showInFileManagerButton_ =
        new QPushButton(qs(L10n::text(L10nKey::storageShowInFileManager)), locationCard);
    for (QPushButton* button : {selectDirectoryButton_, resetDirectoryButton_, showInFileManagerButton_}) {
        button->setAutoDefault(false);
        // Some room around the title, which the style leaves tight for long ones.
        button->setMinimumWidth(button->sizeHint().width() + 16);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    location->addLayout(buttons);
    location->addSpacing(8);

    auto* locationDescription =
        makeWrappingLabel(qs(L10n::text(L10nKey::storageChangeLocationDescription)), 9, locationCard);
    locationDescription->setContentsMargins(10, 0, 0, 0);
    location->addWidget(locationDescription);
    location->addSpacing(12);

    // The grid puts the lock icon in column 0 beside the title, and the description below the
    // title in the stretching column 1.
    auto* privacy = new StoragePanel(StoragePanel::Kind::accent, locationCard);
    auto* privacyGrid = new QGridLayout(privacy);
    privacyGrid->setContentsMargins(20, 16, 20, 16);
    privacyGrid->setHorizontalSpacing(8);
    privacyGrid->setVerticalSpacing(4);
    privacyIconLabel_ = new QLabel(privacy);
    privacyIconLabel_->setFixedSize(16, 16);
    privacyGrid->addWidget(privacyIconLabel_, 0, 0, Qt::AlignVCenter);
    privacyGrid->addWidget(makeLabel(qs(L10n::text(L10nKey::storagePrivacyTitle)),
                                     std::max<qreal>(font().pointSizeF(), 9), QFont::DemiBold, privacy),
                           0, 1);
    privacyGrid->addWidget(makeWrappingLabel(qs(L10n::text(L10nKey::storagePrivacyDescription)), 9, privacy),
                           1, 1);
    privacyGrid->setColumnStretch(1, 1);
    location->addWidget(privacy);
    page->addWidget(locationCard);

    // Overview card.
    auto* overviewCard = new SettingsCard(content);
    auto* overview = new QVBoxLayout(overviewCard);
    overview->setContentsMargins(20, 16, 20, 16);
    overview->setSpacing(0);
    overview->addWidget(
        makeLabel(qs(L10n::text(L10nKey::storageOverviewTitle)), 11, QFont::DemiBold, overviewCard));
    overview->addSpacing(12);
    auto* tiles = new QGridLayout;
    tiles->setSpacing(8);
    // Each tile shows a secondary name over a larger value, and the value label is returned so the
    // model's text can be written into it; it reads as loading until the first update.
    const auto addTile = [&](L10nKey name, int row, int column) {
        auto* tile = new StoragePanel(StoragePanel::Kind::tile, overviewCard);
        tile->setMinimumHeight(74);
        auto* tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(12, 10, 12, 10);
        tileLayout->setSpacing(6);
        auto* nameLabel = makeLabel(qs(L10n::text(name)), 9, QFont::DemiBold, tile);
        applySecondaryLabelStyle(nameLabel);
        tileLayout->addWidget(nameLabel);
        auto* value = makeLabel(qs(L10n::text(L10nKey::storageOverviewLoading)), 13, QFont::DemiBold, tile);
        value->setWordWrap(true);
        tileLayout->addWidget(value);
        tileLayout->addStretch(1);
        tiles->addWidget(tile, row, column);
        return value;
    };
    itemCountValueLabel_ = addTile(L10nKey::storageItemsLabel, 0, 0);
    diskUsageValueLabel_ = addTile(L10nKey::storageDiskUsageLabel, 0, 1);
    contentBreakdownValueLabel_ = addTile(L10nKey::storageTextImageLabel, 1, 0);
    lastSavedValueLabel_ = addTile(L10nKey::storageLastSavedLabel, 1, 1);
    tiles->setColumnStretch(0, 1);
    tiles->setColumnStretch(1, 1);
    overview->addLayout(tiles);
    overview->addSpacing(12);
    // A 1-pixel widget that fills itself with its Window colour, which applyColors() sets to the
    // separator colour.
    separator_ = new QWidget(overviewCard);
    separator_->setFixedHeight(1);
    separator_->setAutoFillBackground(true);
    overview->addWidget(separator_);
    overview->addSpacing(12);
    auto* clearRow = new QHBoxLayout;
    clearRow->setSpacing(12);
    clearHistoryDescriptionLabel_ = makeWrappingLabel({}, 9, overviewCard);
    clearRow->addWidget(clearHistoryDescriptionLabel_, 1);
    clearHistoryButton_ = new QPushButton(qs(L10n::text(L10nKey::storageClearAllHistoryNow)), overviewCard);
    clearHistoryButton_->setAutoDefault(false);
    clearHistoryButton_->setMinimumWidth(clearHistoryButton_->sizeHint().width() + 16);
    clearRow->addWidget(clearHistoryButton_, 0, Qt::AlignTop);
    overview->addLayout(clearRow);
    page->addWidget(overviewCard);
    page->addStretch(1);

    // Signals only a person's action raises, so filling the page never writes anything back.
    connect(selectDirectoryButton_, &QPushButton::clicked, this, [this] { viewModel_->selectDirectory(); });
    connect(resetDirectoryButton_, &QPushButton::clicked, this, [this] { viewModel_->resetDirectory(); });
    connect(showInFileManagerButton_, &QPushButton::clicked, this,
            [this] { viewModel_->showInFileManager(); });
    connect(clearHistoryButton_, &QPushButton::clicked, this, [this] { viewModel_->clearHistory(); });
    // Run once here; changeEvent() repeats it whenever the palette changes.
    applyColors();
}

// Recomputes every colour that is not styled automatically: the tinted lock icon, the red
// clear-button text with a 40% faded disabled form, the separator line and the red notice text.
void StorageSettingsView::applyColors() {
    privacyIconLabel_->setPixmap(tintedSymbol(QStringLiteral(":/quorvane/settings/lock-shield.svg"), 16,
                                              UiColors::systemBlue(palette()), devicePixelRatioF()));
    QPalette palette = clearHistoryButton_->palette();
    palette.setColor(QPalette::ButtonText, UiColors::systemRed(this->palette()));
    QColor disabled = UiColors::systemRed(this->palette());
    disabled.setAlphaF(0.4);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    clearHistoryButton_->setPalette(palette);
    QPalette line = separator_->palette();
    line.setColor(QPalette::Window, UiColors::separator(this->palette()));
    separator_->setPalette(line);
    QPalette warning = storageNoticeLabel_->palette();
    warning.setColor(QPalette::WindowText, UiColors::systemRed(this->palette()));
    storageNoticeLabel_->setPalette(warning);
}

void StorageSettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The null check skips palette changes that arrive before buildLayout() has created the
    // labels.
    if (event->type() == QEvent::PaletteChange && privacyIconLabel_) applyColors();
}

// Gives the full path last set, not the elided text drawn on screen.
QString StorageSettingsView::shownDataDirectoryPath() const {
    return static_cast<ElidedPathLabel*>(dataDirectoryPathLabel_)->path();
}

void StorageSettingsView::updateFromViewModel() {
    const StorageSettingsViewModel& model = *viewModel_;
    static_cast<ElidedPathLabel*>(dataDirectoryPathLabel_)->setPath(qs(model.displayPath()));
    const std::string notice = model.storageNoticeText();
    storageNoticeLabel_->setText(qs(notice));
    // An empty notice hides the label, so it takes no room in the card.
    storageNoticeLabel_->setVisible(!notice.empty());
    enableButtons(model.canChangeDirectory(), model.canResetDirectory(), model.canClearHistory());
    itemCountValueLabel_->setText(qs(model.itemCountText()));
    diskUsageValueLabel_->setText(qs(model.diskUsageText()));
    contentBreakdownValueLabel_->setText(qs(model.contentBreakdownText()));
    lastSavedValueLabel_->setText(qs(model.lastSavedText()));
    clearHistoryDescriptionLabel_->setText(qs(model.clearHistoryDescriptionText()));
}

// Disabling the focused button would push the focus elsewhere, so the page itself takes it (its
// ClickFocus allows that) and remembers the button. For example, a clicked Clear that the model
// then disables leaves the focus on the page, and the update that enables Clear again gives the
// focus back to it.
void StorageSettingsView::enableButtons(bool select, bool reset, bool clear) {
    const std::pair<QPushButton*, bool> buttons[] = {
        {selectDirectoryButton_, select}, {resetDirectoryButton_, reset}, {clearHistoryButton_, clear}};
    QWidget* focused = window()->focusWidget();
    for (const auto& [button, enabled] : buttons) {
        if (button == focused && !enabled) {
            focusReturn_ = button;
            setFocus(Qt::OtherFocusReason);
        }
        button->setEnabled(enabled);
    }
    // The focus is returned only if nothing else has taken it in between; the memory is dropped
    // once it is returned.
    if (focusReturn_ && focusReturn_->isEnabled() && window()->focusWidget() == this) {
        focusReturn_->setFocus(Qt::OtherFocusReason);
        focusReturn_ = nullptr;
    }
}

// Run when the page is shown; the model reports any changes through the observer.
void StorageSettingsView::refresh() {
    viewModel_->refresh();
}

// Forwards the hide to the view model, which decides what to stop or drop.
void StorageSettingsView::settingsModuleDidHide() {
    viewModel_->settingsModuleDidHide();
}

}  // namespace quorvane
