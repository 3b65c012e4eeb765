#pragma once

// A large history written as an earlier run of the program left it, in a few transactions: faster than
// saving each entry. For the desktop tests of clears over many entries.

#include <filesystem>
#include <string>
#include <string_view>

#include "history/store/ClipboardHistoryStore.h"
#include "system/DataDirectoryManager.h"

namespace quorvane::testing {

// `count` text entries created at 1.6e9 + their number, each holding `secret` among hostile words.
inline void writeLargeHistory(const std::filesystem::path& file, int count, std::string_view secret) {
    DataDirectoryManager::createPrivateDirectories(file.parent_path());
    ClipboardHistoryStore store(file);
    constexpr int kPerSave = 10'000;
    for (int first = 0; first < count; first += kPerSave) {
        store.writeAndWait([&](ClipboardHistoryStoreContext& context) {
            for (int i = first; i < first + kPerSave && i < count; ++i) {
                const std::string id = "entry-" + std::to_string(i);
                const std::string text = std::string(secret) + " 密码 пароль " + std::to_string(i) + " " +
                                         std::string(60 + i % 40, 'x');
                context.insert(ClipboardHistoryIndex{id, text.substr(0, 40), text, Date(1.6e9 + i),
                                                     std::nullopt, 0, ClipboardContentType::text,
                                                     "org.example.Editor", std::nullopt});
                context.insert(ClipboardHistoryContent{id, text, std::nullopt, std::nullopt, std::nullopt,
                                                       std::nullopt, std::nullopt});
            }
            context.save();
        });
    }
}

}  // namespace quorvane::testing
