#pragma once

// Reads one item of the CLIPBOARD selection from its owner: the list of targets together with the usual text
// (a text copy takes one answer), then at once the best text form, HTML, RTF, the file list and an image.
// Each answer, and each piece of a transfer in pieces (INCR), has a deadline, and the item one of its own: an
// owner that misses one is logged with its window and program. Representations larger than the item size
// limit are given up as soon as their size is known (announced, or counted as the pieces arrive), never held
// whole, and logged with the owner; the text forms share one allowance, each image or file list has its own.
// What an owner refuses is asked for again a few times after short pauses, with the current time, and an
// item that yields nothing readable in the end is logged once with its owner. An owner change during the
// read ends it as superseded. Runs on the thread that waits on `events`.

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/clipboard/X11ClipboardItem.h"
#include "platform/linux/clipboard/X11ClipboardOwnerNames.h"
#include "platform/linux/clipboard/X11SelectionEvents.h"

namespace quorvane {

class X11SelectionTransfer {
public:
    using Outcome = X11SelectionEvents::Outcome;
    using OwnerChange = X11SelectionEvents::OwnerChange;
    // The item size limit in bytes, asked before each read.
    using ByteLimit = std::function<std::uint64_t()>;

    // How long one answer, or one piece of a transfer in pieces, may take before the item is given up.
    static constexpr int answerTimeoutMilliseconds = 3000;
    // How long reading one item may take in all.
    static constexpr int itemTimeoutMilliseconds = 6000;
    // Larger representations are never fetched, whatever the limit says; without a limit, this is it.
    static constexpr std::uint64_t largestRepresentationBytes = 512ull * 1024 * 1024;

    X11SelectionTransfer(X11SelectionEvents& events, ByteLimit itemByteLimit);

    // Reads the item `change` made the clipboard's, into `item`: `read` once it is read (in whole, in part or
    // not at all, as logged), `superseded` when the owner changed meanwhile (what was read may be the next
    // owner's), `timedOut` when the owner missed a deadline, `stopped` when the wait was ended.
    Outcome read(const OwnerChange& change, X11ClipboardItem& item);
    // Bytes the last read() took from its owner, also when it was cut short.
    std::uint64_t bytesRead() const { return transferred_; }

private:
    struct Budget;
    struct Request;

    Outcome readItem(const OwnerChange& change, X11ClipboardItem& item);
    std::vector<std::string> atomNames(const std::vector<xcb_atom_t>& atoms);
    Outcome convertAskingAgain(std::vector<Request>& requests, xcb_timestamp_t time,
                               const std::function<bool()>& worthAsking);
    Outcome pauseUntil(X11SelectionEvents::Clock::time_point until);
    Outcome convert(std::vector<Request>& requests, xcb_timestamp_t time);
    Outcome readIncrementally(Request& request);
    void giveUp(Request& request, std::uint64_t byteCount, Data head);
    bool takeProperty(Request& request);
    // Waits no longer than the item may take in all.
    X11SelectionEvents::Event awaitEvent(X11SelectionEvents::Clock::time_point deadline);

    // A property name never used before: one an abandoned transfer in pieces may still write to is retired.
    xcb_atom_t freshProperty();
    void retire(xcb_atom_t property);
    std::uint64_t itemByteLimit() const;

    using LogLine = void (*)(std::string_view, std::optional<std::string_view>);
    void logSkipped(LogLine write, const std::string& what);
    void logOversized(const X11ClipboardItem& item);
    void logTimeout(const std::string& what);

    X11SelectionEvents& events_;
    xcb_connection_t* c_;
    xcb_window_t window_;
    X11ClipboardOwnerNames ownerNames_;
    ByteLimit limit_;
    xcb_atom_t targets_ = XCB_ATOM_NONE;
    xcb_atom_t incr_ = XCB_ATOM_NONE;
    xcb_atom_t string_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
    // The item being read: its owner, when its time is up, and the bytes taken so far.
    xcb_window_t owner_ = XCB_NONE;
    xcb_timestamp_t ownedSince_ = XCB_CURRENT_TIME;
    // Set when the owner refused its list of targets or a representation it offered, also when asked again.
    bool refused_ = false;
    std::uint64_t itemLimit_ = largestRepresentationBytes;
    X11SelectionEvents::Clock::time_point itemDeadline_ = X11SelectionEvents::Clock::time_point::max();
    std::uint64_t transferred_ = 0;
    std::size_t propertyNames_ = 0;
    std::array<xcb_atom_t, 8> properties_{};
    std::size_t nextProperty_ = 0;
    std::unordered_map<xcb_atom_t, std::string> atomNames_;
};

}  // namespace quorvane
