/*
 * Builds a settings page that lists application rows from the view model and lets a person add or
 * remove them. reloadIgnoredApps is the single path that fills the list: it takes a row count and
 * rows from the view model, rebuilds every item, and asks rowToSelect where the selection lands.
 * New applications arrive either by a drop on the frame around the list or through the file
 * picker, and both go through addIgnoredApps. Removal deletes the selected row's identifier and
 * then reloads. Showing the page reloads it, and a palette change re-tints the icons before
 * reloading.
 */
#include "settings/widgets/IgnoredAppsSettingsView.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "l10n/L10n.h"
#include "settings/widgets/SettingsCard.h"
#include "ui/UiColors.h"
#include "ui/UiSymbols.h"

// The resource lives in a static library: its registration must be pulled in by name.
static void initialiseIgnoredAppsSettingsIcons() {
    Q_INIT_RESOURCE(IgnoredAppsSettingsIcons);
}

namespace quorvane {
namespace {

// Fixed height of every row, set through each item's size hint; the list is told its items are
// uniform, so it can take all row sizes from this one value.
constexpr int kRowHeight = 34;
// Edge length in device-independent pixels shared by list icons, button icons and every tinted
// symbol.
constexpr int kIconSize = 16;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Renders the named SVG resource at 16 px for device pixel ratios 1 and 2 and tints each copy.
// Every copy goes in for both Normal and Disabled mode, so a disabled button, such as the remove
// button with nothing selected, keeps the tint instead of the style's greyed version; one call
// adds four pixmaps.
QIcon tintedSymbol(const char* name, const QColor& color) {
    // The registration runs before the lookup, so the resource path resolves even when this is the
    // first icon the page asks for.
    initialiseIgnoredAppsSettingsIcons();
    const QIcon source(QStringLiteral(":/quorvane/settings/%1.svg").arg(QLatin1String(name)));
    QIcon icon;
    for (const qreal dpr : {1.0, 2.0}) {
        const QPixmap out = UiSymbols::tintedPixmap(source.pixmap(QSize(kIconSize, kIconSize), dpr), color);
        icon.addPixmap(out);
        icon.addPixmap(out, QIcon::Disabled);
    }
    return icon;
}

}  // namespace

// The layout is built first; applyColors and reloadIgnoredApps run last because both use list_ and
// the buttons.
IgnoredAppsSettingsView::IgnoredAppsSettingsView(Services services, QWidget* parent)
    : QWidget(parent),
      services_(services),
      viewModel_(services.userDefaults, services.ignoredApps, services.catalog, services.fileReader) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* card = new SettingsCard(this);
    outer->addWidget(card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(0);

    auto* title = new QLabel(qs(L10n::text(L10nKey::appFilterPageTitle)), card);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(18);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(8);
    auto* description = new QLabel(qs(L10n::text(L10nKey::appFilterDescription)), card);
    description->setWordWrap(true);
    applySecondaryLabelStyle(description);
    layout->addWidget(description);
    layout->addSpacing(12);

    dropTarget_ = new IgnoredAppsDropTarget(card);
    auto* dropLayout = new QVBoxLayout(dropTarget_);
    dropLayout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(dropTarget_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAlternatingRowColors(true);
    list_->setUniformItemSizes(true);
    list_->setIconSize(QSize(kIconSize, kIconSize));
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Drops belong to the frame around the list, which highlights while a drag hovers.
    list_->setAcceptDrops(false);
    // Drops are turned off on the list and on its viewport, where item views take drag events, so
    // a drag over the rows goes to the frame instead.
    list_->viewport()->setAcceptDrops(false);
    list_->setDragDropMode(QAbstractItemView::NoDragDrop);
    dropLayout->addWidget(list_);
    layout->addWidget(dropTarget_, 1);
    layout->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    removeButton_ = new QPushButton(qs(L10n::text(L10nKey::appFilterRemoveApp)), card);
    addButton_ = new QPushButton(qs(L10n::text(L10nKey::appFilterAddApp)), card);
    for (QPushButton* button : {removeButton_, addButton_}) {
        QFont font = button->font();
        font.setWeight(QFont::DemiBold);
        button->setFont(font);
        button->setAutoDefault(false);
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setMinimumHeight(30);
        buttons->addWidget(button);
    }
    removeButton_->setAccessibleName(qs(L10n::text(L10nKey::appFilterRemoveApp)));
    addButton_->setAccessibleName(qs(L10n::text(L10nKey::appFilterAddApp)));
    // Starts disabled; updateRemoveButton at the end of the first reload sets the real state.
    removeButton_->setEnabled(false);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The callbacks die with the frame, which dies with this page.
    dropTarget_->validateDroppedAppURLs = [this](const IgnoredAppsDropTarget::Files& files) {
        // The frame asks this before it accepts a drag, and the view model alone decides whether
        // the file list is acceptable.
        return viewModel_.canAcceptDroppedAppURLs(files);
    };
    dropTarget_->onDroppedAppURLs = [this](const IgnoredAppsDropTarget::Files& files) {
        addIgnoredApps(files);
    };
    // Signals only a person's action raises, so filling the page never writes anything back.
    connect(addButton_, &QPushButton::clicked, this, [this] { addButtonClicked(); });
    connect(removeButton_, &QPushButton::clicked, this, [this] { removeButtonClicked(); });
    // This signal is blocked while the list is rebuilt, so reloadIgnoredApps refreshes the button
    // itself.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { updateRemoveButton(); });
    applyColors();
    reloadIgnoredApps();
}

// An absolute path is used only if the file exists, and any other non-empty name only if the icon
// theme has it. An empty name, a missing file or an unknown theme name all fall back to the tinted
// badge in the palette's secondary label colour.
QIcon IgnoredAppsSettingsView::iconFor(const IgnoredAppRow& row) const {
    const QString name = qs(row.icon);
    if (!name.isEmpty()) {
        if (QFileInfo(name).isAbsolute()) {
            if (QFileInfo::exists(name)) return QIcon(name);
        } else if (QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    return tintedSymbol("app-badge", UiColors::secondaryLabel(palette()));
}

// target, when given, is an identifier passed to rowToSelect together with the previously selected
// row; without it only the old row position is passed.
void IgnoredAppsSettingsView::reloadIgnoredApps(const std::optional<std::string>& target) {
    std::optional<std::size_t> selectedRow;
    // The row is remembered only when something is selected, because the list can have a current
    // row with no selection.
    if (!list_->selectedItems().isEmpty()) selectedRow = static_cast<std::size_t>(list_->currentRow());
    const std::size_t count = viewModel_.ignoredAppBundleIdentifiers().size();
    // Blocks the selection signals that clear() and setCurrentRow would raise while items are
    // replaced.
    QSignalBlocker blocker(list_);
    list_->clear();
    for (std::size_t index = 0; index < count; ++index) {
        const auto row = viewModel_.row(index);
        // An empty row ends the loop, so the list can come out shorter than the identifier count.
        if (!row) break;
        auto* item = new QListWidgetItem(iconFor(*row), qs(row->displayName), list_);
        // The identifier is kept in UserRole because removeButtonClicked reads it back from there;
        // the display name may differ from it.
        item->setData(Qt::UserRole, qs(row->identifier));
        item->setToolTip(qs(row->identifier));
        item->setSizeHint(QSize(0, kRowHeight));
    }
    const auto select = viewModel_.rowToSelect(selectedRow, target);
    if (select) {
        // ClearAndSelect makes the current row selected too, which is what enables the remove
        // button.
        list_->setCurrentRow(static_cast<int>(*select), QItemSelectionModel::ClearAndSelect);
        list_->scrollToItem(list_->currentItem());
    } else {
        list_->clearSelection();
        // The current row is cleared as well, so no stale row is remembered as selected on the
        // next reload.
        list_->setCurrentRow(-1);
    }
    updateRemoveButton();
}

void IgnoredAppsSettingsView::updateRemoveButton() {
    removeButton_->setEnabled(!list_->selectedItems().isEmpty());
}

// Shared by drops and the picker. The list is reloaded only when the result yields a row to
// select, and any alert is shown independently of that, with a completion that ignores its answer.
void IgnoredAppsSettingsView::addIgnoredApps(const IgnoredAppsDropTarget::Files& files) {
    const IgnoredAppAddResult result = viewModel_.addAppURLs(files);
    if (const auto target = IgnoredAppsSettingsViewModel::selectionTarget(result)) reloadIgnoredApps(target);
    if (const auto alert = IgnoredAppsSettingsViewModel::addResultAlert(result))
        services_.alerts.present(*alert, [](std::optional<std::size_t>) {});
}

void IgnoredAppsSettingsView::addButtonClicked() {
    // The request carries a title, the confirm button's text and the view model's list of
    // applications.
    const ApplicationFilePickerRequest request{L10n::text(L10nKey::appFilterSelectAppToIgnore),
                                               L10n::text(L10nKey::appFilterAddButton),
                                               viewModel_.pickerApplications()};
    services_.filePicker.chooseApplicationFile(
        request, [page = QPointer<IgnoredAppsSettingsView>(this)](std::optional<std::filesystem::path> file) {
            // The QPointer drops the answer if the page was destroyed while the picker was open; a
            // cancelled pick gives no file and does nothing.
            if (page && file) page->addIgnoredApps({*file});
        });
}

void IgnoredAppsSettingsView::removeButtonClicked() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // The list allows single selection only, so the first selected item is the only one.
    if (selected.isEmpty()) return;
    const std::string identifier = selected.front()->data(Qt::UserRole).toString().toStdString();
    // No confirmation: the application can be added again at once.
    if (viewModel_.removeIgnoredApp(identifier)) reloadIgnoredApps();
}

// Makes the list's base transparent and re-tints both button icons from the current palette, red
// for remove and the accent for add.
void IgnoredAppsSettingsView::applyColors() {
    // The frame around the list paints the background, so a hovering drop can tint it.
    QPalette listPalette = list_->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    list_->setPalette(listPalette);
    removeButton_->setIcon(tintedSymbol("minus-circle", UiColors::systemRed(palette())));
    addButton_->setIcon(tintedSymbol("plus-circle", UiColors::accent(palette())));
}

void IgnoredAppsSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The list may have changed elsewhere (the defaults seeding) since the page was last seen.
    reloadIgnoredApps();
}

// Reloading rebuilds each row's icon, so fallback badges take the new palette's secondary colour.
void IgnoredAppsSettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The addButton_ test skips the work while that pointer is still unset.
    if (event->type() == QEvent::PaletteChange && addButton_) {
        applyColors();
        reloadIgnoredApps();
    }
}

}  // namespace quorvane
