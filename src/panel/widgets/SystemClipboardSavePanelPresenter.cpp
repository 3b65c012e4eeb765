/*
 * Shows a save-file dialog for a clipboard item and answers the caller's completion once, with the
 * chosen path or with nothing. present builds a QFileDialog over the asking window, taking its
 * filter from nameFilter and its starting folder from startFolder. The completion sits in a shared
 * slot that the dialog's finished and destroyed handlers both hold; whichever runs first empties
 * it and answers.
 */
#include "panel/widgets/SystemClipboardSavePanelPresenter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <memory>

#include "platform/linux/qt/QtAlertPresenter.h"

namespace quorvane {

QString SystemClipboardSavePanelPresenter::startFolder() {
    // A folder that does not exist would make the dialog fall back to the process's working folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

// Builds one filter from the suggested name's extension and the content type's preferred suffix,
// with duplicates dropped: "notes.txt" with a type whose preferred suffix is "txt" gives "<type
// comment> (*.txt)".
QString SystemClipboardSavePanelPresenter::nameFilter(const ClipboardSavePanelRequest& request) {
    const QMimeType type =
        QMimeDatabase().mimeTypeForName(QString::fromStdString(request.allowedContentType));
    QStringList suffixes;
    const QString suggested = QFileInfo(QString::fromStdString(request.suggestedName)).suffix();
    if (!suggested.isEmpty()) suffixes << suggested;
    // The type's own list holds oddities ("*,v" for plain text): only its usual extension is offered.
    if (type.isValid() && !type.preferredSuffix().isEmpty() && !suffixes.contains(type.preferredSuffix()))
        suffixes << type.preferredSuffix();
    // Neither the name nor the type gives an extension, so every file is offered.
    if (suffixes.isEmpty()) return QStringLiteral("* (*)");
    QStringList patterns;
    for (const QString& suffix : suffixes) patterns << QStringLiteral("*.") + suffix;
    const QString name =
        type.isValid() && !type.comment().isEmpty() ? type.comment() : suffixes.front().toUpper();
    return name + QStringLiteral(" (") + patterns.join(' ') + QStringLiteral(")");
}

void SystemClipboardSavePanelPresenter::present(const ClipboardSavePanelRequest& request,
                                                Completion completion) {
    auto* dialog = new QFileDialog(QtAlertPresenter::askingWindow(parent_.data()));
    // The dialog deletes itself once closed, which emits destroyed; the handlers below rely on
    // that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowTitle(QString::fromStdString(request.title));
    dialog->setLabelText(QFileDialog::FileName, QString::fromStdString(request.nameFieldLabel));
    dialog->setNameFilter(nameFilter(request));
    dialog->setDirectory(startFolder());
    dialog->selectFile(QString::fromStdString(request.suggestedName));

    // Exactly one of the two ends answers.
    auto pending = std::make_shared<Completion>(std::move(completion));
    // With the dialog as context object, this handler is disconnected when the dialog goes, so the
    // raw dialog pointer it captures is only used while the dialog exists.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, pending](int result) {
        if (!*pending) return;
        // The slot is emptied before the answer runs, so the destroyed handler, or a call made
        // from inside the answer, finds it empty and does not answer again.
        const Completion answer = std::move(*pending);
        *pending = nullptr;
        const QStringList files = dialog->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty()) {
            answer(std::nullopt);
            return;
        }
        answer(std::filesystem::path(files.front().toStdString()));
    });
    // Covers a dialog destroyed without finishing, such as with its parent; the caller then gets
    // nothing.
    QObject::connect(dialog, &QObject::destroyed, [pending] {
        if (!*pending) return;
        const Completion answer = std::move(*pending);
        *pending = nullptr;
        answer(std::nullopt);
    });
    QtAlertPresenter::showModal(*dialog);
}

}  // namespace quorvane
