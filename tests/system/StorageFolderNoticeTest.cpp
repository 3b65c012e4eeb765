#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "l10n/AppLanguage.h"
#include "l10n/StandardAppLanguage.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "platform/memory/ManualRunLoop.h"
#include "platform/memory/RecordingWorkspaceOpener.h"
#include "support/TemporaryDirectory.h"
#include "system/StorageFolderNotice.h"

namespace quorvane {
namespace {

using OpenFailure = StorageFolderState::OpenFailure;

class StorageFolderNoticeTest : public ::testing::Test {
protected:
    // The page's and the footer's words while the folder cannot be opened for `failure`.
    std::pair<std::string, std::string> noticeTexts(const OpenFailure& failure) {
        state_.setCannotOpen(folder(), failure);
        const auto notice = StorageFolderNotice::of(state_, manager_);
        if (!notice) return {};
        return {notice->pageText, notice->statusText};
    }
    std::filesystem::path folder() const { return directory_ / "home/Clipboard Verlauf 剪贴板"; }

    testing::TemporaryDirectory directory_;
    InMemoryUserDefaults defaults_;
    RecordingWorkspaceOpener workspace_;
    // Only a home folder, so the folder is named as the user reads it.
    DataDirectoryManager manager_{defaults_, workspace_, [this](const std::string& name) {
                                      return name == "HOME" ? std::optional((directory_ / "home").string())
                                                            : std::nullopt;
                                  }};
    FakeClock clock_{Date(1'750'000'000.0)};
    ManualRunLoop loop_{clock_};
    NotificationCenter center_{loop_};
    StorageFolderState state_{center_, clock_};
};

// A folder that cannot be opened for a cause without a notice of its own says the cause in the interface
// language when it is a common one, and in the system's words otherwise; never the system's English
// beside Chinese.
TEST_F(StorageFolderNoticeTest, TheCauseOfAFolderThatCannotBeOpenedIsSaidInTheInterfaceLanguage) {
    struct Case {
        int number;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {ENOENT, "the file or folder does not exist", "文件或文件夹不存在"},
        {ENOSPC, "no space is left on the disk", "磁盘空间已满"},
        {EDQUOT, "no space is left on the disk", "磁盘空间已满"},
    };
    for (const char* language : {"en", "zh-Hans"}) {
        defaults_.set(AppLanguage::defaultsKey, std::string(language));
        StandardAppLanguage followed(defaults_);
        const bool chinese = std::string(language) == "zh-Hans";
        for (const auto& [number, english, chineseText] : cases) {
            const auto [page, status] = noticeTexts(OpenFailure::ofError(folder(), number));
            const std::string systemWords = std::strerror(number);
            EXPECT_NE(page.find(chinese ? chineseText : english), std::string::npos) << page;
            EXPECT_NE(status.find(page), std::string::npos) << status;
            EXPECT_EQ(page.find(systemWords), std::string::npos) << page;
            EXPECT_NE(page.find("剪贴板"), std::string::npos) << "the folder is named: " << page;
        }
        // No translation of its own: the system's words, as before.
        const auto [ioPage, ioStatus] = noticeTexts(OpenFailure::ofError(folder(), EIO));
        EXPECT_NE(ioPage.find(std::strerror(EIO)), std::string::npos) << ioPage;
        // A failure known only by its message keeps the whole message.
        const auto [otherPage, otherStatus] = noticeTexts(
            OpenFailure{OpenFailure::Kind::other, folder(), "database disk image is malformed", {}});
        EXPECT_NE(otherPage.find("database disk image is malformed"), std::string::npos) << otherPage;
    }
}

}  // namespace
}  // namespace quorvane
