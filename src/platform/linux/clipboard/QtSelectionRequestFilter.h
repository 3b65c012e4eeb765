#pragma once

// Takes other programs' requests for our big own texts away from Qt, which would answer them on the main
// thread, and hands them to an X11SelectionServer. It sees the events of Qt's connection before Qt does and
// diverts only a SelectionRequest on a selection Qt owns with an item of ours whose text is big enough to be
// worth it, for a target whose bytes Qt would send as the text's bytes unchanged (UTF8_STRING, text/plain and
// text/plain;charset=utf-8). Everything else (the list of targets, MULTIPLE, TIMESTAMP, STRING and TEXT,
// which Qt converts to Latin-1, rich forms, pictures, small texts) stays Qt's, and so do ownership and
// retakes. As Qt does, a request stamped before our ownership is refused, by Qt itself: the time the X server
// gave our ownership is read from the XFIXES notice of it that Qt's connection receives. Create, use and
// destroy on the main thread of a QGuiApplication.

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>

#include "platform/linux/clipboard/PiecewiseCopy.h"
#include "platform/linux/clipboard/X11SelectionServer.h"
#include "platform/linux/x11/X11Properties.h"

class QMimeData;

namespace quorvane {

class QtPasteboardMimeData;

// The place of Qt's clipboard (0) or primary selection (1) in a pair kept for the two.
inline std::size_t selectionSlot(QClipboard::Mode mode) {
    return mode == QClipboard::Selection ? 1 : 0;
}

class QtSelectionRequestFilter final : public QAbstractNativeEventFilter {
public:
    // Texts this big and more are served by `server`: those whose form Qt copies in pieces.
    static constexpr std::size_t divertedFromBytes = PiecewiseCopy::worthFromBytes;

    // Filters the events of `connection` (Qt's own), answering through `server`.
    QtSelectionRequestFilter(xcb_connection_t* connection, std::unique_ptr<X11SelectionServer> server);
    ~QtSelectionRequestFilter() override;
    QtSelectionRequestFilter(const QtSelectionRequestFilter&) = delete;
    QtSelectionRequestFilter& operator=(const QtSelectionRequestFilter&) = delete;

    // Called just before Qt's clipboard is set for `mode`: what was known of our ownership is stale.
    void settingItem(QClipboard::Mode mode);
    // Called once Qt has been given `item` for `mode` (Qt deletes it when it stops serving it).
    void itemSet(QClipboard::Mode mode, QMimeData* item);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Selection {
        xcb_atom_t atom = XCB_ATOM_NONE;
        QPointer<QMimeData> item;
        const QtPasteboardMimeData* ours = nullptr;
        // Notices older than our request made before the set are about an earlier ownership.
        std::uint32_t setAt = 0;
        bool owned = false;
        xcb_timestamp_t ownedSince = XCB_CURRENT_TIME;
    };
    Selection* selectionOf(xcb_atom_t atom);
    void noteOwner(const xcb_generic_event_t& event);
    bool divert(const xcb_selection_request_event_t& request);
    bool isQtWindow(xcb_window_t window) const { return qtClient_.created(window); }

    xcb_connection_t* c_;
    std::unique_ptr<X11SelectionServer> server_;
    std::uint8_t ownerNotice_ = 0;
    X11ClientResources qtClient_;
    std::array<Selection, 2> selections_;
    std::array<xcb_atom_t, 3> textTargets_{};
    xcb_atom_t motifTemporary_ = XCB_ATOM_NONE;
};

}  // namespace quorvane
