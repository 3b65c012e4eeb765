/*
 * Takes other programs' requests for our big texts away from Qt and hands them to the
 * X11SelectionServer. The taker calls settingItem just before Qt's clipboard is set and itemSet
 * just after, so each selection's entry forgets the old item and records the new one if it is
 * ours. XFIXES owner notices on Qt's connection, read in noteOwner, then tell whether a Qt window
 * owns the selection and since when. divert checks that state and the target, the requestor and
 * the text's size before serving the request, and returning true keeps the event from Qt.
 */
#include "platform/linux/clipboard/QtSelectionRequestFilter.h"

#include <xcb/xfixes.h>

#include <QCoreApplication>
#include <algorithm>
#include <utility>

#include "platform/Pasteboard.h"
#include "platform/linux/clipboard/QtPasteboardMimeData.h"
#include "platform/linux/x11/X11Properties.h"

namespace quorvane {

QtSelectionRequestFilter::QtSelectionRequestFilter(xcb_connection_t* connection,
                                                   std::unique_ptr<X11SelectionServer> server)
    : c_(connection), server_(std::move(server)) {
    qtClient_ = X11ClientResources::of(c_);
    // Qt asked for the extension already: this answers from what xcb keeps.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c_, &xcb_xfixes_id);
    // Without XFIXES ownerNotice_ stays 0, so noteOwner never runs, owned stays false and no
    // request is ever diverted.
    if (xfixes && xfixes->present) ownerNotice_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    const auto atoms = internAtoms(
        c_, {"CLIPBOARD", "UTF8_STRING", "text/plain", PasteboardType::plainText, "CLIP_TEMPORARY"});
    selections_[selectionSlot(QClipboard::Clipboard)].atom = atoms[0];
    selections_[selectionSlot(QClipboard::Selection)].atom = XCB_ATOM_PRIMARY;
    textTargets_ = {atoms[1], atoms[2], atoms[3]};
    motifTemporary_ = atoms[4];
    QCoreApplication::instance()->installNativeEventFilter(this);
}

QtSelectionRequestFilter::~QtSelectionRequestFilter() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void QtSelectionRequestFilter::settingItem(QClipboard::Mode mode) {
    Selection& selection = selections_[selectionSlot(mode)];
    selection.owned = false;
    selection.item.clear();
    selection.ours = nullptr;
    // A request that does nothing, only to learn where the set's own requests begin.
    selection.setAt = xcb_no_operation(c_).sequence;
}

void QtSelectionRequestFilter::itemSet(QClipboard::Mode mode, QMimeData* item) {
    Selection& selection = selections_[selectionSlot(mode)];
    const auto* ours = dynamic_cast<const QtPasteboardMimeData*>(item);
    if (!ours) return;
    selection.item = item;
    selection.ours = ours;
}

QtSelectionRequestFilter::Selection* QtSelectionRequestFilter::selectionOf(xcb_atom_t atom) {
    for (Selection& selection : selections_) {
        if (selection.atom == atom && atom != XCB_ATOM_NONE) return &selection;
    }
    return nullptr;
}

bool QtSelectionRequestFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                                 qintptr* result) {
    (void)result;
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off before comparing
    // types.
    const std::uint8_t type = event->response_type & 0x7f;
    if (ownerNotice_ != 0 && type == ownerNotice_) {
        noteOwner(*event);
        return false;
    }
    if (type != XCB_SELECTION_REQUEST) return false;
    return divert(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
}

void QtSelectionRequestFilter::noteOwner(const xcb_generic_event_t& event) {
    const auto& notice = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
    Selection* selection = selectionOf(notice.selection);
    // The signed difference survives the 32-bit sequence wrapping: with setAt 0xFFFFFFF0 and a
    // notice at 0x10 the difference is 0x20, so the notice counts.
    if (!selection || static_cast<std::int32_t>(event.full_sequence - selection->setAt) < 0) return;
    // A cleared selection, or an owner that is not one of Qt's windows, makes owned false, and
    // later requests stay with Qt.
    selection->owned = notice.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                       notice.owner != XCB_NONE && isQtWindow(notice.owner);
    selection->ownedSince = notice.selection_timestamp;
}

bool QtSelectionRequestFilter::divert(const xcb_selection_request_event_t& request) {
    Selection* selection = selectionOf(request.selection);
    // Qt's item for the selection is gone once it was replaced or another program took the selection.
    if (!selection || !selection->owned || !selection->item || !server_->isConnected()) return false;
    // Qt refuses these itself, as ICCCM asks.
    if (request.time != XCB_CURRENT_TIME && request.time < selection->ownedSince) return false;
    if (std::find(textTargets_.begin(), textTargets_.end(), request.target) == textTargets_.end())
        return false;
    // A Motif program takes no transfer in pieces, which Qt knows how to refuse; a Qt window is Qt's.
    if (request.property == motifTemporary_ || isQtWindow(request.requestor)) return false;
    auto bytes = selection->ours->servedText();
    // servedText never waits: it gives the written text before the build finishes and the built
    // form after, so a request is diverted even while Qt's form is still being built.
    if (!bytes || bytes->view.size() < divertedFromBytes) return false;
    // An old program names no property: the target is the property then.
    const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    // Returning true after serving means Qt never sees this request.
    server_->serve(
        {request.requestor, request.selection, request.target, property, request.time, std::move(*bytes)});
    return true;
}

}  // namespace quorvane
