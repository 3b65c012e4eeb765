#pragma once

// Drags an entry out of a result list: fetches the pressed entry's content at the press so the drag can
// start at once, asks again when it was not ready, and hands the entry to the drag as files, text or a
// picture (ClipboardDragMimeData). Answers for an older request, for an entry no longer on its row, or that
// arrive after the button went up start nothing. Main thread only.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "model/ClipboardHistoryContentSnapshot.h"
#include "panel/widgets/ClipboardResultListViewCallbacks.h"

class QDrag;
class QWidget;

namespace quorvane {

class ClipboardResultListDragSource : public QObject {
    Q_OBJECT
public:
    // What the list lends its drags; every member is set.
    struct List {
        QWidget* viewport;
        const ClipboardResultListState* state;
        const ClipboardResultListViewCallbacks* callbacks;
        // The row's rectangle in viewport coordinates.
        std::function<QRect(int row)> rowRect;
        // Whether the left button still holds `row` down.
        std::function<bool(int row)> holdsRow;
        // Runs the drag; the drag took the button's release.
        std::function<Qt::DropAction(QDrag&)> execute;
        std::function<void()> releaseTaken;
        // Where dragged images are written; may throw std::system_error.
        std::function<std::filesystem::path()> folder;
    };

    explicit ClipboardResultListDragSource(List list);

    // The left button went down on `row` (-1: no row) at `at`; fetches the entry's content ahead.
    void pressed(int row, const QPoint& at);
    // True once a move with the button held went far enough from the press to start a drag of this press.
    bool wantsDrag(const QPoint& at) const;
    // Starts the drag of `row`, at once when its content is ready, else when it arrives.
    void requestDrag(int row);
    // Forgets prepared content of an entry the list no longer shows.
    void keepOnlyListed();
    // The id of the entry whose content is ready for a drag, if any.
    std::optional<std::string> preparedContentId() const;

private:
    struct PreparedContent {
        std::string id;
        ClipboardHistoryContentSnapshot content;
    };

    bool isDraggableRow(int row) const;
    bool isStillOnRow(int row, const std::string& id) const;
    // False when the entry offers nothing to drag.
    bool start(const ClipboardHistoryIndexSnapshot& entry, const ClipboardHistoryContentSnapshot& content,
               int row);

    List list_;
    QPoint pressPosition_;
    // The press already asked for a drag; the next press starts over.
    bool dragRequested_ = false;
    std::optional<PreparedContent> prepared_;
    // Content requests carry these; an answer to an older one is dropped.
    std::uint64_t prefetchRequest_ = 0;
    std::uint64_t dragRequest_ = 0;
};

}  // namespace quorvane
