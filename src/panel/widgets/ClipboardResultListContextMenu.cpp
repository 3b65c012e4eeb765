/*
 * Builds and shows the context menu of one result-list entry. open gives each request a new number
 * and, for a text entry, asks the list's content callback first. The menu is presented only if
 * that answer still carries the newest number and this object still lives; other entries are
 * presented at once with no content. present closes any menu still open, builds a self-deleting
 * QMenu from ClipboardContextMenuPresentation, and wires each action to the matching list
 * callback. Because menu_ is a QPointer, it reads null once that menu has closed and deleted
 * itself.
 */
#include "panel/widgets/ClipboardResultListContextMenu.h"

#include <QAbstractScrollArea>
#include <QMenu>
#include <algorithm>

#include "l10n/L10n.h"
#include "panel/model/ClipboardContextMenuPresentation.h"

namespace quorvane {

ClipboardResultListContextMenu::ClipboardResultListContextMenu(
    QAbstractScrollArea& list, const ClipboardResultListViewCallbacks& callbacks)
    : list_(list), callbacks_(callbacks) {}

ClipboardResultListContextMenu::~ClipboardResultListContextMenu() {
    // From here on, any content answer still in flight no longer matches its request number, so it
    // presents nothing.
    ++request_;
}

void ClipboardResultListContextMenu::open(const ClipboardHistoryIndexSnapshot& item,
                                          const QPoint& viewportPoint, bool byKeys) {
    // Told on every open, even when a newer request later overtakes this one and its menu never
    // shows.
    if (callbacks_.onContextMenuWillOpen) callbacks_.onContextMenuWillOpen();
    // Opening twice quickly gives numbers 1 then 2, and the answer tagged 1 is dropped when it
    // arrives.
    const std::uint64_t request = ++request_;
    if (item.contentType == ClipboardContentType::text && callbacks_.onRequestContent) {
        // The content answer may come after this object is gone; the guarded pointer is null then.
        QPointer<ClipboardResultListContextMenu> self(this);
        callbacks_.onRequestContent(item.id, [self, request, item, viewportPoint, byKeys](auto content) {
            // A newer menu request or a closed list makes this answer moot.
            if (!self || self->request_ != request) return;
            self->present(item, content, viewportPoint, byKeys);
        });
        return;
    }
    // Non-text entries, or a list without a content callback, get their menu at once with no
    // content known.
    present(item, std::nullopt, viewportPoint, byKeys);
}

void ClipboardResultListContextMenu::present(const ClipboardHistoryIndexSnapshot& item,
                                             const std::optional<ClipboardHistoryContentSnapshot>& content,
                                             const QPoint& viewportPoint, bool byKeys) {
    // Keeps one menu open at a time: a later answer closes the earlier menu before its own
    // appears.
    if (menu_) menu_->close();
    auto* menu = new QMenu(&list_);
    // Once closed, the menu deletes itself, and the QPointer menu_ then reads null, so menu()
    // reports no open menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = menu;
    // Worked out once and captured by every action, so Open Link uses the link found when the menu
    // was built.
    const auto link = ClipboardContextMenuPresentation::openableLink(item, content);
    for (const ClipboardContextMenuItem& entry : ClipboardContextMenuPresentation::items(item, content)) {
        if (entry.action == ClipboardContextMenuAction::separator) {
            menu->addSeparator();
            continue;
        }
        // Titles are localization keys, resolved in the current language each time a menu is
        // built.
        QAction* action = menu->addAction(QString::fromStdString(L10n::text(entry.title)));
        if (!entry.shortcut.empty()) {
            action->setShortcut(QKeySequence::fromString(QString::fromStdString(entry.shortcut)));
            action->setShortcutVisibleInContextMenu(true);
        }
        // Stores the command kind on the action, so code holding only the QAction can tell which
        // command it is.
        action->setData(static_cast<int>(entry.action));
        // Captured by reference: the callbacks belong to the list, which outlives this object, and
        // the connection ends when this object does.
        const ClipboardResultListViewCallbacks& callbacks = callbacks_;
        connect(action, &QAction::triggered, this, [&callbacks, item, link, kind = entry.action] {
            // Calls a per-item callback only when the list has set it.
            const auto call = [&](const std::function<void(const ClipboardHistoryIndexSnapshot&)>& callback) {
                if (callback) callback(item);
            };
            switch (kind) {
                case ClipboardContextMenuAction::openLink:
                    // Open Link passes the link rather than the item, and does nothing when no
                    // link was found.
                    if (link && callbacks.onItemOpenLink) callbacks.onItemOpenLink(*link);
                    break;
                case ClipboardContextMenuAction::ocr:
                    call(callbacks.onItemOCR);
                    break;
                case ClipboardContextMenuAction::openWithDefaultApp:
                    call(callbacks.onItemOpenWithDefaultApp);
                    break;
                case ClipboardContextMenuAction::saveToFile:
                    call(callbacks.onItemSaveToFile);
                    break;
                case ClipboardContextMenuAction::pin:
                    call(callbacks.onItemPin);
                    break;
                case ClipboardContextMenuAction::format:
                    call(callbacks.onItemToggleFormat);
                    break;
                case ClipboardContextMenuAction::copy:
                    call(callbacks.onItemCopy);
                    break;
                case ClipboardContextMenuAction::copyAsPlainText:
                    call(callbacks.onItemCopyAsPlainText);
                    break;
                case ClipboardContextMenuAction::remove:
                    call(callbacks.onItemDelete);
                    break;
                // Separators never get an action, so this case only completes the switch.
                case ClipboardContextMenuAction::separator:
                    break;
            }
        });
    }
    // Maps the point from viewport to screen coordinates; popup returns at once instead of
    // blocking.
    menu->popup(list_.viewport()->mapToGlobal(viewportPoint));
    // As the desktop's menus opened by keys do; one opened by the mouse starts with none.
    if (byKeys) {
        const auto actions = menu->actions();
        // Skips separators and disabled entries; when none qualify, the menu opens with nothing
        // active.
        const auto first = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
            return !action->isSeparator() && action->isEnabled();
        });
        if (first != actions.end()) menu->setActiveAction(*first);
    }
}

}  // namespace quorvane
