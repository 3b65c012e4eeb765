#pragma once

#include "history/store/ClipboardHistoryStoreContext.h"

namespace quorvane {

// Anything a failed operation left pending is dropped when the operation ends, so it can never be written by
// a later, unrelated save.
class PendingChangesGuard {
public:
    explicit PendingChangesGuard(ClipboardHistoryStoreContext& context) : context_(context) {}
    ~PendingChangesGuard() { context_.discardChanges(); }
    PendingChangesGuard(const PendingChangesGuard&) = delete;
    PendingChangesGuard& operator=(const PendingChangesGuard&) = delete;

private:
    ClipboardHistoryStoreContext& context_;
};

}  // namespace quorvane
