/*
 * Keeps the ids of entries whose pictures still wait for text recognition in one file, one id per
 * line. keep() writes the whole list through writeFileAtomically() with owner-only permissions, or
 * removes the file when the list is empty. take() reads the ids back, dropping blank and overlong
 * lines, then deletes the file. Both expect the main thread when the thread rule is marked.
 */
#include "capture/ClipboardTextRecognitionBacklog.h"

#include <fstream>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/Logger.h"
#include "base/ThreadRule.h"

namespace quorvane {

namespace {
constexpr const char* kLogCategory = "ClipboardMonitor";
// Entry ids are UUID strings; anything longer or blank in the file is not one of ours.
constexpr std::size_t kLongestId = 64;
}  // namespace

std::vector<std::string> ClipboardTextRecognitionBacklog::take() {
    QUORVANE_EXPECT_THREAD(thread_rule::onMainThreadIfMarked(), "main thread only");
    std::error_code error;
    // A missing file, or one whose existence cannot be checked, means nothing is waiting.
    if (!std::filesystem::exists(file_, error)) return {};
    std::vector<std::string> ids;
    {
        std::ifstream in(file_);
        if (!in) {
            Logger::error("Failed to read the pictures waiting for text recognition from " + file_.string(),
                          kLogCategory);
            return {};
        }
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.size() <= kLongestId) ids.push_back(std::move(line));
        }
    }
    // remove() gives false without an error when the file is already gone, so only a real failure
    // is logged; the ids read are returned either way.
    if (!std::filesystem::remove(file_, error) && error) {
        Logger::error("Failed to remove " + file_.string() + ": " + error.message(), kLogCategory);
    }
    return ids;
}

void ClipboardTextRecognitionBacklog::keep(const std::vector<std::string>& ids) {
    QUORVANE_EXPECT_THREAD(thread_rule::onMainThreadIfMarked(), "main thread only");
    std::error_code error;
    if (ids.empty()) {
        std::filesystem::remove(file_, error);
        return;
    }
    std::string contents;
    for (const auto& id : ids) contents += id + "\n";
    try {
        writeFileAtomically(file_, contents, 0600);
    } catch (const std::system_error& failure) {
        Logger::error("Failed to keep " + std::to_string(ids.size()) +
                          " pictures waiting for text recognition: " + failure.what(),
                      kLogCategory);
    }
}

}  // namespace quorvane
