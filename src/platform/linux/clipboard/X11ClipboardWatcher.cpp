/*
 * Runs the watcher's thread. It hands over the item found at start, then loops on owner changes
 * taken from the events queue. Each change is read through the transfer unless it is our own, the
 * one given up last, or already replaced by a newer queued change. Copies skipped or superseded
 * this way are counted and folded into the next item's change count. The destructor sets stopping
 * and writes the eventfd, so a wait on the connection ends and the thread is joined before the
 * descriptor closes.
 */
#include "platform/linux/clipboard/X11ClipboardWatcher.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include "base/Logger.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "Pasteboard";
using Outcome = X11SelectionEvents::Outcome;

}  // namespace

std::unique_ptr<X11ClipboardWatcher> X11ClipboardWatcher::start(const std::string& displayName,
                                                                X11ClientResources ownClient,
                                                                ByteLimit itemByteLimit, Handler handler,
                                                                std::string& failure) {
    auto events = X11SelectionEvents::open(displayName, failure);
    if (!events) return nullptr;
    return std::unique_ptr<X11ClipboardWatcher>(
        new X11ClipboardWatcher(std::move(events), ownClient, std::move(itemByteLimit), std::move(handler)));
}

X11ClipboardWatcher::X11ClipboardWatcher(std::unique_ptr<X11SelectionEvents> events, X11ClientResources own,
                                         ByteLimit itemByteLimit, Handler handler)
    : events_(std::move(events)),
      transfer_(*events_, std::move(itemByteLimit)),
      ownerNames_(events_->connection()),
      own_(own),
      handler_(std::move(handler)) {
    // The non-blocking eventfd is shared with the events object, and a write here wakes its poll.
    // If eventfd fails, -1 is attached and waits then poll the X connection alone.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    events_->attach(wakeFd_, stopping_);
    thread_ = std::thread([this] { run(); });
}

X11ClipboardWatcher::~X11ClipboardWatcher() {
    // Stopping is set before the wake-up write, so the woken wait finds it set when it checks
    // after draining buffered events.
    stopping_.store(true);
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void X11ClipboardWatcher::run() {
    X11ClipboardItem current = readCurrent();
    // No item is handed over once stopping is set, because the destructor may have cut the read
    // short.
    if (!stopping_.load()) handler_(std::move(current));
    while (auto item = nextItem()) handler_(std::move(*item));
    if (!stopping_.load()) {
        Logger::error("Failed to follow the clipboard: the display closed the connection", kLogCategory);
    }
}

X11ClipboardItem X11ClipboardWatcher::readCurrent() {
    const xcb_window_t owner = events_->currentOwner();
    X11ClipboardItem item;
    item.foundAtStart = true;
    if (owner == XCB_NONE || isOwn(owner)) return item;
    // An owner change during the start read means the bytes may be the next owner's, so an empty
    // start item is handed over instead; nextItem then reads that queued change.
    if (read({owner, XCB_CURRENT_TIME}, item) == Outcome::superseded) {
        X11ClipboardItem nothing;
        nothing.foundAtStart = true;
        return nothing;
    }
    return item;
}

std::optional<X11ClipboardItem> X11ClipboardWatcher::nextItem() {
    std::int64_t missed = 0;
    for (;;) {
        while (!events_->hasPendingChange()) {
            if (events_->awaitEvent(std::nullopt).outcome == Outcome::stopped) return std::nullopt;
        }
        const X11SelectionEvents::OwnerChange change = *events_->takePendingChange();
        // Changes to our own program's windows are skipped without counting as missed.
        if (change.owner != XCB_NONE && isOwn(change.owner)) continue;
        // The item we gave up on, announced again: asking would only repeat what failed.
        if (change.owner != XCB_NONE && change == givenUp_) continue;
        // Replaced before we got to it: its data can no longer be asked for. The newer copy wins.
        if (events_->hasPendingChange()) {
            if (change.owner != XCB_NONE) {
                Logger::info(
                    "Gave up a clipboard copy of " + ownerNames_.describe(change.owner) +
                        " before reading it: a newer copy replaced it first, and the newer one is read",
                    kLogCategory);
            }
            ++missed;
            continue;
        }
        X11ClipboardItem item;
        const Outcome outcome = read(change, item);
        if (outcome == Outcome::stopped) return std::nullopt;
        if (outcome == Outcome::superseded) {
            Logger::info("Gave up a clipboard copy of " + ownerNames_.describe(change.owner) + " after " +
                             std::to_string(transfer_.bytesRead()) +
                             " bytes of it were read: a newer copy replaced it before it was read in full, "
                             "and the newer one is read",
                         kLogCategory);
            ++missed;
            continue;
        }
        // For example, two changes superseded before this one give changes = 3.
        item.changes = 1 + missed;
        return item;
    }
}

Outcome X11ClipboardWatcher::read(const X11SelectionEvents::OwnerChange& change, X11ClipboardItem& item) {
    const Outcome outcome = transfer_.read(change, item);
    // Only a timeout or an oversized representation marks the change as given up; after a
    // superseded read the same owner's change is still read if announced again.
    if (outcome == Outcome::timedOut || !item.oversized.empty()) givenUp_ = change;
    return outcome;
}

}  // namespace quorvane
