#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/clipboard/ByteExactUtf8.h"

namespace quorvane {
namespace {

// The direct conversions must give the text the UTF-16 round trip gives, byte for byte.
TEST(ByteExactUtf8Test, DirectUtf8MatchesTheRoundTripForValidAndBrokenBytes) {
    const std::vector<std::string> samples = {
        "",
        "plain words",
        std::string("nul\0inside", 10),
        "\xEF\xBB\xBF"
        "starts with a byte-order mark",
        "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA e\xCC\x81",
        "\xEF\xBF\xBE \xEF\xBF\xBF \xEF\xB7\x90 \xF4\x8F\xBF\xBF",  // noncharacters and U+10FFFF
        "\xED\xA0\x80 encoded surrogate",
        "\xC0\xAF overlong slash",
        "\xE0\x80\xAF overlong three",
        "\xF4\x90\x80\x80 beyond U+10FFFF",
        "\x80 lone continuation",
        "cut short \xE4\xB8",
        "\xFF\xFE bytes never in UTF-8",
    };
    for (const std::string& sample : samples) {
        const std::string expected = byteExactUtf8(sample).toStdString();
        EXPECT_EQ(byteExactUtf8Text(sample), expected) << sample;
    }
    // Valid text is taken as it is, broken bytes are replaced.
    EXPECT_EQ(byteExactUtf8Text(samples[3]), samples[3]);
    EXPECT_EQ(byteExactUtf8Text("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ByteExactUtf8Test, Latin1BecomesTheSameUtf8AsThroughQString) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
    const std::string expected =
        QString::fromLatin1(every.data(), static_cast<qsizetype>(every.size())).toStdString();
    EXPECT_EQ(latin1AsUtf8(every), expected);
    EXPECT_EQ(latin1AsUtf8(""), "");
}

}  // namespace
}  // namespace quorvane
