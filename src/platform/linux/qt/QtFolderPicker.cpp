#include "platform/linux/qt/QtFolderPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTreeView>
#include <system_error>

#include "platform/linux/qt/FileDialogAnswer.h"
#include "platform/linux/qt/QtAlertPresenter.h"

namespace quorvane {

namespace {

// The start folder, or its nearest ancestor that still exists; empty when none does.
QString existingFolder(std::filesystem::path folder) {
    std::error_code error;
    while (!folder.empty()) {
        if (std::filesystem::is_directory(folder, error)) return QString::fromStdString(folder.string());
        if (folder == folder.parent_path()) break;
        folder = folder.parent_path();
    }
    return {};
}

// Wide enough that the name, size, type and date columns show their titles and the folder names whole.
void makeColumnsReadable(QFileDialog* dialog) {
    QSize size(780, 500);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog->resize(size);
    auto* details = dialog->findChild<QTreeView*>("treeView");
    if (!details) return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(header->fontMetrics().horizontalAdvance(QStringLiteral("Date Modified")) /
                                  2);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

}  // namespace

QtFolderPicker::~QtFolderPicker() {
    delete dialog_.data();
}

QFileDialog& QtFolderPicker::dialogFor(QWidget* asking) {
    if (dialog_) {
        // Kept above the window that asks now, which it blocks; setParent keeps it a dialog window.
        if (dialog_->parentWidget() != asking) dialog_->setParent(asking, dialog_->windowFlags());
        return *dialog_;
    }
    dialog_ = new QFileDialog(asking);
    // A hidden picker that watched its folders would read them again on the main loop whenever they
    // change, as the move's own folder does while it is filled; each request lists its folder afresh.
    if (auto* folders = dialog_->findChild<QFileSystemModel*>())
        folders->setOption(QFileSystemModel::DontWatchForChanges);
    dialog_->setOption(QFileDialog::DontUseNativeDialog);
    dialog_->setFileMode(QFileDialog::Directory);
    dialog_->setOption(QFileDialog::ShowDirsOnly);
    dialog_->setFilter(dialog_->filter() | QDir::Hidden);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog_->layout())) {
        message_ = new QLabel(dialog_);
        message_->setObjectName("folderPickerMessage");
        message_->setWordWrap(true);
        grid->addWidget(message_, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return *dialog_;
}

void QtFolderPicker::chooseFolder(const FolderPickerRequest& request, Completion completion) {
    // Kept above the window that asked, which it blocks, as the application picker is.
    QFileDialog& dialog = dialogFor(QtAlertPresenter::askingWindow(parent_.data()));
    dialog.setWindowTitle(QString::fromStdString(request.title));
    if (message_) {
        message_->setText(QString::fromStdString(request.message));
        message_->setVisible(!request.message.empty());
    }
    QString start = existingFolder(request.startFolder);
    if (start.isEmpty()) start = dialog.directory().absolutePath();
    // Qt lists a folder again only when it becomes the shown one anew: by way of the root, what changed
    // since the last request shows.
    dialog.setDirectory(QDir::rootPath());
    dialog.setDirectory(start);
    // What was typed or chosen last time is not offered again.
    if (auto* path = dialog.findChild<QLineEdit*>("fileNameEdit")) path->clear();
    makeColumnsReadable(&dialog);

    // Once answered it leaves the window it was open for, which may close before the next request and
    // would take the dialog along. An answer that comes from the dialog's own end (inside ~QWidget, when it
    // is no QFileDialog any more) leaves it alone.
    QPointer<QWidget> shown(&dialog);
    openKeptFileDialog(&dialog, [shown, completion = std::move(completion)](auto chosen) {
        QFileDialog* open = qobject_cast<QFileDialog*>(shown.data());
        if (open && open->parentWidget()) open->setParent(nullptr, open->windowFlags());
        if (completion) completion(std::move(chosen));
    });
}

}  // namespace quorvane
