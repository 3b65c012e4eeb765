/*
 * Builds the application picker from the request: a filter field, a list with one row per
 * application that carries its desktop file path under the user role, and Cancel plus an accept
 * button titled with the prompt. Every way of accepting (the button, activating a row, Return in
 * the filter) goes through chosenFile, which counts only a selected row that is not hidden, so a
 * row the filter hid cannot be accepted. applyFilter hides rows by case-insensitive substring and
 * moves the current row to the first match when the selection is gone or hidden.
 */
#include "platform/linux/qt/ApplicationListDialog.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvane {
namespace {

// Both the list's icon size and the size of the blank placeholder icon.
constexpr int kIconSize = 24;
// The row's data role holding the desktop file path that chosenFile reads back.
constexpr int kFileRole = Qt::UserRole;

// An absolute name is loaded as a file only when it exists; any other non-empty name is looked up
// in the icon theme, falling back to the generic executable icon; an empty name or a missing file
// keeps the generic icon.
QIcon iconOf(const std::string& icon) {
    const QString name = QString::fromStdString(icon);
    const QIcon generic = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    QIcon found = generic;
    if (QFileInfo(name).isAbsolute()) {
        if (QFileInfo::exists(name)) found = QIcon(name);
    } else if (!name.isEmpty()) {
        found = QIcon::fromTheme(name, generic);
    }
    // The generic icon is itself null when the theme lacks it, which leads to the blank
    // placeholder.
    if (!found.isNull()) return found;
    // Room for an icon all the same, so every name starts at the same place.
    QPixmap blank(kIconSize, kIconSize);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

}  // namespace

ApplicationListDialog::ApplicationListDialog(const ApplicationFilePickerRequest& request, QWidget* parent)
    : QDialog(parent), filter_(new QLineEdit), list_(new QListWidget), accept_(nullptr) {
    setWindowTitle(QString::fromStdString(request.title));
    resize(420, 480);
    auto* layout = new QVBoxLayout(this);
    filter_->setClearButtonEnabled(true);
    filter_->setAccessibleName(QString::fromStdString(request.title));
    layout->addWidget(filter_);
    list_->setIconSize(QSize(kIconSize, kIconSize));
    // Uniform sizes hold here because every icon, blank or not, is kIconSize square.
    list_->setUniformItemSizes(true);
    list_->setAccessibleName(QString::fromStdString(request.title));
    for (const auto& application : request.applications) {
        auto* item =
            new QListWidgetItem(iconOf(application.icon), QString::fromStdString(application.name), list_);
        item->setData(kFileRole, QString::fromStdString(application.file.string()));
        item->setToolTip(QString::fromStdString(application.file.string()));
    }
    layout->addWidget(list_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    // The prompt button takes the accept role, so its click arrives through the accepted signal.
    accept_ = buttons->addButton(QString::fromStdString(request.prompt), QDialogButtonBox::AcceptRole);
    // Disabled until a row is chosen; the selection handler enables it.
    accept_->setEnabled(false);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Checked again so a hidden or missing selection never closes the dialog as accepted.
        if (chosenFile()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only a button that can act is the default: a disabled default hands Return to Cancel.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const bool chosen = chosenFile().has_value();
        accept_->setEnabled(chosen);
        accept_->setDefault(chosen);
    });
    // Activation is a double click or Return on a row.
    connect(list_, &QListWidget::itemActivated, this, [this] {
        if (chosenFile()) accept();
    });
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) { applyFilter(text); });
    // Return in the filter takes what typing chose, whichever button the dialog counts as its default.
    connect(filter_, &QLineEdit::returnPressed, this, [this] {
        if (chosenFile()) accept();
    });
    filter_->setFocus();
}

std::optional<std::filesystem::path> ApplicationListDialog::chosenFile() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // A selected row can be hidden by the filter; it then counts as no choice.
    if (selected.isEmpty() || selected.front()->isHidden()) return std::nullopt;
    return selected.front()->data(kFileRole).toString().toStdString();
}

void ApplicationListDialog::applyFilter(const QString& text) {
    // Trimming means a filter of only spaces shows every row.
    const QString wanted = text.trimmed();
    QListWidgetItem* firstShown = nullptr;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        // With "fire" typed, a row named "Firefox" stays shown and one named "Files" is hidden.
        item->setHidden(!wanted.isEmpty() && !item->text().contains(wanted, Qt::CaseInsensitive));
        // firstShown stays null when nothing matches, and then the current row is left as it was.
        if (!item->isHidden() && !firstShown) firstShown = item;
    }
    // Return after typing takes the first match.
    if (firstShown && (list_->selectedItems().isEmpty() || list_->selectedItems().front()->isHidden()))
        list_->setCurrentItem(firstShown);
}

}  // namespace quorvane
