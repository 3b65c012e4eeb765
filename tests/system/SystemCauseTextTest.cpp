/*
 * Checks that SystemCauseText::of swaps the system message of six common error numbers for a fixed
 * phrase in the interface language, and returns any other message unchanged. It also checks that
 * isNoSpace accepts only the two no-space numbers.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <future>

#include "l10n/AppLanguage.h"
#include "l10n/StandardAppLanguage.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "system/SystemCauseText.h"

namespace quorvane {
namespace {

// The common causes are said in the interface language by their number, whatever the system's words; any
// other cause, or a code that is no error number, keeps the system's words.
TEST(SystemCauseTextTest, CommonCausesAreSaidInTheInterfaceLanguage) {
    InMemoryUserDefaults defaults;
    struct Case {
        int number;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {EACCES, "permission denied", "没有权限"},
        {EPERM, "permission denied", "没有权限"},
        {EROFS, "the disk is read-only", "磁盘为只读"},
        {ENOSPC, "no space is left on the disk", "磁盘空间已满"},
        {EDQUOT, "no space is left on the disk", "磁盘空间已满"},
        {ENOENT, "the file or folder does not exist", "文件或文件夹不存在"},
    };
    for (const char* language : {"en", "zh-Hans"}) {
        // The key is set before StandardAppLanguage is built from the same defaults, so each round
        // follows its language.
        defaults.set(AppLanguage::defaultsKey, std::string(language));
        StandardAppLanguage followed(defaults);
        const bool chinese = std::string(language) == "zh-Hans";
        for (const auto& [number, english, chinese_text] : cases) {
            // Each number must map the same under the generic and the system category; EACCES and
            // EPERM share one phrase, and so do ENOSPC and EDQUOT.
            for (const auto& category : {&std::generic_category(), &std::system_category()}) {
                const std::error_code code(number, *category);
                EXPECT_EQ(SystemCauseText::of(code, code.message()), chinese ? chinese_text : english)
                    << code.message() << " in " << language;
            }
        }
        // EIO has no phrase of its own, so the given message comes back as it is.
        EXPECT_EQ(SystemCauseText::of(std::error_code(EIO, std::generic_category()), "Input/output error"),
                  "Input/output error");
        EXPECT_EQ(SystemCauseText::of({}, "the history file is damaged"), "the history file is damaged");
        // The value equals EACCES, but the future category is no error-number category, so the
        // passed words are kept.
        const std::error_code notANumber(EACCES, std::future_category());
        EXPECT_EQ(SystemCauseText::of(notANumber, "future words"), "future words");
    }
    EXPECT_TRUE(SystemCauseText::isNoSpace(std::make_error_code(std::errc::no_space_on_device)));
    EXPECT_TRUE(SystemCauseText::isNoSpace(std::error_code(EDQUOT, std::system_category())));
    EXPECT_FALSE(SystemCauseText::isNoSpace(std::make_error_code(std::errc::read_only_file_system)));
    // An empty code is not treated as no space.
    EXPECT_FALSE(SystemCauseText::isNoSpace({}));
}

}  // namespace
}  // namespace quorvane
