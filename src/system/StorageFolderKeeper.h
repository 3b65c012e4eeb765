#pragma once

// The storage folder's life. It opens the clipboard services in the folder (made, narrowed to this user and
// locked first) and says what came of it through its StorageFolderState; checks the folder again as the user
// acts, taking back one that was mended and closing one others may write to now; keeps it closed while a
// storage move copies it or the program ends; and lets go of it (its lock) once the services closed behind
// have finished their work, so the next build, the move's copy or another process may have its files. What
// it opens and closes are the service container's StorageFolderServices.
// Main thread only. A mended folder's history is read for damage on a checker thread of its own, and
// services closed behind finish on a closer thread; both report back on the main queue.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/SerialQueue.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "system/DataDirectoryManager.h"
#include "system/StorageDirectoryLock.h"
#include "system/StorageFolderServices.h"
#include "system/StorageFolderState.h"

namespace quorvane {

class StorageFolderKeeper {
public:
    // Everything handed in must outlive the keeper. Nothing is opened until open().
    StorageFolderKeeper(DataDirectoryManager& directory, StorageFolderServices& services,
                        NotificationCenter& notificationCenter, MainQueue& mainQueue, const Clock& clock);
    // Waits for a running check and for the services closing behind; the folder is let go of, and those
    // waiting for the closes are not told.
    ~StorageFolderKeeper();
    StorageFolderKeeper(const StorageFolderKeeper&) = delete;
    StorageFolderKeeper& operator=(const StorageFolderKeeper&) = delete;

    const StorageFolderState& state() const { return state_; }
    // The last open was refused because another process holds the folder: at start-up that process is the
    // running instance.
    bool isInUseElsewhere() const { return inUseElsewhere_; }
    // Closed for a storage move or the end: nothing opens and nothing is checked until the next open().
    bool isClosed() const { return closed_ != Closed::no; }
    // Closed for a storage move (the clipboard hot key stays, so the panel can say so).
    bool isClosedForMove() const { return closed_ == Closed::forMove; }

    // Opens the services in the folder as it resolves now, after the services closed behind are done: makes
    // the folder, keeps it to this user and locks it, then has the history opened there. False, with the
    // state saying why and the folder let go of, when any step fails. Ends a closing for a move.
    bool open();
    // The services closed their files (without the keeper's closer): the folder is let go of.
    void letGo();
    // Lets go of the services without waiting: `close` runs on the closer, and the folder stays locked, and
    // `services` kept, until it has run; `close` is released there too. Then `services` end on the main
    // queue, `endsBehind` (when given) on the closer after them, and on the main queue the folder is let go
    // of and the waiters told. `endsBehind` is what may block as it ends (a database folding its log back
    // into its file as it closes): the main loop goes on meanwhile, and the folder stays locked until it has.
    void closeBehind(std::shared_ptr<void> services, std::function<void()> close,
                     std::shared_ptr<void> endsBehind = nullptr);
    // Lets `parts` go on the closer, behind every close queued before: for what joins a thread of its own as
    // it ends, which the main loop would otherwise wait for. Holds no lock and tells no waiter; the next
    // open() and the keeper's end wait for it.
    void endBehind(std::shared_ptr<void> parts);
    // Runs `closed` once nothing closes behind any more: at once when nothing does, else on the main queue.
    void whenClosed(std::function<void()> closed);
    // Waits until the services closed behind are done, lets go of the folder and tells the waiters.
    void waitForCloses();

    // The services were closed for a storage move: the folder reads as moving until the next open().
    void closeForMove();
    // The program ends: a damage check running stops, and nothing opens again.
    void closeForEnd();

    // Checks the folder again as the user acts (the panel, the tray menu or the Storage page opens), when its
    // state says a check is due. A folder refused or not openable is opened once it is mended (this user's
    // alone, writable again); a history a run that died left is first read for damage on the checker, and
    // opened once that is done (false here). An open folder that others can write to now is closed and
    // refused, as at a start. Nothing during a move or at the end. True when it reopened or closed the
    // services.
    bool recheck();

    // What the open history reports of itself.
    void historySaveFailureChanged(std::optional<StorageFolderState::SaveFailure> failure);
    void historyFoundDamaged();

private:
    enum class Closed { no, forMove, forEnd };
    // Done: its answer is in (or it gave none, and the open reads the file itself); the open comes next.
    enum class DamageCheck { none, running, done };
    struct Closing {
        std::shared_ptr<void> services;
        std::shared_ptr<void> endsBehind;
        std::unique_ptr<StorageDirectoryLock> lock;
        // Set on the closer when its current job for this closing is over.
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Why the history in `folder` did not open after `error`, as the user can act on it.
    StorageFolderState::OpenFailure openFailureAfter(const std::filesystem::path& folder,
                                                     const std::exception& error) const;
    bool reopenMended();
    void closeRefused(const std::filesystem::path& folder, const StoragePrivacyError& refusal);
    // Ends the services of the closings whose close has run and queues what ends behind them; lets go of
    // the closings that are done; tells the waiters once none is left.
    void finishCloses();
    // Runs `job` on the closer, then marks `done` and finishes the closes on the main queue.
    void onCloser(std::function<void()> job, std::shared_ptr<std::atomic<bool>> done);
    SerialQueue& closer();

    DataDirectoryManager& directory_;
    StorageFolderServices& services_;
    MainQueue& mainQueue_;
    StorageFolderState state_;
    // Held from before the history opens until its services are closed.
    std::unique_ptr<StorageDirectoryLock> lock_;
    std::vector<Closing> closing_;
    std::vector<std::function<void()>> whenClosed_;
    Closed closed_ = Closed::no;
    bool inUseElsewhere_ = false;
    DamageCheck damageCheck_ = DamageCheck::none;
    // Set at the program's end: the check running then stops.
    std::atomic<bool> stop_{false};
    // Tells late reports from the threads whether the keeper is still there.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
    // Last, so they finish their jobs before the members above go.
    std::unique_ptr<SerialQueue> closer_;
    std::unique_ptr<SerialQueue> checker_;
};

}  // namespace quorvane
