#pragma once

// The menu of an entry in a result list: asks for a text entry's content first (the menu offers "Open Link"
// and formatting only when it knows the text), fills the menu from ClipboardContextMenuPresentation and sends
// the chosen command out through the list's callbacks. A newer request or a closed list drops an older
// answer. Main thread only.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <cstdint>
#include <optional>

#include "model/ClipboardHistoryContentSnapshot.h"
#include "panel/widgets/ClipboardResultListViewCallbacks.h"

class QAbstractScrollArea;
class QMenu;

namespace quorvane {

class ClipboardResultListContextMenu : public QObject {
    Q_OBJECT
public:
    // `list` owns this and must outlive it; `callbacks` are the list's.
    ClipboardResultListContextMenu(QAbstractScrollArea& list,
                                   const ClipboardResultListViewCallbacks& callbacks);
    ~ClipboardResultListContextMenu() override;

    // Opens the menu at `viewportPoint` (the list viewport's coordinates), once the content is known.
    // `byKeys`: the menu opens with its first entry active, so that Return runs it.
    void open(const ClipboardHistoryIndexSnapshot& item, const QPoint& viewportPoint, bool byKeys);
    // The menu open now, if any.
    QMenu* menu() const { return menu_; }

private:
    void present(const ClipboardHistoryIndexSnapshot& item,
                 const std::optional<ClipboardHistoryContentSnapshot>& content, const QPoint& viewportPoint,
                 bool byKeys);

    QAbstractScrollArea& list_;
    const ClipboardResultListViewCallbacks& callbacks_;
    std::uint64_t request_ = 0;
    QPointer<QMenu> menu_;
};

}  // namespace quorvane
