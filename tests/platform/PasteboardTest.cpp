/*
 * Checks how file lists on the pasteboard become local paths, and how the in-memory pasteboard
 * keeps its single item. A list is split into lines, and each file address on this host is
 * percent-decoded into a path. Other schemes and hosts are skipped. A file address that cannot be
 * decoded, or that holds a NUL or a raw control character, is refused and reported in escaped
 * form. The in-memory pasteboard replaces its whole item on each write, raising changeCount once,
 * and counts content reads apart from reads of the count.
 */
#include <gtest/gtest.h>

#include "platform/Pasteboard.h"
#include "platform/memory/InMemoryPasteboard.h"

namespace quorvane {
namespace {

// Turns the text into raw bytes, the form in which the pasteboard holds a list.
std::vector<std::filesystem::path> pathsOf(const std::string& uriList) {
    return localPathsFromURIList(dataFromString(uriList));
}

TEST(PasteboardTest, UriListKeepsLocalFileUrlsInOrderAndDecodesThem) {
    // One list holds every kind of line: a # comment, an escaped UTF-8 name, another scheme,
    // spaces around an address, an upper-case scheme, LF and CRLF endings, and a fragment after an
    // escaped hash.
    const auto paths = pathsOf(
        "# copied by a file manager\r\n"
        "file:///home/u/My%20Pictures/caf%C3%A9.png\r\n"
        "https://example.org/image.png\r\n"
        "  file://localhost/tmp/b.jpg  \r\n"
        "FILE:///tmp/upper.gif\n"
        "file:///tmp/with%23hash.png#fragment\n");
    // The expected paths follow the list's order, less the https line. %23 decodes to # inside the
    // name, while the bare # starts a fragment that is cut off.
    EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"/home/u/My Pictures/café.png", "/tmp/b.jpg",
                                                         "/tmp/upper.gif", "/tmp/with#hash.png"}));
}

TEST(PasteboardTest, UriListRefusesOtherHostsRelativePathsAndBrokenEscapes) {
    EXPECT_TRUE(pathsOf("file://otherhost/tmp/a.png").empty());
    // localhostile shows the host is compared whole, not by its localhost prefix.
    EXPECT_TRUE(pathsOf("file://localhostile/tmp/a.png").empty());
    EXPECT_TRUE(pathsOf("file:relative/a.png").empty());
    // A % needs two hex digits after it; a cut-off %2 or a %zz makes the whole address unusable.
    EXPECT_TRUE(pathsOf("file:///tmp/a%2").empty());
    EXPECT_TRUE(pathsOf("file:///tmp/a%zz.png").empty());
    // A NUL byte would cut the path short where the file system reads it.
    EXPECT_TRUE(pathsOf("file:///tmp/a%00.png").empty());
    // Raw control characters are refused, while their escapes (other than NUL) are names a file may have.
    for (const char control : {'\0', '\x01', '\t', '\x1B', '\x7F'}) {
        // Each control character sits raw inside the address, and the CRLF after it shows that a
        // line ending is not what refuses it.
        SCOPED_TRACE(static_cast<int>(control));
        EXPECT_TRUE(pathsOf("file:///tmp/a" + std::string(1, control) + "b.png\r\n").empty());
    }
    // The same characters escaped as %0A and %7F pass into the path.
    EXPECT_EQ(pathsOf("file:///tmp/a%0Ab%7F.png"), std::vector<std::filesystem::path>{"/tmp/a\nb\x7F.png"});
    EXPECT_TRUE(pathsOf("").empty());
    // file: followed by a single slash is read as the short form of a local absolute path.
    EXPECT_EQ(pathsOf("file:/tmp/short-form.png"), std::vector<std::filesystem::path>{"/tmp/short-form.png"});
}

TEST(PasteboardTest, ATerminatingNulEndsAListAndANulBeforeMoreTextIsInsideAnAddress) {
    const std::string nul(1, '\0');
    // A single NUL after the last address ends the list rather than joining the address.
    EXPECT_EQ(pathsOf("file:///tmp/bild%20%C3%A4.png" + nul),
              std::vector<std::filesystem::path>{"/tmp/bild \u00E4.png"});
    // Several trailing NULs and a blank line add no entries.
    EXPECT_EQ(pathsOf("file:///tmp/a.png\r\nfile:///tmp/b.png\r\n" + nul + nul + "\r\n"),
              (std::vector<std::filesystem::path>{"/tmp/a.png", "/tmp/b.png"}));

    // A NUL with more text after it on the same line stays inside the address, so that address is
    // refused. It is reported with the NUL escaped as %00, and the next line is still read.
    const auto inside = copiedFilesFromList(
        dataFromString("file:///tmp/a.png" + nul + "b\r\nfile:///tmp/c.png\n"), PasteboardType::fileURLs);
    EXPECT_EQ(inside.paths, std::vector<std::filesystem::path>{"/tmp/c.png"});
    EXPECT_EQ(inside.refused, std::vector<std::string>{"file:///tmp/a.png%00b"});
    // Only file addresses are refused; other schemes and hosts are simply no copied files.
    const auto others = copiedFilesFromList(
        dataFromString("https://example.org/\x01\nfile://otherhost/a\nfile:rel\x1B\nfile:///%zz\n"),
        PasteboardType::fileURLs);
    // The https line, with its raw control byte, and the other host are skipped without being
    // refused. Only file: addresses that fail are listed, their raw bytes escaped.
    EXPECT_TRUE(others.paths.empty());
    EXPECT_EQ(others.refused, (std::vector<std::string>{"file:rel%1B", "file:///%zz"}));
}

// GNOME and MATE lists begin with copy or cut. That line is dropped whether it ends in LF or CRLF,
// and a list without it is read as plain addresses.
TEST(PasteboardTest, FileManagerListsSkipTheirActionLine) {
    const std::string nul(1, '\0');
    for (const char* type : {PasteboardType::gnomeCopiedFiles, PasteboardType::mateCopiedFiles}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(
            copiedFilesFromList(dataFromString("copy\nfile:///tmp/a.png\nfile:///tmp/b%20c.png" + nul), type),
            (CopiedFiles{{"/tmp/a.png", "/tmp/b c.png"}, {}}));
        EXPECT_EQ(copiedFilesFromList(dataFromString("cut\r\nfile:///tmp/a.png"), type),
                  (CopiedFiles{{"/tmp/a.png"}, {}}));
        // A list without an action line still lists its files.
        EXPECT_EQ(copiedFilesFromList(dataFromString("file:///tmp/a.png"), type),
                  (CopiedFiles{{"/tmp/a.png"}, {}}));
        // An action line alone yields no files and no refusals.
        EXPECT_TRUE(copiedFilesFromList(dataFromString("copy\n"), type).empty());
    }
    // In a URI list a line reading "copy" is no file.
    EXPECT_TRUE(copiedFilesFromList(dataFromString("copy\n"), PasteboardType::fileURLs).empty());
}

// In the first item the MATE list wins over the KDE one. In the second, the URI list wins although
// the GNOME list is offered first, so offer order alone does not decide.
TEST(PasteboardTest, TheFirstOfferedFileListIsTheItemsList) {
    InMemoryPasteboard pasteboard;
    pasteboard.replaceItem({{PasteboardType::mateCopiedFiles, dataFromString("copy\nfile:///tmp/mate.png")},
                            {PasteboardType::kdeURIList, dataFromString("file:///tmp/kde.png\r\n")}});
    EXPECT_EQ(pasteboard.fileURLs(), std::vector<std::filesystem::path>{"/tmp/mate.png"});
    pasteboard.replaceItem({{PasteboardType::gnomeCopiedFiles, dataFromString("copy\nfile:///tmp/gnome.png")},
                            {PasteboardType::fileURLs, dataFromString("file:///tmp/uri.png\r\n")}});
    EXPECT_EQ(pasteboard.fileURLs(), std::vector<std::filesystem::path>{"/tmp/uri.png"});
    // A raw DEL in the only list gives no paths, and copiedFiles reports that address with it
    // escaped as %7F.
    pasteboard.replaceItem({{PasteboardType::kdeURIList, dataFromString("file:///tmp/a\x7F.png")}});
    EXPECT_EQ(pasteboard.copiedFiles(), (CopiedFiles{{}, {"file:///tmp/a%7F.png"}}));
}

// Each 22-byte round holds one address, a comment line and a blank line, so the loop stops at a
// multiple of 22 and the path count is the length divided by 22.
TEST(PasteboardTest, UriListOfAMegabyteOfLinesFinishes) {
    std::string list;
    while (list.size() < 1024 * 1024) list += "file:///tmp/%41%42\n#\n\n";
    EXPECT_EQ(pathsOf(list).size(), list.size() / 22);
}

// Both answers are read from whichever item is current, so each new item brings its own file list
// and hint.
TEST(PasteboardTest, FileUrlsAndHintComeFromTheCurrentItem) {
    InMemoryPasteboard pasteboard;
    EXPECT_TRUE(pasteboard.fileURLs().empty());
    pasteboard.replaceItem({{PasteboardType::fileURLs, dataFromString("file:///tmp/a.png\n")}});
    EXPECT_EQ(pasteboard.fileURLs(), std::vector<std::filesystem::path>{"/tmp/a.png"});
    EXPECT_FALSE(pasteboard.carriesPasswordManagerHint());

    pasteboard.replaceItem({{PasteboardType::plainText, dataFromString("hunter2")},
                            {PasteboardType::passwordManagerHint, dataFromString("secret")}});
    EXPECT_TRUE(pasteboard.carriesPasswordManagerHint());
    // Replacing the item dropped the earlier file list.
    EXPECT_TRUE(pasteboard.fileURLs().empty());
}

// writeText puts the text and RTF into one new item with a single changeCount step. The earlier
// PNG is gone, and the HTML left empty adds no type.
TEST(PasteboardTest, InMemoryWritesReplaceTheItemAndMoveTheCountAtOnce) {
    InMemoryPasteboard pasteboard;
    pasteboard.replaceItem({{PasteboardType::png, Data{1, 2, 3}}});
    const auto before = pasteboard.changeCount();

    pasteboard.writeText("héllo", dataFromString("{\\rtf1 x}"), std::nullopt);
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
    EXPECT_EQ(pasteboard.string(), std::optional<std::string>("héllo"));
    EXPECT_EQ(pasteboard.data(PasteboardType::rtf), std::optional<Data>(dataFromString("{\\rtf1 x}")));
    EXPECT_FALSE(pasteboard.hasType(PasteboardType::html));
    EXPECT_FALSE(pasteboard.hasType(PasteboardType::png));

    // Data that is no image is refused and leaves the item alone.
    EXPECT_FALSE(pasteboard.writeImage(Data{9, 9}, PasteboardType::tiff));
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
    EXPECT_EQ(pasteboard.string(), std::optional<std::string>("héllo"));

    // These six bytes are accepted as TIFF where the two-byte data was not. The write replaces the
    // text item wholesale, so the string is gone and tiff is the only type.
    const Data tiff{'I', 'I', 42, 0, 9, 9};
    EXPECT_TRUE(pasteboard.writeImage(tiff, PasteboardType::tiff));
    EXPECT_EQ(pasteboard.changeCount(), before + 2);
    EXPECT_EQ(pasteboard.string(), std::nullopt);
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{PasteboardType::tiff});
}

// Reading changeCount leaves contentReadCount at zero, while reading the string raises it; a
// text/plain type is still returned as the string.
TEST(PasteboardTest, InMemoryCountsContentReadsButNotCountReads) {
    InMemoryPasteboard pasteboard;
    pasteboard.replaceItem({{"text/plain", dataFromString("legacy")}});
    (void)pasteboard.changeCount();
    EXPECT_EQ(pasteboard.contentReadCount(), 0);
    EXPECT_EQ(pasteboard.string(), std::optional<std::string>("legacy"));
    EXPECT_GT(pasteboard.contentReadCount(), 0);
}

}  // namespace
}  // namespace quorvane
