#pragma once

// The detail pane's read-only text view. What it lays out is not always what the entry holds (long lines are
// cut, a big text is only its head), so every copy out of it (its own Ctrl+C, its menu's Copy, a drag of the
// selection) asks the pane for the text the selection stands for. Main thread only.

#include <QPlainTextEdit>
#include <functional>

namespace quorvane {

class ClipboardDetailTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

    // The text the current selection stands for; without it the laid-out text is copied.
    std::function<QString()> selectionText;

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

}  // namespace quorvane
