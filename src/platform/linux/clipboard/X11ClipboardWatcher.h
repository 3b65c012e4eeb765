#pragma once

// Follows the owner of the X11 CLIPBOARD selection on an X connection and a thread of its own, and reads
// each new owner's item the moment it takes the clipboard, so a copy replaced soon after is still read
// however busy the main thread is; the item found at start is read there too, so a slow owner never holds
// up the caller. Every owner change is one copy. A read during which the owner changed again is thrown away:
// its data may be the next owner's, so the copy counts as missed and the next one is read instead; each copy
// missed so is logged at INFO with its program (never its content). An item
// given up (too slow or too large) is not asked for again when its owner announces it again. Owners created
// by our own program's connection (its own writes) are skipped. Construct and destroy on one thread; the
// handler runs on the watcher's thread.

#include <xcb/xcb.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/clipboard/X11ClipboardItem.h"
#include "platform/linux/clipboard/X11ClipboardOwnerNames.h"
#include "platform/linux/clipboard/X11SelectionEvents.h"
#include "platform/linux/clipboard/X11SelectionTransfer.h"
#include "platform/linux/x11/X11Properties.h"

namespace quorvane {

class X11ClipboardWatcher {
public:
    using Handler = std::function<void(X11ClipboardItem)>;
    // The item size limit in bytes, asked on the watcher's thread before each read.
    using ByteLimit = X11SelectionTransfer::ByteLimit;

    // Connects to `displayName` (the environment's display when empty) and starts following on its thread;
    // the item on the clipboard now is handed over first, marked foundAtStart (empty when there was none or
    // it was ours). Without `itemByteLimit` representations up to the transfer's largest are read.
    // Nothing, with `failure` set, when the display or its XFIXES extension is missing.
    static std::unique_ptr<X11ClipboardWatcher> start(const std::string& displayName,
                                                      X11ClientResources ownClient, ByteLimit itemByteLimit,
                                                      Handler handler, std::string& failure);
    ~X11ClipboardWatcher();
    X11ClipboardWatcher(const X11ClipboardWatcher&) = delete;
    X11ClipboardWatcher& operator=(const X11ClipboardWatcher&) = delete;

private:
    X11ClipboardWatcher(std::unique_ptr<X11SelectionEvents> events, X11ClientResources own,
                        ByteLimit itemByteLimit, Handler handler);
    void run();
    // The item on the clipboard now, read with no owner timestamp.
    X11ClipboardItem readCurrent();
    // Waits for the next owner change by another program and reads its item; nothing once stopped or when
    // the display went away.
    std::optional<X11ClipboardItem> nextItem();
    X11SelectionEvents::Outcome read(const X11SelectionEvents::OwnerChange& change, X11ClipboardItem& item);
    bool isOwn(xcb_window_t window) const { return own_.created(window); }

    std::unique_ptr<X11SelectionEvents> events_;
    X11SelectionTransfer transfer_;
    // Names the program of a copy given up, for its log line.
    X11ClipboardOwnerNames ownerNames_;
    X11ClientResources own_;
    // The last item given up (too slow or too large).
    std::optional<X11SelectionEvents::OwnerChange> givenUp_;
    Handler handler_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace quorvane
