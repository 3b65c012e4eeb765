/*
 * All three entry points go through openDialog; they differ only in how the choice is read and
 * whether the dialog is deleted when it closes. openDialog ties the dialog's finished and
 * destroyed signals to one shared answer, which runs the completion at most once and then drops
 * both connections. The finished path runs the completion with the dialog's parent as the
 * AnsweringWindow, so alerts it opens belong to that window.
 */
#include "platform/linux/qt/FileDialogAnswer.h"

#include <memory>

#include "platform/linux/qt/QtAlertPresenter.h"

namespace quorvane {

namespace {

using Completion = std::function<void(std::optional<std::filesystem::path>)>;

// A kept dialog answers many requests: each one's connections go once it is answered.
void openDialog(QDialog* dialog, std::function<std::optional<std::filesystem::path>()> chosen,
                Completion completion, bool kept) {
    // A kept dialog is only hidden on close, so it can be opened again for the next request.
    dialog->setAttribute(Qt::WA_DeleteOnClose, !kept);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Pending holds the completion together with both connections, so whichever signal answers can
    // cut the other.
    struct Pending {
        Completion completion;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
    };
    auto pending = std::make_shared<Pending>(Pending{std::move(completion), {}, {}});
    const auto answer = [pending](std::optional<std::filesystem::path> path) {
        if (!pending->completion) return;
        // The completion is moved out and both connections cut before it runs, so if it reopens
        // the same kept dialog, the new request's connections are not answered by this one.
        const Completion once = std::move(pending->completion);
        pending->completion = nullptr;
        QObject::disconnect(pending->finished);
        QObject::disconnect(pending->destroyed);
        once(std::move(path));
    };
    pending->finished = QObject::connect(
        dialog, &QDialog::finished, dialog, [dialog, answer, chosen = std::move(chosen)](int result) {
            const QtAlertPresenter::AnsweringWindow answering(dialog->parentWidget());
            // Any result other than Accepted, such as a rejection, answers nothing.
            answer(result == QDialog::Accepted ? chosen() : std::nullopt);
        });
    // Reached only when the dialog dies before finishing, for example with its parent; after
    // finishing this connection is already cut.
    pending->destroyed = QObject::connect(dialog, &QObject::destroyed, [answer] { answer(std::nullopt); });
    // open returns at once; the answer comes later through finished or destroyed.
    dialog->open();
}

std::function<std::optional<std::filesystem::path>()> firstSelected(QFileDialog* dialog) {
    return [dialog]() -> std::optional<std::filesystem::path> {
        const QStringList files = dialog->selectedFiles();
        // An accepted dialog with no selection answers nothing; only the first of several paths is
        // passed on.
        if (files.isEmpty()) return std::nullopt;
        return files.front().toStdString();
    };
}

}  // namespace

void openChoosingDialog(QDialog* dialog, std::function<std::optional<std::filesystem::path>()> chosen,
                        std::function<void(std::optional<std::filesystem::path> chosen)> completion) {
    // Deleted on close, with the caller's own reader of the choice.
    openDialog(dialog, std::move(chosen), std::move(completion), false);
}

void openFileDialog(QFileDialog* dialog,
                    std::function<void(std::optional<std::filesystem::path> chosen)> completion) {
    // Deleted on close, answering with the first selected file.
    openDialog(dialog, firstSelected(dialog), std::move(completion), false);
}

void openKeptFileDialog(QFileDialog* dialog,
                        std::function<void(std::optional<std::filesystem::path> chosen)> completion) {
    // Kept after closing, answering with the first selected file.
    openDialog(dialog, firstSelected(dialog), std::move(completion), true);
}

}  // namespace quorvane
