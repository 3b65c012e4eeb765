#pragma once

// The folder picker as Qt's own QFileDialog (so it behaves alike on every desktop and can show the request's
// message), modal to the window that asked (the parent, else the active window) and kept above it, opened
// without a nested event loop. One dialog serves every request and is hidden between them: destroying it
// saves Qt's dialog state with a disk sync and ends its folder watching, which held the main loop 50-170 ms
// at each close. It watches no folder: what it shows is listed when a request opens it. Call on the main
// queue only.

#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "platform/FolderPicker.h"

namespace quorvane {

class QtFolderPicker final : public FolderPicker {
public:
    // `parent`, when given, is the window every picker belongs to; it may go away first.
    explicit QtFolderPicker(QWidget* parent = nullptr) : parent_(parent) {}
    // Deletes the dialog, unless the window it was open for took it along.
    ~QtFolderPicker() override;
    QtFolderPicker(const QtFolderPicker&) = delete;
    QtFolderPicker& operator=(const QtFolderPicker&) = delete;

    // A picker closed any other way than by choosing (its parent destroyed) answers nothing.
    void chooseFolder(const FolderPickerRequest& request, Completion completion) override;

private:
    // The dialog, made on the first request or again once a window it belonged to took it along.
    QFileDialog& dialogFor(QWidget* asking);

    QPointer<QWidget> parent_;
    QPointer<QFileDialog> dialog_;
    QPointer<QLabel> message_;
};

}  // namespace quorvane
