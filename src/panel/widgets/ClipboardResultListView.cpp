/*
 * A scroll area that draws a result list by hand and passes input to a ClipboardResultListState,
 * which holds the rows, the selection and the content mode. Each state change returns an update,
 * and apply turns it into a new scroll range, scroll position, repaint and accessibility events.
 * Row positions come from ClipboardResultListGeometry shifted by the vertical scroll value;
 * rowRect, rowAtViewportPoint and paintEvent share that mapping. The context menu and the drag
 * source borrow this widget, its state and its public callbacks. Mouse presses set pressedRow_,
 * which the drag source reads to learn whether the button still holds a row.
 */
#include "panel/widgets/ClipboardResultListView.h"

#include <QAccessible>
#include <QDateTime>
#include <QDrag>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "panel/model/ClipboardDragFiles.h"
#include "panel/model/ClipboardResultListGeometry.h"
#include "panel/model/ClipboardRowPresentation.h"
#include "panel/widgets/ClipboardResultListAccessible.h"
#include "panel/widgets/ClipboardResultListContextMenu.h"
#include "panel/widgets/ClipboardResultListDragSource.h"
#include "panel/widgets/ClipboardResultRowPainter.h"

namespace quorvane {
namespace {

using Geometry = ClipboardResultListGeometry;

ClipboardPointerLocation location(const QPointF& global) {
    return {global.x(), global.y()};
}

}  // namespace

// The menu holds a reference to the public callbacks member, so it sees whatever the owner assigns
// to it later.
ClipboardResultListView::ClipboardResultListView(ClipboardResultListMode mode,
                                                 ClipboardResultListRowStyle rowStyle,
                                                 ClipboardAppIconProvider* icons, QWidget* parent)
    : QAbstractScrollArea(parent),
      mode_(mode),
      rowStyle_(rowStyle),
      icons_(icons),
      menu_(std::make_unique<ClipboardResultListContextMenu>(*this, callbacks)) {
    // Every lambda reaches into this view; the view owns drag_, so none of them outlives it.
    drag_ = std::make_unique<ClipboardResultListDragSource>(ClipboardResultListDragSource::List{
        viewport(),
        &state_,
        &callbacks,
        [this](int row) { return rowRect(row); },
        [this](int row) { return pressedRow_ == row; },
        [this](QDrag& drag) { return executeDrag(drag); },
        [this] { pressedRow_ = -1; },
        [this] { return dragFolder ? dragFolder() : dragOutDirectory(); },
    });
    // Lets assistive tools get this list's own accessible interface, which exposes rows as
    // children.
    ClipboardResultListAccessible::installFactory();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panels show no scrollers; the wheel and the keys still scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // One wheel or arrow step moves half a row's pitch.
    verticalScrollBar()->setSingleStep(static_cast<int>(Geometry::rowPitch(rowStyle_)) / 2);

    // The state's intents go out through the public callbacks, read when they fire.
    state_.callbacks.onItemSelected = [this](const auto& item) {
        if (callbacks.onItemSelected) callbacks.onItemSelected(item);
    };
    state_.callbacks.onSelectionChanged = [this](int row, ClipboardResultListSelectionSource source) {
        if (callbacks.onSelectionChanged) callbacks.onSelectionChanged(row, source);
    };
    state_.callbacks.onItemClicked = [this](const auto& item) {
        if (callbacks.onItemClicked) callbacks.onItemClicked(item);
    };
    state_.callbacks.onItemDoubleClicked = [this](const auto& item) {
        if (callbacks.onItemDoubleClicked) callbacks.onItemDoubleClicked(item);
    };
    state_.callbacks.onItemDelete = [this](const auto& item) {
        if (callbacks.onItemDelete) callbacks.onItemDelete(item);
    };
    state_.callbacks.onFilterSuggestionSelected = [this](const auto& suggestion) {
        if (callbacks.onFilterSuggestionSelected) callbacks.onFilterSuggestionSelected(suggestion);
    };
    state_.callbacks.onLoadMore = [this] {
        if (callbacks.onLoadMore) callbacks.onLoadMore();
    };

    // On every scroll, checks whether the list is near its end and repaints the viewport.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        const double visible = viewport()->height();
        // The document height also depends on the viewport height.
        const double document = Geometry::documentHeight(mode_, rowStyle_, state_.rowCount(), visible);
        // An empty list is never near its end, so no load is asked for.
        const bool nearEnd = state_.rowCount() > 0 &&
                             Geometry::isNearEnd(rowStyle_, verticalScrollBar()->value(), visible, document);
        // Without the callback the state would refuse anyway; asking keeps the pending flag honest.
        if (callbacks.onLoadMore) state_.scrolled(nearEnd);
        viewport()->update();
    });
}

ClipboardResultListView::~ClipboardResultListView() = default;

void ClipboardResultListView::setRowStyle(ClipboardResultListRowStyle style) {
    // The same style leaves nothing to recompute.
    if (style == rowStyle_) return;
    rowStyle_ = style;
    updateScrollRange();
    updateGeometry();
    viewport()->update();
}

void ClipboardResultListView::setItems(std::vector<ClipboardHistoryIndexSnapshot> items, bool hasMore,
                                       bool resetSelection) {
    apply(state_.setItems(std::move(items), hasMore, resetSelection));
    // After the rows are replaced, drops prepared drag content of an entry no longer listed.
    drag_->keepOnlyListed();
}

void ClipboardResultListView::setFilterSuggestions(std::vector<ClipboardFilterSuggestion> suggestions) {
    apply(state_.setFilterSuggestions(std::move(suggestions)));
}

void ClipboardResultListView::exitFilterSuggestionMode() {
    apply(state_.exitFilterSuggestionMode());
}

void ClipboardResultListView::selectItem(int index, ClipboardResultListSelectionSource source) {
    apply(state_.selectItem(index, source));
}

void ClipboardResultListView::moveFilterSuggestionSelection(bool up) {
    apply(state_.moveFilterSuggestionSelection(up));
}

std::optional<ClipboardFilterSuggestion> ClipboardResultListView::confirmSelectedFilterSuggestion() {
    return state_.confirmSelectedFilterSuggestion();
}

void ClipboardResultListView::deleteSelectedItem() {
    state_.deleteSelectedItem();
}

void ClipboardResultListView::triggerAutoLoadMoreIfNeeded() {
    state_.triggerAutoLoadMoreIfNeeded();
}

// Returns true when Return was used here, either to confirm a suggestion or to ask for more from
// the show-more row; false when the selection is anything else.
bool ClipboardResultListView::confirmSuggestionOrShowMore() {
    if (state_.contentMode() == ClipboardResultListContentMode::filterSuggestions) {
        state_.confirmSelectedFilterSuggestion();
        return true;
    }
    if (!state_.isShowMoreRow(state_.selectedIndex())) return false;
    state_.triggerAutoLoadMoreIfNeeded();
    return true;
}

void ClipboardResultListView::showContextMenuForSelectedItem() {
    const auto item = state_.selectedItem();
    if (!item) return;
    // Opened from the keyboard at the centre of the selected row, even when that row is scrolled
    // out of view.
    menu_->open(*item, rowRect(state_.selectedIndex()).center(), true);
}

void ClipboardResultListView::showContextMenuForSelectedItem(const QPoint& fallbackViewportPoint) {
    const auto item = state_.selectedItem();
    if (!item) return;
    const QRect row = rowRect(state_.selectedIndex());
    // Uses the row's centre only when some of the row is inside the viewport; otherwise uses the
    // caller's point.
    menu_->open(*item, viewport()->rect().intersects(row) ? row.center() : fallbackViewportPoint, true);
}

std::optional<QRect> ClipboardResultListView::screenRectForRow(int row) const {
    // A negative row, or one past the last row, has no rectangle.
    if (row < 0 || row >= state_.rowCount()) return std::nullopt;
    const QRect rect = rowRect(row);
    return QRect(viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

QRect ClipboardResultListView::rowRect(int row) const {
    // Geometry works in document coordinates; subtracting the scroll value maps to the viewport,
    // so a row top of 200 with a scroll of 150 lands at 50.
    const int top = static_cast<int>(Geometry::rowTop(rowStyle_, row)) - verticalScrollBar()->value();
    return QRect(0, top, viewport()->width(), static_cast<int>(Geometry::rowHeight(rowStyle_)));
}

QSize ClipboardResultListView::sizeHint() const {
    // The width is a fixed suggestion; the height is what geometry needs for all rows.
    return QSize(250, static_cast<int>(Geometry::intrinsicHeight(mode_, rowStyle_, state_.rowCount())));
}

QSize ClipboardResultListView::minimumSizeHint() const {
    // At least one row's pitch tall.
    return QSize(120, static_cast<int>(Geometry::rowPitch(rowStyle_)));
}

void ClipboardResultListView::apply(const ClipboardResultListUpdate& update) {
    // The scroll range is updated first, so the setValue calls below are clamped to the new row
    // count.
    if (update.rowsChanged) {
        // The row under the pointer may now hold another entry, so the next move reports hover
        // afresh.
        hoveredRow_ = -1;
        updateScrollRange();
        updateGeometry();
    }
    if (update.scrollToTop) verticalScrollBar()->setValue(0);
    // Rows are laid out from the top, so appended rows leave the visible ones where they are.
    if (update.revealSelection) {
        const double visible = viewport()->height();
        const int rows = state_.rowCount();
        const double document = Geometry::documentHeight(mode_, rowStyle_, rows, visible);
        // Gets both the highlighted and the previous selection, so the offset can depend on which
        // way the selection moved.
        const double offset = Geometry::scrollOffsetRevealing(
            rowStyle_, rows, state_.highlightedRow(), state_.previousSelectedIndex(),
            verticalScrollBar()->value(), visible, document);
        // Rounds to the nearest pixel; the scroll bar takes whole numbers.
        verticalScrollBar()->setValue(static_cast<int>(std::lround(offset)));
    }
    if (update.rowsChanged || update.selectionChanged) viewport()->update();
    announce(update);
}

void ClipboardResultListView::announce(const ClipboardResultListUpdate& update) {
    // Reports nothing when no assistive tool listens or when neither the rows nor the selection
    // changed.
    if (!QAccessible::isActive() || !(update.rowsChanged || update.selectionChanged)) return;
    if (update.rowsChanged) {
        // The accessible interface caches row children, which now refer to old rows.
        if (auto* accessible =
                dynamic_cast<ClipboardResultListAccessible*>(QAccessible::queryAccessibleInterface(this)))
            accessible->forgetRows();
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
    const int row = state_.highlightedRow();
    // With no valid highlighted row, such as -1, there is no selection to report.
    if (row < 0 || row >= state_.rowCount()) return;
    QAccessibleEvent selected(this, QAccessible::Selection);
    selected.setChild(row);
    QAccessible::updateAccessibility(&selected);
    // The keys stay in the search field; the reader follows the row it moves through.
    if (window()->isActiveWindow()) {
        QAccessibleEvent focused(this, QAccessible::Focus);
        focused.setChild(row);
        QAccessible::updateAccessibility(&focused);
    }
}

void ClipboardResultListView::updateScrollRange() {
    const double visible = viewport()->height();
    const double document = Geometry::documentHeight(mode_, rowStyle_, state_.rowCount(), visible);
    verticalScrollBar()->setPageStep(static_cast<int>(visible));
    // A document of 500 in a viewport of 300 gives a range of 0 to 200; a document shorter than
    // the viewport gives 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(document - visible))));
}

int ClipboardResultListView::rowAtViewportPoint(const QPoint& point) const {
    return Geometry::rowAt(rowStyle_, state_.rowCount(), point.y() + verticalScrollBar()->value());
}

void ClipboardResultListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int rows = state_.rowCount();
    // An empty list paints nothing, and the viewport does not fill its own background.
    if (rows == 0) return;
    const double pitch = Geometry::rowPitch(rowStyle_);
    const int offset = verticalScrollBar()->value();
    const QRect dirty = event->rect();
    const ClipboardResultRowPainter rowPainter(palette(), font(), devicePixelRatioF(), rowStyle_, icons_);
    // The first row reaching into the dirty area: with a dirty top of 0, a scroll of 300, a top
    // padding of 8 and a pitch of 44, (0+300-8)/44 is 6.6, so row 6; clamped at 0.
    const int first = std::max(0, static_cast<int>((dirty.top() + offset - Geometry::topPadding) / pitch));
    for (int row = first; row < rows; ++row) {
        const QRect rect = rowRect(row);
        // Rows run downward, so the first row starting below the dirty area ends the loop.
        if (rect.top() > dirty.bottom()) break;
        rowPainter.paint(painter, rowPresentation(row), rect, row == state_.highlightedRow());
    }
}

ClipboardRowPresentation ClipboardResultListView::rowPresentation(int row) const {
    const AppLanguage language = AppLanguage::current();
    // In suggestion mode every row is a suggestion; otherwise a row is either the show-more row or
    // an entry.
    if (state_.contentMode() == ClipboardResultListContentMode::filterSuggestions)
        return ClipboardRowPresentation::suggestion(state_.filterSuggestions()[row], language);
    if (state_.isShowMoreRow(row)) return ClipboardRowPresentation::showMore(language);
    // Milliseconds since the epoch, turned into seconds for entry dates.
    const Date now(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    return ClipboardRowPresentation::entry(state_.items()[row], now, language);
}

QString ClipboardResultListView::spokenRowName(int row) const {
    const bool isEntry = state_.contentMode() != ClipboardResultListContentMode::filterSuggestions &&
                         !state_.isShowMoreRow(row);
    // Suggestions and the show-more row are spoken by their shown title.
    if (!isEntry) return QString::fromStdString(rowPresentation(row).title);
    const ClipboardHistoryIndexSnapshot& item = state_.items()[row];
    const Date now(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    // Without an icon provider, the application name is empty.
    const std::string application = icons_ ? icons_->applicationName(item.bundleIdentifier) : std::string();
    return QString::fromStdString(
        ClipboardRowPresentation::spokenName(item, now, AppLanguage::current(), application));
}

void ClipboardResultListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport height changes the page step and the scroll range.
    updateScrollRange();
}

void ClipboardResultListView::mousePressEvent(QMouseEvent* event) {
    const int row = rowAtViewportPoint(event->position().toPoint());
    // Every press clears the double-click flag; only mouseDoubleClickEvent sets it.
    pressIsDoubleClick_ = false;
    if (event->button() == Qt::LeftButton) {
        pressedRow_ = row;
        // The show-more row is not selected on press; it acts only when the button is released.
        if (row >= 0 && !state_.isShowMoreRow(row)) apply(state_.primaryMouseDown(row));
        // Told of every left press, even one on no row, so the drag's start point always belongs
        // to the latest press.
        drag_->pressed(row, event->position().toPoint());
    } else if (event->button() == Qt::RightButton) {
        ClipboardResultListUpdate update;
        // The state decides whether this row gets a menu, and fills in the update when it does.
        if (state_.secondaryMouseDown(row, update)) {
            apply(update);
            // Opened by the mouse, at the press point and with no entry active.
            menu_->open(state_.items()[row], event->position().toPoint(), false);
        }
    }
    event->accept();
}

void ClipboardResultListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int row = rowAtViewportPoint(event->position().toPoint());
    // The second press of a double click: pressed like the first, reported on release.
    pressedRow_ = row;
    pressIsDoubleClick_ = true;
    if (row >= 0 && !state_.isShowMoreRow(row)) apply(state_.primaryMouseDown(row));
    event->accept();
}

void ClipboardResultListView::mouseReleaseEvent(QMouseEvent* event) {
    // Ignores a release with no pressed row, for example after a drag has released the press.
    if (event->button() != Qt::LeftButton || pressedRow_ < 0) return;
    const int pressed = pressedRow_;
    pressedRow_ = -1;
    // A release outside the pressed row is no click.
    if (!rowRect(pressed).contains(event->position().toPoint())) return;
    // A double click on the show-more row counts as an ordinary click.
    if (pressIsDoubleClick_ && !state_.isShowMoreRow(pressed)) {
        apply(state_.doubleClicked(pressed));
    } else {
        // clicked returns no update, so the viewport is repainted directly.
        state_.clicked(pressed);
        viewport()->update();
    }
    pressIsDoubleClick_ = false;
}

void ClipboardResultListView::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && pressedRow_ >= 0 &&
        drag_->wantsDrag(event->position().toPoint())) {
        // Once a drag is asked for, the move is not treated as hover.
        drag_->requestDrag(pressedRow_);
        return;
    }
    const int row = rowAtViewportPoint(event->position().toPoint());
    // Movement within the same row changes nothing.
    if (row == hoveredRow_) return;
    hoveredRow_ = row;
    // Hover is not reported while the left button is down.
    if (row >= 0 && !(event->buttons() & Qt::LeftButton)) {
        apply(state_.hovered(row, location(event->globalPosition())));
    }
}

std::optional<std::string> ClipboardResultListView::preparedDragContentId() const {
    return drag_->preparedContentId();
}

QMenu* ClipboardResultListView::contextMenu() const {
    return menu_->menu();
}

Qt::DropAction ClipboardResultListView::executeDrag(QDrag& drag) {
    // Only copying is offered, and it is also the default action.
    return drag.exec(Qt::CopyAction, Qt::CopyAction);
}

void ClipboardResultListView::leaveEvent(QEvent* event) {
    // Cleared so that coming back onto the same row reports hover again.
    hoveredRow_ = -1;
    QAbstractScrollArea::leaveEvent(event);
}

void ClipboardResultListView::wheelEvent(QWheelEvent* event) {
    // The state learns of the wheel before the scroll moves the content.
    state_.scrollWheel(location(event->globalPosition()));
    // Content moves under the pointer, so the next move reports hover afresh.
    hoveredRow_ = -1;
    QAbstractScrollArea::wheelEvent(event);
    // Queued, so it runs after the scroll and its valueChanged handling have finished.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (callbacks.onScrollInteraction) callbacks.onScrollInteraction();
        },
        Qt::QueuedConnection);
}

void ClipboardResultListView::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();
    // Ctrl+P and Ctrl+N act like Up and Down.
    if (key == Qt::Key_Up || (control && key == Qt::Key_P)) {
        apply(state_.moveSelection(true));
    } else if (key == Qt::Key_Down || (control && key == Qt::Key_N)) {
        apply(state_.moveSelection(false));
        // Only a downward move asks the state whether to load more.
        state_.triggerAutoLoadMoreIfNeeded();
    } else if (control && (key == Qt::Key_Backspace || key == Qt::Key_Delete) &&
               state_.contentMode() == ClipboardResultListContentMode::history) {
        state_.deleteSelectedItem();
    } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
               state_.contentMode() == ClipboardResultListContentMode::filterSuggestions) {
        state_.confirmSelectedFilterSuggestion();
    } else {
        // Other keys go to the base class and are not accepted here.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ClipboardResultListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::LanguageChange) {
        // Painting reads the palette, font and language each time, so a repaint is enough to show
        // their changes.
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

}  // namespace quorvane
