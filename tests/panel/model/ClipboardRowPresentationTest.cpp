/*
 * Checks the text and icon shown for clipboard rows. Relative times step from "Just now" through
 * minutes, hours and days to an absolute date, in English and in Chinese. Entry rows collapse
 * their preview into one title line, and their subtitle pairs a kind label with the last activity.
 * Image titles follow the interface language, and spoken names of images add a clock time and the
 * source program. Filter suggestion and "show more" rows are checked too. The tests pass a fixed
 * now and the "UTC" zone where a time zone is taken, so clock times are the same on every machine.
 */
#include <gtest/gtest.h>

#include "panel/model/ClipboardRowPresentation.h"

namespace quorvane {
namespace {

const Date kNow(1'700'000'000.0);

// Gives the relative text for a moment the given number of seconds before kNow, so a negative
// count means a moment in the future.
std::string ago(double seconds, AppLanguage language = AppLanguage::english) {
    return ClipboardRowPresentation::relativeTimeText(kNow.addingTimeInterval(-seconds), kNow, language,
                                                      "UTC");
}

TEST(ClipboardRowPresentationTest, RelativeTimesStepThroughMinutesHoursAndDays) {
    // A moment 5 s in the future still reads "Just now".
    EXPECT_EQ(ago(-5), "Just now");
    EXPECT_EQ(ago(59), "Just now");
    EXPECT_EQ(ago(60), "1 min ago");
    // Minutes are cut down, not rounded: 119 s is 1 min, and the noun only becomes plural from 2.
    EXPECT_EQ(ago(119), "1 min ago");
    EXPECT_EQ(ago(120), "2 mins ago");
    EXPECT_EQ(ago(3600), "1 hour ago");
    // Hours are cut down too, so a second short of a day is still 23 hours.
    EXPECT_EQ(ago(86399), "23 hours ago");
    EXPECT_EQ(ago(86400), "Yesterday");
    EXPECT_EQ(ago(172800), "2 days ago");
    // Under seven days counts days; from exactly seven days the text is a date and time, with a
    // narrow no-break space (U+202F) before PM.
    EXPECT_EQ(ago(604799), "6 days ago");
    // 2023-11-07 22:13:20 UTC
    EXPECT_EQ(ago(604800), "Nov 7, 10:13\u202fPM");
}

TEST(ClipboardRowPresentationTest, RelativeTimesInChinese) {
    const auto chinese = AppLanguage::simplifiedChinese;
    EXPECT_EQ(ago(30, chinese), "刚刚");
    EXPECT_EQ(ago(60, chinese), "1 分钟前");
    EXPECT_EQ(ago(7200, chinese), "2 小时前");
    // 90000 s is 25 hours, so the day step applies.
    EXPECT_EQ(ago(90000, chinese), "昨天");
    EXPECT_EQ(ago(3 * 86400, chinese), "3 天前");
    const std::string date = ago(604800, chinese);
    // Only parts of the Chinese date are checked, so its full layout is not fixed by this test.
    EXPECT_NE(date.find("11月7日"), std::string::npos) << date;
    EXPECT_NE(date.find("10:13"), std::string::npos) << date;
}

TEST(ClipboardRowPresentationTest, EntryRowsShowKindAndLastActivity) {
    ClipboardHistoryIndexSnapshot item;
    // The line break and tab become single spaces in the title: "first line\r\n\tsecond" gives
    // "first line second".
    item.preview = "first line\r\n\tsecond";
    item.createdAt = kNow.addingTimeInterval(-7200);
    item.lastAccessedAt = kNow.addingTimeInterval(-300);
    item.bundleIdentifier = "org.kde.kate";
    auto row = ClipboardRowPresentation::entry(item, kNow, AppLanguage::english);
    EXPECT_EQ(row.title, "first line second");
    // The last access, 300 s ago, is later than the creation, so it sets the time: 5 mins.
    EXPECT_EQ(row.subtitle, "Text · 5 mins ago");
    EXPECT_EQ(row.icon, ClipboardRowIcon::applicationIcon);
    EXPECT_EQ(row.bundleIdentifier, std::optional<std::string>("org.kde.kate"));

    // A last access before the creation does not count.
    item.lastAccessedAt = kNow.addingTimeInterval(-9000);
    // A classification replaces "Text" as the kind label; the time falls back to the creation,
    // 7200 s ago, giving 2 hours.
    item.classification = "JSON";
    EXPECT_EQ(ClipboardRowPresentation::entry(item, kNow, AppLanguage::english).subtitle,
              "JSON · 2 hours ago");

    item.classification.reset();
    item.contentType = ClipboardContentType::image;
    // For an image with no classification the kind label is the word for image and the icon a
    // photo. The row carries no bundle identifier even though the item still has one.
    row = ClipboardRowPresentation::entry(item, kNow, AppLanguage::simplifiedChinese);
    EXPECT_EQ(row.subtitle, "图片 · 2 小时前");
    EXPECT_EQ(row.icon, ClipboardRowIcon::photo);
    EXPECT_FALSE(row.bundleIdentifier);
}

// An image's stored title is English; its row reads in the interface language. Texts that only look like one
// stay as they are.
TEST(ClipboardRowPresentationTest, ImageTitlesAreInTheInterfaceLanguage) {
    ClipboardHistoryIndexSnapshot item;
    item.contentType = ClipboardContentType::image;
    const auto title = [&](std::string preview, AppLanguage language) {
        item.preview = std::move(preview);
        return ClipboardRowPresentation::entry(item, kNow, language).title;
    };
    EXPECT_EQ(title("Image 640x200", AppLanguage::simplifiedChinese), "图片 640x200");
    EXPECT_EQ(title("Image 640x200", AppLanguage::english), "Image 640x200");
    EXPECT_EQ(title("Image", AppLanguage::simplifiedChinese), "图片");
    // A missing dimension, trailing words, or a width too large to parse leave the title as
    // stored.
    for (const char* odd : {"Image 640x", "Image x200", "Image 640x200 copy", "Image 99999999999999999999x1"})
        EXPECT_EQ(title(odd, AppLanguage::simplifiedChinese), odd);
    item.contentType = ClipboardContentType::text;
    // The same title on a text entry is never translated.
    EXPECT_EQ(title("Image 640x200", AppLanguage::simplifiedChinese), "Image 640x200");
}

// Two pictures of one size copied in the same minute from the same program sound apart by the second; text
// rows keep their text.
TEST(ClipboardRowPresentationTest, ImagesCopiedInTheSameMinuteSoundApart) {
    ClipboardHistoryIndexSnapshot first;
    first.preview = "Image 640x200";
    first.contentType = ClipboardContentType::image;
    first.createdAt = kNow.addingTimeInterval(-150);  // 22:10:50 UTC
    ClipboardHistoryIndexSnapshot second = first;
    // Both images are 2 minutes old (150 s and 170 s), so only the clock time with seconds tells
    // them apart.
    second.createdAt = kNow.addingTimeInterval(-170);
    const auto spoken = [](const ClipboardHistoryIndexSnapshot& item, AppLanguage language,
                           std::string_view application) {
        return ClipboardRowPresentation::spokenName(item, kNow, language, application, "UTC");
    };
    EXPECT_EQ(spoken(first, AppLanguage::english, "Painter"),
              "Image 640x200, 2 mins ago (10:10:50\u202fPM), from Painter");
    EXPECT_EQ(spoken(second, AppLanguage::english, "Painter"),
              "Image 640x200, 2 mins ago (10:10:30\u202fPM), from Painter");
    // An empty program name leaves out the ", from" part.
    EXPECT_EQ(spoken(second, AppLanguage::english, ""), "Image 640x200, 2 mins ago (10:10:30\u202fPM)");
    const std::string chinese = spoken(first, AppLanguage::simplifiedChinese, "画图");
    // rfind from position 0 checks the prefix; the Chinese form uses a full-width comma.
    EXPECT_EQ(chinese.rfind("图片 640x200，2 分钟前 (", 0), 0u) << chinese;
    EXPECT_NE(chinese.find("10:50)，来自画图"), std::string::npos) << chinese;
    EXPECT_NE(chinese, spoken(second, AppLanguage::simplifiedChinese, "画图"));
    // The last use counts, as in the row's subtitle.
    second.lastAccessedAt = kNow.addingTimeInterval(-5);
    // 5 s before now reads "Just now", and its clock time is 22:13:15.
    EXPECT_EQ(spoken(second, AppLanguage::english, ""), "Image 640x200, Just now (10:13:15\u202fPM)");

    ClipboardHistoryIndexSnapshot text = first;
    text.contentType = ClipboardContentType::text;
    text.preview = "line one\nline two";
    // A text row's spoken name is its one-line title, with no time and no program.
    EXPECT_EQ(spoken(text, AppLanguage::english, "Painter"), "line one line two");
}

TEST(ClipboardRowPresentationTest, SuggestionAndShowMoreRows) {
    const ClipboardFilterSuggestion suggestion{"GitHub PR", "github-pr", "git", {}};
    const auto row = ClipboardRowPresentation::suggestion(suggestion, AppLanguage::english);
    EXPECT_EQ(row.title, "GitHub PR");
    // The subtitle is the suggestion's second field after a localised "Type filter" label.
    EXPECT_EQ(row.subtitle, "Type filter · github-pr");
    EXPECT_EQ(row.icon, ClipboardRowIcon::tag);
    EXPECT_EQ(ClipboardRowPresentation::suggestion(suggestion, AppLanguage::simplifiedChinese).subtitle,
              "类型筛选 · github-pr");
    EXPECT_EQ(ClipboardRowPresentation::showMore(AppLanguage::english).title, "Show more...");
    EXPECT_EQ(ClipboardRowPresentation::showMore(AppLanguage::english).icon, ClipboardRowIcon::ellipsis);
}

}  // namespace
}  // namespace quorvane
