/*
 * Turns a press followed by a long enough move in a result list into a drag of that entry. pressed
 * records the press point and prefetches the entry's content, keeping it in prepared_ if the same
 * entry is still on that row when the content arrives. requestDrag uses prepared_ when its id
 * matches; otherwise it fetches again and starts the drag only if the button still holds the row.
 * start builds the mime data and runs the drag through the list's execute function, then releases
 * the press and schedules cleanup of drag files. Separate counters for prefetches and drag fetches
 * keep each kind from dropping the other's answers.
 */
#include "panel/widgets/ClipboardResultListDragSource.h"

#include <QApplication>
#include <QDrag>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <system_error>

#include "base/Logger.h"
#include "panel/model/ClipboardDragFiles.h"
#include "panel/widgets/ClipboardDragMimeData.h"

namespace quorvane {
namespace {

// The list's log lines keep one category, whichever part of it writes them.
constexpr const char* kLogCategory = "ClipboardResultListView";

}  // namespace

ClipboardResultListDragSource::ClipboardResultListDragSource(List list) : list_(std::move(list)) {}

void ClipboardResultListDragSource::pressed(int row, const QPoint& at) {
    pressPosition_ = at;
    // A new press may ask for a drag again.
    dragRequested_ = false;
    // The press point is kept even for rows that cannot be dragged, so wantsDrag always measures
    // from the latest press.
    if (!isDraggableRow(row)) return;
    const std::string id = list_.state->items()[row].id;
    // Content already prepared for this entry is reused, with no new fetch.
    if (prepared_ && prepared_->id == id) return;
    // A newer press makes an older prefetch stale: pressing row 3 and then row 5 gives numbers 1
    // and 2, and the late answer for row 3 is discarded.
    const std::uint64_t request = ++prefetchRequest_;
    QPointer<ClipboardResultListDragSource> self(this);
    list_.callbacks->onRequestContent(
        id, [self, request, row, id](std::optional<ClipboardHistoryContentSnapshot> content) {
            if (!self || request != self->prefetchRequest_ || !content) return;
            // Rows can shift when the list is refreshed; content is kept only if the same id still
            // sits on that row.
            if (!self->isStillOnRow(row, id)) return;
            self->prepared_ = PreparedContent{id, std::move(*content)};
        });
}

bool ClipboardResultListDragSource::wantsDrag(const QPoint& at) const {
    // Uses the Manhattan distance: a press at (10,10) and a move to (13,12) give 5, which starts a
    // drag only if the platform's start distance is 5 or less.
    return !dragRequested_ && (at - pressPosition_).manhattanLength() >= QApplication::startDragDistance();
}

void ClipboardResultListDragSource::requestDrag(int row) {
    if (!isDraggableRow(row)) return;
    // Set before any fetch, so further moves of the same press ask for nothing more while the
    // content is on its way.
    dragRequested_ = true;
    const auto entry = list_.state->items()[row];
    if (prepared_ && prepared_->id == entry.id) {
        // Copied out of prepared_, which a later press or keepOnlyListed may replace while the
        // drag runs.
        const auto content = prepared_->content;
        // When the prepared content yields nothing to drag, this falls through to a fresh fetch.
        if (start(entry, content, row)) return;
    }
    // Uses its own counter, so a drag fetch and a prefetch never make each other's answers stale.
    const std::uint64_t request = ++dragRequest_;
    QPointer<ClipboardResultListDragSource> self(this);
    list_.callbacks->onRequestContent(
        entry.id, [self, request, row, entry](std::optional<ClipboardHistoryContentSnapshot> content) {
            if (!self || request != self->dragRequest_ || !content) return;
            if (!self->isStillOnRow(row, entry.id)) return;
            // Content that arrives after the button went up must not start a drag nobody holds.
            if (!self->list_.holdsRow(row)) return;
            self->start(entry, *content, row);
        });
}

void ClipboardResultListDragSource::keepOnlyListed() {
    if (!prepared_) return;
    const auto& listed = list_.state->items();
    // Compares by id only, so an entry that moved to another row keeps its prepared content.
    const bool stillListed =
        std::any_of(listed.begin(), listed.end(), [&](const auto& item) { return item.id == prepared_->id; });
    if (!stillListed) prepared_.reset();
}

std::optional<std::string> ClipboardResultListDragSource::preparedContentId() const {
    if (!prepared_) return std::nullopt;
    return prepared_->id;
}

bool ClipboardResultListDragSource::isDraggableRow(int row) const {
    // Requires history mode, a row the state calls an entry, and a content callback to ask.
    return list_.state->contentMode() == ClipboardResultListContentMode::history &&
           list_.state->isEntryRow(row) && list_.callbacks->onRequestContent;
}

bool ClipboardResultListDragSource::isStillOnRow(int row, const std::string& id) const {
    return list_.state->isEntryRow(row) && list_.state->items()[row].id == id;
}

bool ClipboardResultListDragSource::start(const ClipboardHistoryIndexSnapshot& entry,
                                          const ClipboardHistoryContentSnapshot& content, int row) {
    // Stays empty for entries other than images; only images need a folder to be written into.
    std::filesystem::path folder;
    if (entry.contentType == ClipboardContentType::image) {
        try {
            folder = list_.folder();
        } catch (const std::system_error& error) {
            Logger::error(std::string("Failed to prepare drag image file: ") + error.what(), kLogCategory);
            // Without a folder there is no drag; the caller sees false.
            return false;
        }
    }
    auto mime = makeDragMimeData(entry, content, folder);
    if (!mime) return false;

    // The list, and this object with it, may be destroyed while the drag runs.
    QPointer<ClipboardResultListDragSource> self(this);
    auto* drag = new QDrag(list_.viewport);
    // The drag takes ownership of the mime data.
    drag->setMimeData(mime.release());
    const QRect rect = list_.rowRect(row);
    drag->setPixmap(list_.viewport->grab(rect));
    // Keeps the grabbed row picture under the pointer where the press happened: a press at
    // (40,130) on a row whose top-left is (0,120) gives a hot spot of (40,10).
    drag->setHotSpot(pressPosition_ - rect.topLeft());
    if (list_.callbacks->onDragStarted) list_.callbacks->onDragStarted(entry);
    // Does not return until the drag ends, and events keep being handled meanwhile.
    const Qt::DropAction action = list_.execute(*drag);
    // A list destroyed during the drag took the drag with it.
    if (!self) return true;
    // Qt deletes the drag itself, on X11 only once the receiving program has fetched the data: deleting it
    // here would leave other programs an empty drop.
    list_.releaseTaken();
    // Cleanup of the written drag files is scheduled rather than done at once.
    scheduleDragFileCleanup();
    if (list_.callbacks->onDragEnded) list_.callbacks->onDragEnded(entry, action);
    return true;
}

}  // namespace quorvane
