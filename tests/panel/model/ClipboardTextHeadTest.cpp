#include <gtest/gtest.h>

#include "panel/model/ClipboardTextHead.h"

namespace quorvane {
namespace {

constexpr std::size_t kBound = ClipboardTextHead::shownBytes;

// A cut never splits a character, and a text at the bound is all shown.
TEST(ClipboardTextHeadTest, AHeadEndsOnAWholeCharacterAtTheBound) {
    EXPECT_EQ(ClipboardTextHead::bytes(std::string(kBound, 'a')), kBound);
    std::string straddling(kBound - 2, 'a');
    straddling += "\u4e2d\u6587";
    EXPECT_EQ(ClipboardTextHead::bytes(straddling), kBound - 2);
    // A four-byte character ending exactly at the bound is kept.
    std::string fitting(kBound - 4, 'a');
    fitting += "\U0001F600b";
    EXPECT_EQ(ClipboardTextHead::bytes(fitting), kBound);
}

TEST(ClipboardTextHeadTest, AFormattedHeadEndsAfterALineBreakNearTheBound) {
    std::string lines;
    while (lines.size() < 2 * kBound) lines += "  \"key\" : \"value\",\n";
    const std::size_t head = ClipboardTextHead::bytesEndingALine(lines);
    ASSERT_LE(head, kBound);
    EXPECT_EQ(lines[head - 1], '\n');
    EXPECT_GT(head, kBound - 30);

    // No line break near the bound: cut at the bound, as a plain head.
    std::string longLine = "[\n" + std::string(2 * kBound, 'x');
    EXPECT_EQ(ClipboardTextHead::bytesEndingALine(longLine), kBound);
    EXPECT_EQ(ClipboardTextHead::bytesEndingALine("short\ntext"), 10u);
}

TEST(ClipboardTextHeadTest, TheNoticeGivesBothSizesInTheLanguage) {
    EXPECT_EQ(
        ClipboardTextHead::leftOutNotice(kBound, 4'400'000, AppLanguage::english),
        "Only the first 1.0 MB of this text (4.4 MB) is shown here. Copy or paste it to use all of it.");
    const std::string chinese =
        ClipboardTextHead::leftOutNotice(kBound, 4'400'000, AppLanguage::simplifiedChinese);
    EXPECT_NE(chinese.find("4.4 MB"), std::string::npos) << chinese;
    EXPECT_NE(chinese.find("\u590d\u5236\u6216\u7c98\u8d34"), std::string::npos) << chinese;
}

}  // namespace
}  // namespace quorvane
