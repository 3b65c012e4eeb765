#pragma once

// Puts our items on the X selections (CLIPBOARD and PRIMARY) through Qt's clipboard and sees that the X
// server made us their owner. Qt stamps a take-over with the time of the last X event it handled; when
// another program took the selection after that (its event still waits in Qt's queue), the server keeps
// that program as the owner, and Qt drops our item once it hears of it. So after each take-over the server
// is asked who owns the selection; a thread of the taker's own waits for the answer, never the main thread,
// which the server may be slow to answer under load. A take-over the server refused is made again, with a
// new item serving the same bytes, once Qt reports the other program's take-over (its clock has then caught
// up), else every 20 ms, at most 100 times. Create, use and destroy on the main thread of a QGuiApplication.

#include <xcb/xcb.h>

#include <QClipboard>
#include <QMetaObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/SerialQueue.h"
#include "platform/linux/x11/X11Properties.h"

class QMimeData;

namespace quorvane {

class QtJobReceiver;
class QtSelectionRequestFilter;

class QtSelectionTaker {
public:
    // Makes an item serving the bytes being written; Qt takes what it returns.
    using ItemMaker = std::function<QMimeData*()>;

    // Asks `connection` (Qt's own) who owns the selections; without one, takes them without asking. Each item
    // put on a selection is told to `requests` (when given), which serves big texts apart from Qt.
    QtSelectionTaker(QClipboard* clipboard, xcb_connection_t* connection,
                     QtSelectionRequestFilter* requests = nullptr);
    ~QtSelectionTaker();
    QtSelectionTaker(const QtSelectionTaker&) = delete;
    QtSelectionTaker& operator=(const QtSelectionTaker&) = delete;

    // Puts an item `make` makes on the selection of `mode` (the clipboard or the primary selection) at once,
    // and again while the X server keeps another program as its owner. `make` is let go of (on this thread)
    // once the selection is ours or the take-over was given up.
    void take(QClipboard::Mode mode, ItemMaker make);
    // A newer copy by another program wins: a take-over not yet confirmed is not made again.
    void giveUp(QClipboard::Mode mode);
    // False from take() until the server has made us the owner, or the take-over was given up.
    bool isTaken(QClipboard::Mode mode) const;
    // True while Qt's clipboard is being set: the change signals it sends then are our own write's.
    bool isSetting() const { return setting_; }

private:
    struct Selection {
        xcb_atom_t atom = XCB_ATOM_NONE;
        // Held until the server has made us the owner.
        ItemMaker make;
        int triesLeft = 0;
        bool asking = false;
        // Qt reported another program's take-over since our last one.
        bool heardOther = false;
        // Counts take-overs, so that a late answer or timer is told from the current one's.
        std::uint64_t attempt = 0;
    };
    Selection& selection(QClipboard::Mode mode);
    const Selection& selection(QClipboard::Mode mode) const;
    void set(QClipboard::Mode mode);
    void answered(QClipboard::Mode mode, std::uint64_t attempt, bool owned);
    void retake(QClipboard::Mode mode, std::uint64_t attempt);

    QClipboard* clipboard_;
    xcb_connection_t* connection_;
    QtSelectionRequestFilter* requests_;
    // The windows Qt creates, its clipboard owner among them.
    X11ClientResources qtClient_;
    std::array<Selection, 2> selections_;
    bool setting_ = false;
    QMetaObject::Connection changedConnection_;
    // Receives the answers on this thread; what is pending goes with it.
    std::unique_ptr<QtJobReceiver> receiver_;
    // Waits for the server's answers; declared last so it has ended, its waits answered, before the
    // receiver goes.
    SerialQueue answers_;
};

}  // namespace quorvane
