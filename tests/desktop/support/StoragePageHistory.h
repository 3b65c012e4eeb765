/*
 * Builds what the Storage page reads and clears. A DataDirectoryManager resolves HOME to the given
 * folder. A repository over it has an optional SQLite search index in the storage folder, and a
 * history manager runs capture-suspended work directly. Fields are declared in the order their
 * construction needs: the workspace before the manager and the main queue before the notification
 * center.
 */
#pragma once

// A history where the program keeps it below a temporary home, over the real main queue, with what the
// Storage page needs to show and clear it: for the desktop tests of that page. Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history/ClipboardHistoryManager.h"
#include "history/ClipboardHistoryRepository.h"
#include "platform/Clock.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "searchindex/SQLiteClipboardSearchIndexStore.h"
#include "settings/model/StorageSettingsViewModel.h"
#include "system/DataDirectoryManager.h"

namespace quorvane::testing {

class StoragePageHistory {
    class NoCapture final : public CaptureSuspension {
    public:
        // Runs the body at once on the caller's thread, with nothing suspended.
        void runWithCaptureSuspended(const std::function<void()>& body) override { body(); }
    };

public:
    enum class SearchIndex { none, kept };

    StoragePageHistory(const std::filesystem::path& home, UserDefaults& defaults, SearchIndex searchIndex)
        : manager(defaults, workspace,
                  [home = home.string()](const std::string& name) -> std::optional<std::string> {
                      // Every other variable reads as unset, so the lookup never exposes the
                      // test's own environment.
                      if (name == "HOME") return home;
                      return std::nullopt;
                  }) {
        // Created first, because the index's SQLite file lives in that folder.
        manager.ensureStorageDirectoryExists();
        std::shared_ptr<SQLiteClipboardSearchIndexStore> index;
        if (searchIndex == SearchIndex::kept) {
            index = std::make_shared<SQLiteClipboardSearchIndexStore>(
                manager.storageDirectoryURL() / "clipboard_search.sqlite",
                std::make_shared<InMemoryUserDefaults>());
        }
        repository =
            std::make_shared<ClipboardHistoryRepository>(manager, index, mainQueue, center, defaults, clock);
        historyManager = std::make_shared<ClipboardHistoryManager>(repository, std::make_shared<NoCapture>());
    }

    // The page's services over this history, with no folder actions.
    StorageSettingsViewModel::Services pageServices(AlertPresenter& alerts) {
        // The history manager is handed out through a factory that returns this one shared
        // instance; the null entries leave out the folder actions.
        return StorageSettingsViewModel::Services{manager,   [manager = historyManager] { return manager; },
                                                  nullptr,   nullptr,
                                                  alerts,    center,
                                                  mainQueue, clock,
                                                  nullptr,   nullptr};
    }

    RecordingWorkspaceOpener workspace;
    DataDirectoryManager manager;
    QtMainQueue mainQueue;
    NotificationCenter center{mainQueue};
    SystemClock clock;
    std::shared_ptr<ClipboardHistoryRepository> repository;
    std::shared_ptr<ClipboardHistoryManager> historyManager;
};

}  // namespace quorvane::testing
