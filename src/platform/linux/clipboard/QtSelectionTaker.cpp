/*
 * Puts our items on Qt's clipboard or primary selection and checks that the X server really made a
 * Qt window the owner, setting the item again when a newer-stamped take-over from another program
 * was preferred. take stores a maker and calls set; set asks the maker for a new item, gives it to
 * Qt, then asks the server for the owner on the answers_ queue, whose reply is posted back to
 * answered on the main thread. Every set or giveUp raises attempt, so answers and retakes from an
 * earlier attempt are dropped. isTaken turns true once make is cleared: owned, given up, out of
 * tries, or no connection.
 */
#include "platform/linux/clipboard/QtSelectionTaker.h"

#include <QMimeData>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/Logger.h"
#include "platform/linux/clipboard/QtSelectionRequestFilter.h"
#include "platform/linux/qt/QtJobReceiver.h"
#include "platform/linux/x11/X11Properties.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "Pasteboard";
// How often, and how many times, a take-over the X server refused is made again when Qt does not report
// the take-over that came before it.
constexpr int retakeIntervalMs = 20;
constexpr int retakeTries = 100;

}  // namespace

QtSelectionTaker::QtSelectionTaker(QClipboard* clipboard, xcb_connection_t* connection,
                                   QtSelectionRequestFilter* requests)
    : clipboard_(clipboard),
      connection_(connection),
      requests_(requests),
      receiver_(std::make_unique<QtJobReceiver>()),
      answers_("Quorvane.Pasteboard.Owner") {
    if (connection_) {
        qtClient_ = X11ClientResources::of(connection_);
        selection(QClipboard::Clipboard).atom = internAtoms(connection_, {"CLIPBOARD"})[0];
        selection(QClipboard::Selection).atom = XCB_ATOM_PRIMARY;
    }
    changedConnection_ = QObject::connect(clipboard_, &QClipboard::changed, [this](QClipboard::Mode mode) {
        // setting_ hides the changed signal our own setMimeData raises; modes past Selection are
        // not tracked.
        if (setting_ || mode > QClipboard::Selection) return;
        // Qt has handled another program's take-over, so its clock has caught up with it: a take-over the
        // server refused as older is made again now.
        Selection& current = selection(mode);
        current.heardOther = true;
        // While an answer is still pending, answered sees heardOther and retakes at once instead.
        if (current.make && !current.asking)
            receiver_->post([this, mode, attempt = current.attempt] { retake(mode, attempt); });
    });
}

QtSelectionTaker::~QtSelectionTaker() {
    QObject::disconnect(changedConnection_);
}

QtSelectionTaker::Selection& QtSelectionTaker::selection(QClipboard::Mode mode) {
    return selections_[selectionSlot(mode)];
}

const QtSelectionTaker::Selection& QtSelectionTaker::selection(QClipboard::Mode mode) const {
    return selections_[selectionSlot(mode)];
}

void QtSelectionTaker::take(QClipboard::Mode mode, ItemMaker make) {
    Selection& current = selection(mode);
    current.make = std::move(make);
    current.triesLeft = retakeTries;
    set(mode);
}

void QtSelectionTaker::giveUp(QClipboard::Mode mode) {
    Selection& current = selection(mode);
    // Raising attempt voids any answer or timer still on its way for this selection.
    ++current.attempt;
    current.make = nullptr;
    current.asking = false;
}

bool QtSelectionTaker::isTaken(QClipboard::Mode mode) const {
    return !selection(mode).make;
}

void QtSelectionTaker::set(QClipboard::Mode mode) {
    Selection& current = selection(mode);
    const std::uint64_t attempt = ++current.attempt;
    current.heardOther = false;
    setting_ = true;
    if (requests_) requests_->settingItem(mode);
    // A new item is made for each set, because Qt deletes the item it stops serving.
    QMimeData* item = current.make();
    clipboard_->setMimeData(item, mode);
    if (requests_) requests_->itemSet(mode, item);
    setting_ = false;
    // With no connection or atom there is no owner to check, so the write counts as taken.
    if (!connection_ || current.atom == XCB_ATOM_NONE) {
        current.make = nullptr;
        return;
    }
    // Asked of the X server, as Qt answers from what it last did; the answer is waited for elsewhere.
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(connection_, current.atom);
    xcb_flush(connection_);
    current.asking = true;
    // The job copies the connection and Qt's window list, so it can check the reply on the queue's
    // thread; only the posted answer runs on the main thread.
    answers_.async([this, mode, attempt, cookie, connection = connection_, qtClient = qtClient_,
                    receiver = receiver_.get()] {
        xcb_generic_error_t* error = nullptr;
        const auto reply = xcbReply(xcb_get_selection_owner_reply(connection, cookie, &error));
        std::free(error);
        // Without an answer (the display gone) nothing better can be done than to take it as ours.
        const bool owned = !reply || (reply->owner != XCB_NONE && qtClient.created(reply->owner));
        receiver->post([this, mode, attempt, owned] { answered(mode, attempt, owned); });
    });
}

void QtSelectionTaker::answered(QClipboard::Mode mode, std::uint64_t attempt, bool owned) {
    Selection& current = selection(mode);
    // An answer for an earlier attempt, or one that came after giveUp, is ignored.
    if (attempt != current.attempt || !current.asking) return;
    current.asking = false;
    if (owned) {
        current.make = nullptr;
        return;
    }
    // triesLeft starts at 100, so 100 retakes follow the first set and the next refusal gives up:
    // at 20 ms apart, about two seconds when Qt reports nothing.
    if (--current.triesLeft < 0) {
        current.make = nullptr;
        Logger::warning(std::string("Failed to take the ") +
                            (mode == QClipboard::Selection ? "primary selection" : "clipboard") +
                            " for our copy: another program keeps it",
                        kLogCategory);
        return;
    }
    // Qt has already handled the other program's take-over, so a retake now can succeed without
    // waiting.
    if (current.heardOther) {
        receiver_->post([this, mode, attempt] { retake(mode, attempt); });
        return;
    }
    QTimer::singleShot(retakeIntervalMs, receiver_.get(), [this, mode, attempt] { retake(mode, attempt); });
}

void QtSelectionTaker::retake(QClipboard::Mode mode, std::uint64_t attempt) {
    const Selection& current = selection(mode);
    // Skipped if a newer set happened, the selection was given up, or an owner query is still
    // pending.
    if (attempt != current.attempt || !current.make || current.asking) return;
    set(mode);
}

}  // namespace quorvane
