#include "platform/linux/clipboard/X11SelectionTransfer.h"

#include <algorithm>
#include <cstring>

#include "base/Logger.h"
#include "base/ReleaseFreedMemory.h"
#include "platform/Pasteboard.h"
#include "platform/linux/clipboard/ByteExactUtf8.h"

namespace quorvane {

namespace {

constexpr const char* kLogCategory = "Pasteboard";
using Clock = X11SelectionEvents::Clock;

// Targets that carry the item's text, best first.
constexpr std::array<const char*, 5> textTargets = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain",
                                                    "STRING", "TEXT"};

// A refusal names no property; its time tells it from a late refusal of an earlier owner's request. Some
// owners refuse with no time at all, and some answer a request made at the current time with theirs.
bool refusalTime(xcb_timestamp_t answered, xcb_timestamp_t asked, xcb_timestamp_t ownedSince) {
    if (answered == asked || answered == XCB_CURRENT_TIME) return true;
    // Server times wrap around; a time since the owner took the clipboard is less than half the range on.
    return asked == XCB_CURRENT_TIME && answered - ownedSince < 0x80000000u;
}

// Pauses before each new request for what an owner refused. Owners that refuse while they are still taking
// the clipboard (gvim does) answer a moment later.
constexpr std::array<int, 3> refusalRetryPausesMilliseconds = {25, 100, 400};

bool isLegacyTextTarget(const std::string& name) {
    return name == "UTF8_STRING" || name == "STRING" || name == "TEXT" || name == "COMPOUND_TEXT";
}

// TARGETS, MULTIPLE, TIMESTAMP, PIXMAP and the like describe the protocol, not the item.
bool isProtocolTarget(const std::string& name) {
    return name.find('/') == std::string::npos &&
           std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Bytes of a representation given up for its size that are kept to tell its format.
constexpr std::size_t oversizedHeadBytes = 64;
// After a read that moved this many bytes the freed pages are handed back to the system.
constexpr std::uint64_t releaseAfterBytes = 1024 * 1024;

std::string decodedText(const std::string& target, const Data& bytes, bool latin1) {
    const std::string_view chars(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Invalid UTF-8 becomes replacement characters rather than reaching the stores as it is.
    return (target == "STRING" || latin1) ? latin1AsUtf8(chars) : byteExactUtf8Text(chars);
}

}  // namespace

// Bytes one kind of representation may still take: the text forms of an item share one, each image or
// file list has its own. Once a representation passes it, the kind is given up.
struct X11SelectionTransfer::Budget {
    std::uint64_t left = 0;
    bool exceeded = false;
};

// One target asked of the owner, and its answer.
struct X11SelectionTransfer::Request {
    Request(xcb_atom_t asked, std::string typeName, Budget* limit)
        : target(asked), name(std::move(typeName)), budget(limit) {}
    xcb_atom_t target;
    // The type name the item lists it under.
    std::string name;
    Budget* budget;
    xcb_atom_t property = XCB_ATOM_NONE;
    bool answered = false;
    bool incremental = false;
    Outcome outcome = Outcome::refused;
    Data bytes;
    xcb_atom_t type = XCB_ATOM_NONE;
    // Set when the budget ran out on it.
    std::optional<OversizedRepresentation> oversized;
    // Bytes the owner said an incremental transfer holds (a lower bound).
    std::uint64_t announced = 0;
};

X11SelectionTransfer::X11SelectionTransfer(X11SelectionEvents& events, ByteLimit itemByteLimit)
    : events_(events),
      c_(events.connection()),
      window_(events.window()),
      ownerNames_(events.connection()),
      limit_(std::move(itemByteLimit)) {
    targets_ = events_.intern("TARGETS");
    incr_ = events_.intern("INCR");
    string_ = events_.intern("STRING");
    utf8_ = events_.intern("UTF8_STRING");
    for (xcb_atom_t& property : properties_) property = freshProperty();
}

xcb_atom_t X11SelectionTransfer::freshProperty() {
    return events_.intern("QUORVANE_SELECTION_" + std::to_string(propertyNames_++));
}

void X11SelectionTransfer::retire(xcb_atom_t property) {
    for (xcb_atom_t& slot : properties_) {
        if (slot == property) slot = freshProperty();
    }
}

std::uint64_t X11SelectionTransfer::itemByteLimit() const {
    const std::uint64_t limit = limit_ ? limit_() : largestRepresentationBytes;
    return std::min(limit, largestRepresentationBytes);
}

void X11SelectionTransfer::logSkipped(LogLine write, const std::string& what) {
    write("Failed to read the clipboard: its owner (" + ownerNames_.describe(owner_) + ") " + what,
          kLogCategory);
}

void X11SelectionTransfer::logOversized(const X11ClipboardItem& item) {
    std::string forms;
    for (const auto& [type, oversized] : item.oversized) {
        forms += (forms.empty() ? "" : ", ") + std::to_string(oversized.byteCount) + " bytes of " + type;
    }
    logSkipped(&Logger::warning, "offered at least " + forms + ", more than the item size limit of " +
                                     std::to_string(itemLimit_) + " bytes; they are not read");
}

void X11SelectionTransfer::logTimeout(const std::string& what) {
    logSkipped(&Logger::error, what + "; the item is skipped");
}

X11SelectionTransfer::Outcome X11SelectionTransfer::read(const OwnerChange& change, X11ClipboardItem& item) {
    if (change.owner == XCB_NONE) return Outcome::read;
    owner_ = change.owner;
    ownedSince_ = change.timestamp;
    itemDeadline_ = Clock::now() + std::chrono::milliseconds(itemTimeoutMilliseconds);
    transferred_ = 0;
    refused_ = false;
    itemLimit_ = itemByteLimit();
    Outcome outcome = readItem(change, item);
    if (outcome == Outcome::read && !item.oversized.empty()) logOversized(item);
    if (outcome == Outcome::read && !item.text && item.representations.empty() && item.oversized.empty()) {
        if (events_.hasPendingChange()) {
            // Replaced while its owner was asked again: missed, as any copy replaced before it was read.
            outcome = Outcome::superseded;
        } else {
            logSkipped(&Logger::warning,
                       refused_ ? "refused to hand over the item, also when asked again; the item is skipped"
                                : "offered nothing that is read; the item is skipped");
        }
    }
    // Megabytes read and let go stay with the allocator unless handed back.
    if (transferred_ >= releaseAfterBytes) releaseFreedMemory();
    return outcome;
}

X11SelectionTransfer::Outcome X11SelectionTransfer::readItem(const OwnerChange& change,
                                                             X11ClipboardItem& item) {
    Budget text{itemLimit_}, files{itemLimit_}, image{itemLimit_};
    // The usual text target is asked for together with the list of targets, so a text copy takes one
    // answer from its owner: a copy held only briefly by a program that is slow to be scheduled is
    // still read. Its answer counts only when the list offers it.
    Budget listBudget{largestRepresentationBytes};
    std::vector<Request> first = {Request(targets_, "", &listBudget),
                                  Request(utf8_, PasteboardType::itemText, &text)};
    // A refused text alone is asked for again below, once the list says it is offered.
    Outcome outcome =
        convertAskingAgain(first, change.timestamp, [&] { return first[0].outcome != Outcome::read; });
    if (outcome != Outcome::read) return outcome;
    if (first[0].outcome != Outcome::read) {
        refused_ = true;
        // No list of targets, but the text: what other readers of the clipboard ask for alone.
        if (first[1].outcome == Outcome::read) {
            item.types.push_back(PasteboardType::itemText);
            item.text = decodedText("UTF8_STRING", first[1].bytes, first[1].type == string_);
        }
        if (first[1].oversized) item.oversized.emplace(first[1].name, *first[1].oversized);
        return Outcome::read;
    }

    const Data& targetList = first[0].bytes;
    std::vector<xcb_atom_t> atoms(targetList.size() / sizeof(xcb_atom_t));
    std::memcpy(atoms.data(), targetList.data(), atoms.size() * sizeof(xcb_atom_t));
    const std::vector<std::string> names = atomNames(atoms);
    std::unordered_map<std::string, xcb_atom_t> offered;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (names[i].empty()) continue;
        offered.emplace(names[i], atoms[i]);
        if (!isLegacyTextTarget(names[i]) && isProtocolTarget(names[i])) continue;
        const std::string typeName = isLegacyTextTarget(names[i]) ? "text/plain" : names[i];
        if (std::find(item.types.begin(), item.types.end(), typeName) == item.types.end())
            item.types.push_back(typeName);
    }

    std::vector<Request> second;
    std::vector<std::string> secondNames;
    const auto want = [&](const std::string& name, const std::string& typeName, Budget* budget) {
        const auto target = offered.find(name);
        if (target == offered.end()) return false;
        second.emplace_back(target->second, typeName, budget);
        secondNames.push_back(name);
        return true;
    };
    const bool utf8Offered = offered.contains("UTF8_STRING");
    if (utf8Offered && first[1].oversized) item.oversized.emplace(first[1].name, *first[1].oversized);
    // Everything else wanted is asked for at once: the owner answers all of it in one go. A text too
    // large as UTF-8 is not asked for again in another encoding.
    if (utf8Offered && first[1].outcome == Outcome::read) {
        item.text = decodedText("UTF8_STRING", first[1].bytes, first[1].type == string_);
        first[1].bytes = Data();
    } else if (!text.exceeded) {
        for (const char* target : textTargets) {
            if (want(target, PasteboardType::itemText, &text)) break;
        }
    }
    const std::size_t firstRepresentation = second.size();
    want(PasteboardType::html, PasteboardType::html, &text);
    want(PasteboardType::rtf, PasteboardType::rtf, &text);
    // One list of copied files is enough: the first form the owner offers, in the order capture reads them.
    for (const char* type : fileListTypes) {
        if (want(type, type, &files)) break;
    }
    // Capture falls back to TIFF, then to the first other image type, only without PNG.
    if (!want(PasteboardType::png, PasteboardType::png, &image) &&
        !want(PasteboardType::tiff, PasteboardType::tiff, &image)) {
        for (const std::string& name : item.types) {
            if (name.starts_with("image/") && want(name, name, &image)) break;
        }
    }
    if (second.empty()) return Outcome::read;
    outcome = convertAskingAgain(second, change.timestamp, [] { return true; });
    refused_ = std::any_of(second.begin(), second.end(), [](const Request& request) {
        return request.outcome == Outcome::refused && !request.oversized;
    });
    for (Request& request : second) {
        if (request.oversized) item.oversized.emplace(request.name, *request.oversized);
    }
    if (outcome != Outcome::read) return outcome;
    // A text form given up for its size gives up the item's text: the forms count together.
    if (text.exceeded) {
        item.text.reset();
        return Outcome::read;
    }
    for (std::size_t i = 0; i < second.size(); ++i) {
        if (second[i].outcome != Outcome::read) continue;
        if (i < firstRepresentation) {
            item.text = decodedText(secondNames[i], second[i].bytes, second[i].type == string_);
        } else {
            item.representations.emplace(secondNames[i], std::move(second[i].bytes));
        }
    }
    return Outcome::read;
}

std::vector<std::string> X11SelectionTransfer::atomNames(const std::vector<xcb_atom_t>& atoms) {
    std::vector<xcb_get_atom_name_cookie_t> cookies(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (!atomNames_.contains(atoms[i])) cookies[i] = xcb_get_atom_name(c_, atoms[i]);
    }
    std::vector<std::string> names(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (auto known = atomNames_.find(atoms[i]); known != atomNames_.end()) {
            names[i] = known->second;
            continue;
        }
        auto reply = xcbReply(xcb_get_atom_name_reply(c_, cookies[i], nullptr));
        if (!reply) continue;
        names[i].assign(xcb_get_atom_name_name(reply.get()),
                        static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
        atomNames_.emplace(atoms[i], names[i]);
    }
    return names;
}

// As convert(), then asks again, while `worthAsking` holds, for what the owner refused, each time after a
// longer pause and with the current time, as other readers of the clipboard ask. An owner change during a
// pause ends the asking with what was read: those answers came before it, so they are still this
// owner's.
X11SelectionTransfer::Outcome X11SelectionTransfer::convertAskingAgain(
    std::vector<Request>& requests, xcb_timestamp_t time, const std::function<bool()>& worthAsking) {
    Outcome outcome = convert(requests, time);
    for (const int pause : refusalRetryPausesMilliseconds) {
        if (outcome != Outcome::read) return outcome;
        std::vector<std::size_t> refused;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const Request& request = requests[i];
            if (request.outcome == Outcome::refused && !request.oversized && !request.budget->exceeded)
                refused.push_back(i);
        }
        if (refused.empty() || !worthAsking()) return outcome;
        const auto until = Clock::now() + std::chrono::milliseconds(pause);
        // Asked again now, the owner could not answer in time.
        if (until >= itemDeadline_) return outcome;
        const Outcome paused = pauseUntil(until);
        if (paused == Outcome::superseded) return Outcome::read;
        if (paused != Outcome::read) return paused;
        std::vector<Request> again;
        for (const std::size_t i : refused) {
            again.emplace_back(requests[i].target, requests[i].name, requests[i].budget);
        }
        outcome = convert(again, XCB_CURRENT_TIME);
        for (std::size_t k = 0; k < refused.size(); ++k) requests[refused[k]] = std::move(again[k]);
    }
    return outcome;
}

// Lets time pass until `until`, dropping the events that come meanwhile: `read` once it has, else
// `superseded` or `stopped`.
X11SelectionTransfer::Outcome X11SelectionTransfer::pauseUntil(Clock::time_point until) {
    for (;;) {
        const X11SelectionEvents::Event event = awaitEvent(until);
        if (event.outcome == Outcome::timedOut) return Outcome::read;
        if (event.outcome != Outcome::read) return event.outcome;
    }
}

// Asks the owner for every request's target at once and waits for all answers, then fetches those sent
// in pieces. `read` when every request was answered (each request's own outcome says how).
X11SelectionTransfer::Outcome X11SelectionTransfer::convert(std::vector<Request>& requests,
                                                            xcb_timestamp_t time) {
    for (Request& request : requests) {
        // A property of its own per request: a late answer to an abandoned request cannot pass for
        // another.
        request.property = properties_[nextProperty_++ % properties_.size()];
        xcb_delete_property(c_, window_, request.property);
        xcb_convert_selection(c_, window_, events_.clipboard(), request.target, request.property, time);
    }
    std::size_t unanswered = requests.size();
    const auto deadline = Clock::now() + std::chrono::milliseconds(answerTimeoutMilliseconds);
    while (unanswered > 0) {
        X11SelectionEvents::Event event = awaitEvent(deadline);
        if (event.outcome == Outcome::timedOut) logTimeout("did not answer in time");
        if (event.outcome != Outcome::read) return event.outcome;
        if ((event.event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) continue;
        const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.event.get());
        if (notify->requestor != window_ || notify->selection != events_.clipboard()) continue;
        const auto request = std::find_if(requests.begin(), requests.end(), [&](const Request& r) {
            return !r.answered && r.target == notify->target &&
                   (notify->property == r.property ||
                    (notify->property == XCB_NONE && refusalTime(notify->time, time, ownedSince_)));
        });
        if (request == requests.end()) continue;
        request->answered = true;
        --unanswered;
        if (notify->property == XCB_NONE) continue;
        request->outcome = takeProperty(*request) ? Outcome::read : Outcome::refused;
    }
    for (Request& request : requests) {
        if (!request.incremental) continue;
        if (request.budget->exceeded || request.announced > request.budget->left) {
            // Not started: deleting the announcement would ask for the first piece.
            giveUp(request, request.announced, {});
            retire(request.property);
            continue;
        }
        const Outcome outcome = readIncrementally(request);
        if (outcome == Outcome::superseded || outcome == Outcome::stopped || outcome == Outcome::timedOut) {
            retire(request.property);
            return outcome;
        }
        request.outcome = outcome;
    }
    // Answers read are deleted only now: some owners take any deletion on our window for the next step
    // of a transfer in pieces.
    for (const Request& request : requests) {
        if (request.answered && !request.incremental) xcb_delete_property(c_, window_, request.property);
    }
    return Outcome::read;
}

// Data sent in pieces: deleting the INCR property asks for the first piece, each piece is taken by
// deleting it, and an empty piece ends the data.
X11SelectionTransfer::Outcome X11SelectionTransfer::readIncrementally(Request& request) {
    xcb_delete_property(c_, window_, request.property);
    request.bytes.clear();
    for (;;) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(answerTimeoutMilliseconds);
        X11SelectionEvents::Event event = awaitEvent(deadline);
        if (event.outcome == Outcome::timedOut) logTimeout("did not send a large item in time");
        if (event.outcome != Outcome::read) return event.outcome;
        if ((event.event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) continue;
        const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event.event.get());
        if (notify->window != window_ || notify->atom != request.property ||
            notify->state != XCB_PROPERTY_NEW_VALUE)
            continue;
        Request piece(request.target, request.name, request.budget);
        piece.property = request.property;
        const bool taken = takeProperty(piece);
        if (piece.oversized) {
            // Stopped here: the owner may go on sending into this property, so it is never used again.
            const Data head(request.bytes.begin(),
                            request.bytes.begin() + static_cast<std::ptrdiff_t>(
                                                        std::min(request.bytes.size(), oversizedHeadBytes)));
            giveUp(request, request.bytes.size() + piece.oversized->byteCount,
                   request.bytes.empty() ? piece.oversized->head : head);
            request.bytes = Data();
            retire(request.property);
            return Outcome::refused;
        }
        // Deleting the piece asks for the next one.
        xcb_delete_property(c_, window_, request.property);
        if (!taken) return Outcome::refused;
        if (piece.bytes.empty()) return Outcome::read;
        request.bytes.insert(request.bytes.end(), piece.bytes.begin(), piece.bytes.end());
    }
}

// Gives the request up for its size, charging its kind's budget so the kind's other forms are skipped.
void X11SelectionTransfer::giveUp(Request& request, std::uint64_t byteCount, Data head) {
    request.budget->exceeded = true;
    request.budget->left = 0;
    request.oversized = OversizedRepresentation{byteCount, std::move(head)};
    request.outcome = Outcome::refused;
}

// Reads the request's property, charging the bytes to its budget; the caller deletes it (an INCR
// announcement's deletion starts the transfer). Its size is asked first: a property larger than the
// budget is given up unread (X11 hands a property over whole). False when it is missing or given up.
bool X11SelectionTransfer::takeProperty(Request& request) {
    if (request.budget->exceeded) {
        request.outcome = Outcome::refused;
        return false;
    }
    auto head = xcbReply(
        xcb_get_property_reply(c_,
                               xcb_get_property(c_, 0, window_, request.property, XCB_GET_PROPERTY_TYPE_ANY,
                                                0, static_cast<std::uint32_t>(oversizedHeadBytes / 4)),
                               nullptr));
    if (!head || head->type == XCB_ATOM_NONE) return false;
    request.type = head->type;
    request.incremental = head->type == incr_;
    const auto* headValue = static_cast<const std::uint8_t*>(xcb_get_property_value(head.get()));
    const auto headLength = static_cast<std::size_t>(xcb_get_property_value_length(head.get()));
    if (request.incremental) {
        if (head->format == 32 && headLength >= 4) {
            std::uint32_t announced = 0;
            std::memcpy(&announced, headValue, sizeof announced);
            request.announced = announced;
        }
        return true;
    }
    const std::uint64_t size = headLength + head->bytes_after;
    if (size > request.budget->left) {
        giveUp(request, size, Data(headValue, headValue + headLength));
        return false;
    }
    request.budget->left -= size;
    transferred_ += size;
    if (head->bytes_after == 0) {
        request.bytes.assign(headValue, headValue + headLength);
        return true;
    }
    auto whole = xcbReply(
        xcb_get_property_reply(c_,
                               xcb_get_property(c_, 0, window_, request.property, XCB_GET_PROPERTY_TYPE_ANY,
                                                0, static_cast<std::uint32_t>((size + 3) / 4)),
                               nullptr));
    if (!whole || whole->type == XCB_ATOM_NONE) return false;
    const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(whole.get()));
    request.bytes.assign(value, value + xcb_get_property_value_length(whole.get()));
    return true;
}

X11SelectionEvents::Event X11SelectionTransfer::awaitEvent(Clock::time_point deadline) {
    return events_.awaitEvent(std::min(deadline, itemDeadline_));
}

}  // namespace quorvane
