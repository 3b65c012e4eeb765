#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classification/ClipboardContentDetectors.h"
#include "classification/IcuReference.h"

namespace quorvane {
namespace {

using D = ClipboardContentDetectors;
using testing::icuFinds;
using testing::TextGenerator;

struct Sample {
    const char* text;
    bool expected;
};

void expectSamples(bool (*detector)(std::string_view), const std::vector<Sample>& samples) {
    for (const auto& sample : samples) {
        EXPECT_EQ(detector(sample.text), sample.expected) << sample.text;
    }
}

TEST(ClipboardContentDetectorsTest, HttpLinkIsTheWholeTextOnly) {
    EXPECT_EQ(D::detectHTTPURL("https://example.com/a")->path, "/a");
    EXPECT_FALSE(D::detectHTTPURL("see https://example.com/a"));
}

TEST(ClipboardContentDetectorsTest, GitHubReferencesNeedOwnerRepositoryKindAndNumber) {
    using R = D::GitHubReference;
    const std::vector<std::pair<const char*, std::optional<R>>> samples = {
        {"https://github.com/apple/swift/pull/12", R::pullRequest},
        {"https://www.github.com/apple/swift/pull/12/files", R::pullRequest},
        {"https://github.com/org/repo/issues/7", R::issue},
        {"https://github.com/org/repo/ISSUES/7", R::issue},
        {"https://github.com/org/repo/pull/+12", R::pullRequest},
        {"https://github.com/org/repo/issues/-3", R::issue},
        {"https://github.com/org/repo/pull/abc", std::nullopt},
        {"https://github.com/org/repo/pull", std::nullopt},
        {"https://github.com/org/repo", std::nullopt},
        {"https://github.com/org/repo/pull/+-1", std::nullopt},
        {"https://github.com/org/repo/pull/99999999999999999999", std::nullopt},
        {"https://gitlab.com/org/repo/pull/12", std::nullopt},
        {"https://notgithub.com/org/repo/pull/12", std::nullopt},
        {"github.com/org/repo/pull/12", std::nullopt},
    };
    for (const auto& [text, expected] : samples) EXPECT_EQ(D::detectGitHubReference(text), expected) << text;
}

TEST(ClipboardContentDetectorsTest, EmailAddresses) {
    expectSamples(D::isEmailAddress, {{"jane.doe+tag@example.co.uk", true},
                                      {"JOHN_SMITH%X@MAIL.EXAMPLE.COM", true},
                                      {"a@b.cd", true},
                                      {"a@b.c", false},
                                      {"@example.com", false},
                                      {"a@@example.com", false},
                                      {"jane doe@example.com", false},
                                      {"jane@example", false},
                                      {"jane@example.c0m", false},
                                      {"jane@.com", false},
                                      {"mailto:jane@example.com", false}});
}

TEST(ClipboardContentDetectorsTest, EmailAgreesWithTheOriginalPattern) {
    TextGenerator generator(
        {"a", "Z", "0", ".", "@", "-", "_", "%", "+", " ", "\xC5\xBF", "\xE2\x84\xAA", "\xC3\xA9"}, 10);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = generator.next();
        EXPECT_EQ(D::isEmailAddress(text),
                  icuFinds(R"(^[A-Z0-9._%+\-]+@[A-Z0-9.\-]+\.[A-Z]{2,}$)", text, UREGEX_CASE_INSENSITIVE))
            << text;
    }
}

TEST(ClipboardContentDetectorsTest, IPv4AddressesAreDigitsOnly) {
    expectSamples(D::isIPv4Address, {{"192.168.0.1", true},
                                     {"0.0.0.0", true},
                                     {"255.255.255.255", true},
                                     {"192.168.00.1", false},
                                     {"256.1.1.1", false},
                                     {"1.2.3", false},
                                     {"1.2.3.4.5", false},
                                     {"1..2.3", false},
                                     {"+1.+2.+3.+4", false},
                                     {"-0.1.2.3", false},
                                     {"1.2.3.4 ", false},
                                     {"a.b.c.d", false}});
}

TEST(ClipboardContentDetectorsTest, CanonicalUuidsOnly) {
    expectSamples(D::isUUID, {{"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", true},
                              {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", true},
                              {"E621E1F8C36C495A93FC0C247A3E6E5F", false},
                              {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", false},
                              {"G621E1F8-C36C-495A-93FC-0C247A3E6E5F", false}});
}

TEST(ClipboardContentDetectorsTest, JsonNeedsAnObjectOrArray) {
    expectSamples(D::isJSON, {{"{}", true},
                              {"[1, 2]", true},
                              {R"({"user": {"id": 7, "tags": ["a", "b"], "ok": true, "n": null}})", true},
                              {"42", false},
                              {R"("text")", false},
                              {"{} word", false},
                              {"{'a': 1}", false},
                              {R"({"a": 1,})", false},
                              {R"({"a": 01})", false},
                              {R"(["\ud800"])", false},
                              {R"(["\ud83d\ude00"])", true}});
}

TEST(ClipboardContentDetectorsTest, JsonLinesNeedTwoParsedLines) {
    expectSamples(D::isJSONLines, {{"{}\n\n[1]", true},
                                   {"{\"a\":1}\r\n{\"a\":2}", true},
                                   {"  {\"a\":1}  \n\t[2]\t", true},
                                   {"{}", false},
                                   {"{}\nnot json", false},
                                   {"1\n2", false},
                                   {"{}\n\n\n", false}});
}

TEST(ClipboardContentDetectorsTest, SqlStatements) {
    expectSamples(D::isSQLStatement, {{"SELECT * FROM t", true},
                                      {"delete from t", true},
                                      {"drop table t", true},
                                      {"create x;", true},
                                      {"WITH x AS (SELECT 1) SELECT * FROM x", true},
                                      {"update users set name = 'a' where id = 1", true},
                                      {"select", false},
                                      {"selection from t", false},
                                      {"drop\ttable t", false},
                                      {"select 1", false},
                                      {"  TRUNCATE table t", true},
                                      {"truncated table t", false},
                                      {"truncate;", false},
                                      {"please select from t", false}});
}

TEST(ClipboardContentDetectorsTest, MarkdownMarkers) {
    expectSamples(D::isMarkdown, {{"# Title", true},
                                  {"intro\n- item", true},
                                  {"1. first", true},
                                  {"see [docs](https://example.com)", true},
                                  {"```\ncode\n```", true},
                                  {"> quoted", true},
                                  {"#Title", false},
                                  {"####### seven", false},
                                  {"a - b", false},
                                  {"[]()", false},
                                  {"[a]()", false},
                                  {"``````", true},
                                  {"`````", false},
                                  {"plain text", false}});
}

TEST(ClipboardContentDetectorsTest, MarkdownAgreesWithTheOriginalPatterns) {
    const std::vector<std::string> patterns = {R"((?m)^#{1,6}\s+\S+)", R"((?m)^[-*+]\s+\S+)",
                                               R"((?m)^\d+\.\s+\S+)",  R"(\[[^\]]+\]\([^)]+\))",
                                               "```[\\s\\S]*```",      R"((?m)^>\s+\S+)"};
    const auto original = [&](const std::string& text) {
        for (const auto& pattern : patterns) {
            if (icuFinds(pattern, text)) return true;
        }
        return false;
    };
    TextGenerator generator({"[", "]", "(", ")", "a", " ", "\n", "\r", "#", "-", "1", ".", "`", ">",
                             "\xD9\xA3", "\xE2\x80\xA8", "*", "\f", "\xC2\x85"},
                            12);
    for (int i = 0; i < 30000; ++i) {
        const std::string text = generator.next();
        EXPECT_EQ(D::isMarkdown(text), original(text)) << text;
    }
    // Long runs of plain letters with the bytes next to the line breaks' range, which are passed eight at a
    // time: every line break inside a run must still start a line.
    TextGenerator runs({"abcdefgh", "abcdefgh", "abcdefgh", "abc", "a", " ", "\n", "\x0B", "\f", "\r", "\t",
                        "\x0E", "\x7F", "#", "-", "1.", "\xC2\x85", "\xE2\x80\xA9", "\xC3\xA9"},
                       40);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = runs.next();
        EXPECT_EQ(D::isMarkdown(text), original(text)) << text;
    }
}

TEST(ClipboardContentDetectorsTest, HtmlElementsAndSelfClosingTags) {
    expectSamples(D::isHTML, {{"<br/>", true},
                              {"<br />", true},
                              {"<p>Hello <b>world</b></p>", true},
                              {"<div class=\"x\">\n  text\n</div>", true},
                              {"<my-widget:x>a</my-widget:x>", true},
                              {"<p>text</div>", false},
                              {"<p>", false},
                              {"<div>", false},
                              {"<br>", false},
                              {"<br >", false},
                              {"text <p>x</p>", false},
                              {"<1p>x</1p>", false},
                              {"<img src=\"a>b\" />", false}});
}

TEST(ClipboardContentDetectorsTest, HtmlAgreesWithTheOriginalPatterns) {
    TextGenerator generator({"<", ">", "/", "a", "b", " ", "\n", "-", ":", "1", "\xE3\x80\x80"}, 12);
    for (int i = 0; i < 30000; ++i) {
        const std::string text = "<" + generator.next();
        const bool original = icuFinds(R"(^<([A-Za-z][A-Za-z0-9:-]*)(?:\s[^>]*)?>[\s\S]*</\1>$)", text) ||
                              icuFinds(R"(^<([A-Za-z][A-Za-z0-9:-]*)(?:\s[^>]*)?/\s*>$)", text);
        // The pattern's "$" also matches before a final line break; the classifier trims those away first.
        if (!text.empty() && text.back() == '\n') continue;
        EXPECT_EQ(D::isHTML(text), original) << text;
    }
}

TEST(ClipboardContentDetectorsTest, JwtWithDecodableHeaderAndPayload) {
    const std::string token =
        "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIn0."
        "SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c";
    EXPECT_TRUE(D::detectJWT(token));
    EXPECT_TRUE(D::detectJWT("Bearer " + token));
    EXPECT_TRUE(D::detectJWT("bEaReR \t" + token));
    EXPECT_TRUE(D::detectJWT("eyJhbGciOiJIUzI1NiJ9..eyJhIjoxfQ..sig"));  // doubled dots collapse
    EXPECT_FALSE(D::detectJWT("eyJhbGciOiJIUzI1NiJ9.bm90IGpzb24.sig"));  // payload "not json"
    EXPECT_FALSE(D::detectJWT("eyJhbGciOiJIUzI1NiJ9.eyJhIjoxfQ"));
    EXPECT_FALSE(D::detectJWT("a.b.c"));
    EXPECT_TRUE(D::detectJWT(".eyJhbGciOiJIUzI1NiJ9.eyJhIjoxfQ.sig."));  // dots at the ends are no pieces
    EXPECT_FALSE(D::detectJWT("eyJhbGciOiJIUzI1NiJ9.eyJhIjoxfQ.sig.more"));
}

TEST(ClipboardContentDetectorsTest, FilePaths) {
    expectSamples(D::isFilePath, {{"/usr/local/bin", true},
                                  {"./a", true},
                                  {"../a/", true},
                                  {"/", true},
                                  {"/home/jane/My Documents/report.pdf", true},
                                  {"usr/bin", false},
                                  {"/a//b", false},
                                  {"/http://x", false},
                                  {"~/notes", false}});
}

TEST(ClipboardContentDetectorsTest, Base64RejectsWordsCodesAndPaths) {
    expectSamples(D::isBase64, {{"SGVsbG8sIFdvcmxkIQ==", true},
                                {"SGVsbG8sIFdvcmxkIQ", true},
                                {"aGVsbG8gd29ybGQgZnJvbSBxdW9ydmFuZQ==", true},
                                {"+/+/+/+/+/+/+/+/", false},
                                {"SGVsbG8/V29ybGQ+MTIz", true},
                                {"YWJjZGVm/2hpamts", false},
                                {"PDw_Pz4-PDw_Pz4-", true},
                                {"user_identifier1", false},
                                {"src/main/java", false},
                                {"ABCDEF123456", false},
                                {"SGVsbG8g V29ybGQ=", false},
                                {"SGVsbG8.V29ybGQ=", false},
                                {"SGVsbG8=", false},
                                {"SGVsbG8sIFdvcmxkIR==", false},
                                {"my-component-name", false},
                                {"abcdefghijkl-mnop", false},
                                {"/SGVsbG8sIFdvcmxkIQ==", false},
                                {"abcdefghijklmnop", false}});
}

TEST(ClipboardContentDetectorsTest, CurlCommandsAreLowerCase) {
    expectSamples(D::isCurlCommand, {{"curl -X GET https://example.com", true},
                                     {"curl\thttps://example.com", true},
                                     {"curl", false},
                                     {"curlx -X", false},
                                     {"Curl -X GET x", false}});
}

TEST(ClipboardContentDetectorsTest, HostileMegabyteInputsFinish) {
    const std::size_t size = 1 << 20;
    const std::vector<std::string> inputs = {
        std::string(size, '['),
        std::string(size, '{'),
        std::string(size / 2, '[') + std::string(size / 2, ']'),
        std::string(size, '"'),
        std::string(size, '\\'),
        std::string(size, ' '),
        "#" + std::string(size, ' '),
        "<a" + std::string(size, ' '),
        std::string(size, 'a') + "@",
        [&] {
            std::string s;
            while (s.size() < size) s += "[a](";
            return s;
        }(),
        [&] {
            std::string s;
            while (s.size() < size) s += "{\"a\":";
            return s;
        }(),
    };
    for (const auto& input : inputs) {
        EXPECT_FALSE(D::isJSON(input));
        EXPECT_FALSE(D::isJSONLines(input));
        EXPECT_FALSE(D::isHTML(input));
        EXPECT_FALSE(D::isEmailAddress(input));
        EXPECT_FALSE(D::detectJWT(input));
        D::isMarkdown(input);
        D::isBase64(input);
        D::isSQLStatement(input);
        D::detectHTTPURL(input);
    }
}

}  // namespace
}  // namespace quorvane
