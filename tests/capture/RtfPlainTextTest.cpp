#include <gtest/gtest.h>

#include "capture/RtfPlainText.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

TEST(RtfPlainTextTest, ParagraphsTabsAndEscapesComeThroughWithoutTheTables) {
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n"
        "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
        "{\\colortbl;\\red255\\green255\\blue255;}\n"
        "{\\*\\expandedcolortbl;;}\n"
        "\\pard\\tx560\\pardirnatural\\partightenfactor0\n"
        "\\f0\\fs24 \\cf0 First line\\par\n"
        "Col\\tab two \\{braced\\} back\\\\slash\\line\n"
        "Caf\\'e9 \\'80 \\emdash  done}";
    EXPECT_EQ(rtfPlainText(rtf), "First line\nCol\ttwo {braced} back\\slash\nCafé € — done");
}

TEST(RtfPlainTextTest, UnicodeSkipsItsFallbackAndJoinsSurrogates) {
    EXPECT_EQ(rtfPlainText("{\\rtf1\\uc1 \\u20320?\\u22909?}"), "你好");
    EXPECT_EQ(rtfPlainText("{\\rtf1\\uc2 \\u-10179\\'3f\\'3f\\u-8704xy!}"), "\U0001F600!");
    EXPECT_EQ(rtfPlainText("{\\rtf1{\\uc0 \\u233}e\\u233?}"), "\u00E9e\u00E9");
}

TEST(RtfPlainTextTest, FieldResultsStayWhileInstructionsPicturesAndOptionalGroupsGo) {
    EXPECT_EQ(rtfPlainText("{\\rtf1 See {\\field{\\*\\fldinst{HYPERLINK \"https://example.org\"}}"
                           "{\\fldrslt{\\ul example}}} now.}"),
              "See example now.");
    EXPECT_EQ(
        rtfPlainText("{\\rtf1 a{\\pict\\pngblip 89504e47}b{\\*\\unknowndest hidden}c{\\info{\\title T}}d}"),
        "abcd");
    EXPECT_EQ(rtfPlainText("{\\rtf1 x\\bin4 {}}}y}"), "xy");
}

TEST(RtfPlainTextTest, EscapedBytesAreReadInTheDeclaredCodePage) {
    EXPECT_EQ(rtfPlainText("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, \\'ec\\'e8\\'f0}"),
              "Привет, мир");
    // Shift-JIS: two bytes a character, the second one escaped or, in the ASCII range, written as it is.
    EXPECT_EQ(
        rtfPlainText("{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b\\'8c\\'ea\\par \\'83e\\'83X\\'83g ok}"),
        "日本語\nテスト ok");
    // A font's character set overrides the document's code page inside the groups that use the font.
    EXPECT_EQ(rtfPlainText("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                           "{\\f1\\fnil\\fcharset204 Times;}{\\f2\\fnil\\fcharset128 MS Gothic;}}"
                           "Caf\\'e9 {\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2} {\\f2\\'93\\'fa}\\'e9}"),
              "Café Привет 日é");
    // The default font's character set holds before any font is chosen.
    EXPECT_EQ(rtfPlainText("{\\rtf1\\ansi\\deff1{\\fonttbl\\f1\\fcharset204 Times;}\\'e4\\'e0}"), "да");
}

TEST(RtfPlainTextTest, AnUnknownCodePageIsReadAsWindows1252AndNamedOnce) {
    testing::LogCapture log;
    EXPECT_EQ(rtfPlainText("{\\rtf1\\ansicpg77777 Caf\\'e9{\\ansicpg77778 \\'80}}"), "Café€");
    EXPECT_EQ(log.count("code page"), 1u);
    EXPECT_TRUE(log.contains("WARNING", "77777"));
}

TEST(RtfPlainTextTest, MalformedAndHostileInputFinishes) {
    EXPECT_EQ(rtfPlainText("}}}{\\rtf1 ok\\"), "ok");
    EXPECT_EQ(rtfPlainText("{\\rtf1 \\'zz\\'4"), "zz4");  // a broken escape reads as text
    EXPECT_EQ(rtfPlainText("{\\rtf1 \\bin999999 cut}"), "");
    const std::size_t megabyte = 1024 * 1024;
    EXPECT_EQ(rtfPlainText(std::string(megabyte, '{') + "deep"), "deep");
    std::string words;
    while (words.size() < megabyte) words += "\\abcdefghijklmnopqrstuvwxyzabcdefghijklmnop123456789012345 ";
    EXPECT_EQ(rtfPlainText(words).find("\\"), std::string::npos);
    // Lone lead bytes, and code pages changing at every byte.
    std::string leads = "{\\rtf1\\ansicpg932 ";
    while (leads.size() < megabyte) leads += "\\'82";
    EXPECT_FALSE(rtfPlainText(leads).empty());
    std::string switching = "{\\rtf1{\\fonttbl{\\f1\\fcharset204 a;}{\\f2\\fcharset128 b;}}";
    while (switching.size() < megabyte)
        switching += "{\\f1\\'e4}{\\f2\\'82}\\ansicpg" + std::to_string(switching.size()) + "\\'e9";
    EXPECT_NE(rtfPlainText(switching).find("д"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
