#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/Sha256.h"
#include "capture/ClipboardPayloadReader.h"
#include "history/ClipboardHistoryFingerprint.h"
#include "platform/memory/InMemoryImageDecoder.h"
#include "platform/memory/InMemoryImageProbe.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

// Blobs that start with a real signature, told apart by a tag.
Data pngBlob(const std::string& tag) {
    return dataFromString(std::string("\x89PNG\r\n\x1A\n", 8) + tag);
}
Data tiffBlob(const std::string& tag) {
    return dataFromString(std::string("II*\0", 4) + tag);
}
Data jpegBlob(const std::string& tag) {
    return dataFromString("\xFF\xD8\xFF" + tag);
}
Data bmpBlob(const std::string& tag) {
    return dataFromString("BM" + tag);
}

ImageDimensions pixels(std::int64_t width, std::int64_t height) {
    return {{ImagePixelSize{width, height}}};
}

// The repeat test's fingerprint of the item a monitor takes as seen, as the monitor takes it.
std::optional<std::string> takenAsSeen(const ClipboardPayloadReader& reader, const Pasteboard& pasteboard) {
    const auto fingerprint = reader.seenFingerprint(pasteboard)();
    // The same as a read of the whole item gives.
    const auto content = reader.readFingerprintedContent(pasteboard);
    EXPECT_EQ(fingerprint,
              content ? std::optional(ClipboardPayloadReader::repeatFingerprint(*content)) : std::nullopt);
    return fingerprint;
}

// A pasteboard that shares its text, and counts the copies of it that are asked for.
class SharingPasteboard final : public InMemoryPasteboard {
public:
    std::optional<std::string> string() const override {
        ++copies;
        return InMemoryPasteboard::string();
    }
    std::shared_ptr<const std::string> sharedString() const override { return shared; }
    std::shared_ptr<const std::string> shared;
    mutable int copies = 0;
};

class ClipboardPayloadReaderTest : public ::testing::Test {
protected:
    static constexpr std::int64_t limit = 1000;

    // Registers an image blob the probe can read.
    Data image(Data bytes, std::int64_t width = 4, std::int64_t height = 3) {
        probe.setDimensions(bytes, pixels(width, height));
        return bytes;
    }
    std::optional<ClipboardMonitoredPayload> read(bool textEnabled = true, bool imageEnabled = true) {
        return reader.readMonitoredPayload(pasteboard, limit, textEnabled, imageEnabled);
    }
    std::filesystem::path writeFile(const std::string& name, const Data& bytes) {
        const auto path = directory / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void copyFiles(const std::vector<std::filesystem::path>& paths) {
        std::string list;
        for (const auto& path : paths) list += "file://" + path.string() + "\r\n";
        pasteboard.replaceItem({{PasteboardType::fileURLs, dataFromString(list)},
                                {PasteboardType::plainText, dataFromString(paths.front().string())}});
    }

    InMemoryPasteboard pasteboard;
    InMemoryImageProbe probe;
    InMemoryImageDecoder decoder;
    ClipboardPayloadReader reader{probe, decoder};
    testing::LogCapture log;
    testing::TemporaryDirectory directory;
};

TEST_F(ClipboardPayloadReaderTest, PngIsTakenAsItIsUnlessItIsSmallerThanTwoByTwo) {
    const Data png = image(pngBlob("wide"), 2, 2);
    pasteboard.replaceItem({{PasteboardType::png, png}, {PasteboardType::plainText, dataFromString("alt")}});
    auto payload = read();
    ASSERT_TRUE(payload && payload->image());
    EXPECT_EQ(payload->image()->imageData, png);
    EXPECT_EQ(payload->image()->dimensions, pixels(2, 2));
    EXPECT_EQ(payload->fingerprint, sha256Hex(png));

    const Data dot = image(pngBlob("dot"), 1, 1);
    pasteboard.replaceItem({{PasteboardType::png, dot}});
    EXPECT_EQ(read(), std::nullopt);
    pasteboard.replaceItem(
        {{PasteboardType::png, dot}, {PasteboardType::plainText, dataFromString("caption")}});
    payload = read();
    ASSERT_TRUE(payload && payload->text());
    EXPECT_EQ(payload->text()->plainText, "caption");
    EXPECT_EQ(decoder.decodeCount(), 0);
}

TEST_F(ClipboardPayloadReaderTest, TiffIsStoredAsPngAndAsTiffWhenEncodingFails) {
    const Data tiff = image(tiffBlob("scan"));
    decoder.setPngData(tiff, pngBlob("from-tiff"));
    pasteboard.replaceItem({{PasteboardType::tiff, tiff}});
    auto payload = read();
    ASSERT_TRUE(payload && payload->image());
    EXPECT_EQ(payload->image()->imageData, pngBlob("from-tiff"));
    EXPECT_EQ(payload->fingerprint, sha256Hex(pngBlob("from-tiff")));

    const Data stubborn = image(tiffBlob("stubborn"));
    pasteboard.replaceItem({{PasteboardType::tiff, stubborn}});
    payload = read();
    ASSERT_TRUE(payload && payload->image());
    EXPECT_EQ(payload->image()->imageData, stubborn);
}

TEST_F(ClipboardPayloadReaderTest, OtherImageDataIsConvertedOnlyWhenTheFirstOfferedOneDecodes) {
    const Data bmp = image(bmpBlob("icon"));
    decoder.setPngData(bmp, pngBlob("from-bmp"));
    pasteboard.replaceItem({{"image/bmp", bmp}, {"image/gif", image(dataFromString("GIF89a"))}});
    auto payload = read();
    ASSERT_TRUE(payload && payload->image());
    EXPECT_EQ(payload->image()->imageData, pngBlob("from-bmp"));

    pasteboard.replaceItem({{"image/x-unknown", dataFromString("garbage")}, {"image/bmp", bmp}});
    EXPECT_EQ(read(false, true), std::nullopt);
}

TEST_F(ClipboardPayloadReaderTest, OversizedImageIsRefusedBeforeDecodingAndItsTextIsNotTakenInstead) {
    Data tiff = tiffBlob("large");
    tiff.resize(limit + 1, 0x20);
    image(tiff, 800, 600);
    pasteboard.replaceItem(
        {{PasteboardType::tiff, tiff}, {PasteboardType::plainText, dataFromString("text")}});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(decoder.decodeCount(), 0);
    EXPECT_TRUE(log.contains("WARNING",
                             "Ignored clipboard image larger than limit: imageType=tiff, "
                             "actualBytes=1001, maxBytes=1000"));

    // A conversion that grows past the limit is refused too.
    const Data small = image(tiffBlob("small"));
    Data grown = pngBlob("grown");
    grown.resize(limit + 5, 0);
    decoder.setPngData(small, grown);
    pasteboard.replaceItem({{PasteboardType::tiff, small}});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(log.contains("WARNING", "imageType=png, actualBytes=1005, maxBytes=1000"));

    // With image capture off the same item's text is captured.
    pasteboard.replaceItem(
        {{PasteboardType::tiff, tiff}, {PasteboardType::plainText, dataFromString("text")}});
    const auto payload = read(true, false);
    ASSERT_TRUE(payload && payload->text());
    EXPECT_EQ(payload->text()->plainText, "text");
}

TEST_F(ClipboardPayloadReaderTest, TextSizeCountsAllThreeFormsAndTheLimitIsInclusive) {
    const std::string rtf = "{\\rtf1 abc}";
    const std::string html = "<b>abc</b>";
    std::string plain(static_cast<std::size_t>(limit) - rtf.size() - html.size(), 'x');
    pasteboard.replaceItem({{PasteboardType::plainText, dataFromString(plain)},
                            {PasteboardType::rtf, dataFromString(rtf)},
                            {PasteboardType::html, dataFromString(html)}});
    auto payload = read();
    ASSERT_TRUE(payload && payload->text());
    EXPECT_EQ(payload->text()->byteCount(), static_cast<std::size_t>(limit));
    EXPECT_EQ(payload->text()->rtfData, dataFromString(rtf));

    plain.push_back('y');
    pasteboard.replaceItem({{PasteboardType::plainText, dataFromString(plain)},
                            {PasteboardType::rtf, dataFromString(rtf)},
                            {PasteboardType::html, dataFromString(html)}});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(log.contains("WARNING", "Ignored clipboard item larger than limit"));
    EXPECT_EQ(read(false, true), std::nullopt);
}

TEST_F(ClipboardPayloadReaderTest, FormsGivenUpForTheirSizeWhileReadingAreRefusedLikeFormsReadWhole) {
    // The HTML alone passed the limit: the text forms count together, so the item's text goes too.
    pasteboard.replaceItem({{PasteboardType::plainText, dataFromString("small text")}},
                           {{PasteboardType::html, OversizedRepresentation{5000, {}}}});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(log.count("Ignored clipboard item larger than limit"), 1u);
    EXPECT_EQ(takenAsSeen(reader, pasteboard), std::nullopt);

    // An image stopped part way: its warning names the format its first bytes show, and the text it also
    // offers is not taken instead; with image capture off that text is what is captured.
    const auto bigJpeg = OversizedRepresentation{1'048'577, jpegBlob("head")};
    pasteboard.replaceItem({{PasteboardType::plainText, dataFromString("caption")}},
                           {{PasteboardType::jpeg, bigJpeg}});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(log.contains("WARNING",
                             "Ignored clipboard image larger than limit: imageType=jpeg, "
                             "actualBytes=1048577, maxBytes=1000"));
    const auto caption = read(true, false);
    ASSERT_TRUE(caption && caption->text());
    EXPECT_EQ(caption->text()->plainText, "caption");

    // A PNG given up wins over a TIFF that was read, as a PNG read whole would.
    const Data tiff = image(tiffBlob("fits"));
    pasteboard.replaceItem({{PasteboardType::tiff, tiff}},
                           {{PasteboardType::png, OversizedRepresentation{4096, pngBlob("x")}}});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(log.contains("WARNING", "imageType=png, actualBytes=4096"));

    // Copied files are never text, so a file list with an oversized name list is skipped without a warning.
    log.clear();
    pasteboard.replaceItem({{PasteboardType::fileURLs, dataFromString("file:///tmp/a.txt\r\n")}},
                           {{PasteboardType::itemText, OversizedRepresentation{5000, {}}}});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(log.count("larger than limit"), 0u);
}

TEST_F(ClipboardPayloadReaderTest, ACopiedFileWhoseAddressHoldsAControlCharacterStoresNothingAndIsLogged) {
    writeFile("a.png", image(pngBlob("a")));
    const std::string address = "file://" + (directory / "a.png").string();
    for (const std::string& list : {address + std::string(1, '\0') + ".png\r\n", address + "\x01\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(list));
        pasteboard.replaceItem({{PasteboardType::fileURLs, dataFromString(list)},
                                {PasteboardType::plainText, dataFromString("notes \u00FC")}});
        EXPECT_EQ(read(), std::nullopt);
        EXPECT_EQ(read(true, false), std::nullopt);
        EXPECT_EQ(takenAsSeen(reader, pasteboard), std::nullopt);
    }
    EXPECT_EQ(log.count("Ignored copied files whose address names no file: " + address + "%00.png"), 2u);
    EXPECT_EQ(log.count("Ignored copied files whose address names no file: " + address + "%01"), 2u);
}

TEST_F(ClipboardPayloadReaderTest, EachFileManagersListOfOneCopiedPictureGivesTheFilesBytes) {
    const Data png = image(pngBlob("bild"));
    writeFile("bild \u00E4.png", png);
    const std::string address = "file://" + directory.path().string() + "/bild%20%C3%A4.png";
    const std::string path = (directory / "bild \u00E4.png").string();
    const std::vector<std::vector<std::pair<std::string, std::string>>> offers = {
        // PCManFM: no line break, a NUL after the last address, and no text.
        {{PasteboardType::fileURLs, address + std::string(1, '\0')},
         {PasteboardType::gnomeCopiedFiles, "copy\n" + address + std::string(1, '\0')}},
        // Thunar, Nemo and Nautilus: CRLF, the GNOME list and the path as text.
        {{PasteboardType::gnomeCopiedFiles, "copy\n" + address},
         {PasteboardType::fileURLs, address + "\r\n"},
         {PasteboardType::plainText, path}},
        // Caja: MATE's own list first.
        {{PasteboardType::mateCopiedFiles, "copy\n" + address}, {PasteboardType::plainText, path}},
        // A list offered only in one of the other forms.
        {{PasteboardType::gnomeCopiedFiles, "cut\n" + address + "\n"}, {PasteboardType::plainText, path}},
        {{PasteboardType::kdeURIList, address + "\r\n"}, {PasteboardType::plainText, path}},
    };
    for (const auto& offer : offers) {
        SCOPED_TRACE(::testing::PrintToString(offer));
        InMemoryPasteboard::Representations item;
        for (const auto& [type, bytes] : offer) item.emplace_back(type, dataFromString(bytes));
        pasteboard.replaceItem(item);
        const auto payload = read();
        ASSERT_TRUE(payload && payload->image());
        EXPECT_EQ(payload->image()->imageData, png);
        EXPECT_EQ(takenAsSeen(reader, pasteboard), payload->fingerprint);
        // The path is never taken as text instead.
        EXPECT_EQ(read(true, false), std::nullopt);
    }
    EXPECT_EQ(log.count("Ignored copied files"), 0u);
}

TEST_F(ClipboardPayloadReaderTest, ARichFormEndingInANulGivesItsTextWithoutIt) {
    const std::string nul(1, '\0');
    const Data html = dataFromString("<p>Gr\u00FC\u00DFe</p>" + nul);
    pasteboard.replaceItem({{PasteboardType::html, html}});
    auto payload = read();
    ASSERT_TRUE(payload && payload->text());
    EXPECT_EQ(payload->text()->plainText, "Gr\u00FC\u00DFe");
    // The form itself is kept as it was offered.
    EXPECT_EQ(payload->text()->htmlData, html);

    const Data rtf = dataFromString("{\\rtf1\\ansi Caf\\'e9}\n" + nul + nul);
    pasteboard.replaceItem({{PasteboardType::rtf, rtf}});
    payload = read();
    ASSERT_TRUE(payload && payload->text());
    EXPECT_EQ(payload->text()->plainText, "Caf\u00E9");
    EXPECT_EQ(payload->text()->rtfData, rtf);
}

TEST_F(ClipboardPayloadReaderTest, TextFingerprintSeparatesTheFormsAndBlankTextHasNone) {
    const auto fingerprint = [](const ClipboardTextPayload& payload) {
        return ClipboardPayloadReader::textPayloadFingerprint(payload,
                                                              clipboardTextFingerprint(payload.plainText));
    };
    const ClipboardTextPayload plain{"abc", std::nullopt, std::nullopt};
    const ClipboardTextPayload bold{"abc", dataFromString("{\\rtf1 \\b abc}"), std::nullopt};
    const ClipboardTextPayload italic{"abc", dataFromString("{\\rtf1 \\i abc}"), std::nullopt};
    const ClipboardTextPayload moved{"ab", std::nullopt, dataFromString("c")};
    EXPECT_NE(fingerprint(bold), fingerprint(italic));
    EXPECT_NE(fingerprint(plain), fingerprint(moved));
    EXPECT_NE(fingerprint(plain), fingerprint(bold));

    // The entry is stored with the plain text's own fingerprint, so a copy in bold replaces the plain one.
    pasteboard.replaceItem(
        {{PasteboardType::plainText, dataFromString("abc")}, {PasteboardType::rtf, *bold.rtfData}});
    const auto payload = read();
    ASSERT_TRUE(payload && payload->text());
    EXPECT_EQ(payload->fingerprint, fingerprint(bold));
    EXPECT_EQ(payload->fingerprint, takenAsSeen(reader, pasteboard));
    EXPECT_EQ(payload->duplicateFingerprint, clipboardTextFingerprint("abc"));

    pasteboard.replaceItem({{PasteboardType::plainText, dataFromString(" \n\t\u00A0\u2028 ")}});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(takenAsSeen(reader, pasteboard), std::nullopt);
}

TEST_F(ClipboardPayloadReaderTest, RichTextWithoutPlainTextTakesTheRtfThenTheHtml) {
    pasteboard.replaceItem(
        {{PasteboardType::rtf, dataFromString("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}Caf\\'e9}")}});
    auto payload = read();
    ASSERT_TRUE(payload && payload->text());
    EXPECT_EQ(payload->text()->plainText, "Café");

    const Data html = dataFromString("<p>Hello&nbsp;<b>world</b></p>");
    pasteboard.replaceItem({{PasteboardType::rtf, dataFromString("{\\rtf1{\\fonttbl{\\f0 Arial;}}}")},
                            {PasteboardType::html, html}});
    payload = read();
    ASSERT_TRUE(payload && payload->text());
    EXPECT_EQ(payload->text()->plainText, "Hello\u00A0world");
    EXPECT_EQ(payload->text()->htmlData, html);
    EXPECT_TRUE(payload->text()->rtfData.has_value());
}

TEST_F(ClipboardPayloadReaderTest, OneCopiedImageFileIsTakenWithItsOwnBytes) {
    const Data jpeg = image(jpegBlob("holiday-photo"), 1, 1);  // files have no minimum size
    const auto photo = writeFile("photo.jpg", jpeg);
    copyFiles({photo});
    auto payload = read();
    ASSERT_TRUE(payload && payload->image());
    EXPECT_EQ(payload->image()->imageData, jpeg);
    EXPECT_EQ(takenAsSeen(reader, pasteboard), payload->fingerprint);

    // Two files, or a file that is no image: nothing at all, not even the path as text.
    copyFiles({photo, writeFile("second.jpg", image(jpegBlob("second")))});
    EXPECT_EQ(read(), std::nullopt);
    copyFiles({writeFile("notes.txt", dataFromString("just words"))});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(takenAsSeen(reader, pasteboard), std::nullopt);
}

TEST_F(ClipboardPayloadReaderTest, CopiedFilesAreImagesByTheirTypeNotTheirFirstBytes) {
    // An icon has no signature we know: it is converted by its type.
    const Data icon = dataFromString(std::string("\0\0\1\0icon", 8));
    decoder.setFileContentType("app.ico", "image/vnd.microsoft.icon");
    decoder.setTypedConversion(icon, "image/vnd.microsoft.icon", {pngBlob("from-icon"), pixels(16, 16)});
    copyFiles({writeFile("app.ico", icon)});
    auto payload = read();
    ASSERT_TRUE(payload && payload->image());
    EXPECT_EQ(payload->image()->imageData, pngBlob("from-icon"));
    EXPECT_EQ(payload->image()->dimensions, pixels(16, 16));

    // Decoded but not encodable as PNG: the file's own bytes.
    const Data drawing = dataFromString("<svg/>");
    decoder.setFileContentType("drawing.svg", "image/svg+xml");
    decoder.setTypedConversion(drawing, "image/svg+xml", {Data{}, pixels(8, 8)});
    copyFiles({writeFile("drawing.svg", drawing)});
    payload = read();
    ASSERT_TRUE(payload && payload->image());
    EXPECT_EQ(payload->image()->imageData, drawing);

    // An image type that does not decode: nothing.
    decoder.setFileContentType("broken.tga", "image/x-tga");
    copyFiles({writeFile("broken.tga", dataFromString("not really"))});
    EXPECT_EQ(read(), std::nullopt);
}

TEST_F(ClipboardPayloadReaderTest, FilesOfOtherTypesAreNoImagesWhateverTheirFirstBytes) {
    // PNG bytes in a text file are no image.
    decoder.setFileContentType("picture.txt", "text/plain");
    copyFiles({writeFile("picture.txt", image(pngBlob("inside-text")))});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_EQ(takenAsSeen(reader, pasteboard), std::nullopt);

    // Nor is a large text that happens to start like a TIFF or a BMP, nor a file of an image type nothing
    // here decodes; none is reported as an image.
    decoder.setFileContentType("scene", "image/x-3ds");
    decoder.setUndecodableType("image/x-3ds");
    copyFiles({writeFile("scene", dataFromString("MM scene " + std::string(2000, 'x')))});
    EXPECT_EQ(read(), std::nullopt);
    decoder.setFileContentType("minutes.txt", "text/plain");
    decoder.setFileContentType("bmw.txt", "text/plain");
    copyFiles({writeFile("minutes.txt", dataFromString("MM minutes " + std::string(2000, 'x')))});
    EXPECT_EQ(read(), std::nullopt);
    copyFiles({writeFile("bmw.txt", dataFromString("BMW notes " + std::string(2000, 'x')))});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_FALSE(log.contains("WARNING", "Ignored clipboard image larger than limit"));
}

TEST_F(ClipboardPayloadReaderTest, CopiedFilesThatAreNoRegularImagesAreRefusedWithoutReadingThem) {
    const auto fifo = directory / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    copyFiles({fifo});
    EXPECT_EQ(read(), std::nullopt);  // returns at once: a FIFO is never opened
    copyFiles({directory.path()});
    EXPECT_EQ(read(), std::nullopt);
    copyFiles({directory / "missing.png"});
    EXPECT_EQ(read(), std::nullopt);
    copyFiles({writeFile("empty.png", {})});
    EXPECT_EQ(read(), std::nullopt);

    // A huge file is judged by its size and signature alone.
    const auto huge = writeFile("huge.png", pngBlob("header"));
    std::filesystem::resize_file(huge, 4ull * 1024 * 1024 * 1024);
    copyFiles({huge});
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_TRUE(log.contains("WARNING", "imageType=png, actualBytes=4294967296, maxBytes=1000"));
    EXPECT_EQ(takenAsSeen(reader, pasteboard), std::nullopt);
}

TEST(ClipboardPayloadReaderSeenTest, ATextTakenAsSeenIsSharedNotCopiedAndFingerprintedWhenAsked) {
    InMemoryImageProbe probe;
    InMemoryImageDecoder decoder;
    const ClipboardPayloadReader reader(probe, decoder);
    SharingPasteboard pasteboard;
    const std::string text(4 << 20, 'x');
    const std::string html = "<b>x</b>";
    pasteboard.replaceItem(
        {{PasteboardType::plainText, dataFromString(text)}, {PasteboardType::html, dataFromString(html)}});
    pasteboard.shared = std::make_shared<const std::string>(text);
    auto fingerprint = reader.seenFingerprint(pasteboard);
    EXPECT_EQ(pasteboard.copies, 0);
    // The pasteboard moves on before the fingerprint is taken: the shared text is what was seen.
    pasteboard.replaceItem({{PasteboardType::plainText, dataFromString("next")}});
    pasteboard.shared.reset();
    const ClipboardTextPayload seen{text, std::nullopt, dataFromString(html)};
    EXPECT_EQ(fingerprint(), std::optional(ClipboardPayloadReader::textPayloadFingerprint(
                                 seen, clipboardTextFingerprint(text))));

    // Blank text shared: nothing to fingerprint, as for a read.
    pasteboard.replaceItem({{PasteboardType::plainText, dataFromString(" \n\t ")}});
    pasteboard.shared = std::make_shared<const std::string>(" \n\t ");
    EXPECT_EQ(reader.seenFingerprint(pasteboard)(), std::nullopt);
}

TEST(ClipboardPayloadReaderSeenTest, APictureTakenAsSeenIsConvertedWhenFingerprintedNotBefore) {
    InMemoryImageProbe probe;
    InMemoryImageDecoder decoder;
    const ClipboardPayloadReader reader(probe, decoder);
    InMemoryPasteboard pasteboard;
    const auto seen = [&](const std::string& type, const Data& bytes) {
        probe.setDimensions(bytes, pixels(4, 3));
        pasteboard.replaceItem({{type, bytes}});
        const int decodedBefore = decoder.decodeCount();
        auto fingerprint = reader.seenFingerprint(pasteboard);
        EXPECT_EQ(decoder.decodeCount(), decodedBefore) << type << ": decoded on the calling thread";
        // The pasteboard moves on before the fingerprint is taken: the bytes seen are what counts.
        pasteboard.replaceItem({{PasteboardType::plainText, dataFromString("next")}});
        return fingerprint();
    };
    // As capture stores them: converted to PNG; a TIFF that cannot be encoded as it is, any other picture
    // not at all.
    const Data tiff = tiffBlob("Ansicht 景色");
    decoder.setPngData(tiff, pngBlob("from-tiff"));
    EXPECT_EQ(seen(PasteboardType::tiff, tiff), std::optional(sha256Hex(pngBlob("from-tiff"))));
    const Data jpeg = jpegBlob("Foto 写真");
    decoder.setPngData(jpeg, pngBlob("from-jpeg"));
    EXPECT_EQ(seen("image/jpeg", jpeg), std::optional(sha256Hex(pngBlob("from-jpeg"))));
    const Data stubbornTiff = tiffBlob("stur");
    EXPECT_EQ(seen(PasteboardType::tiff, stubbornTiff), std::optional(sha256Hex(stubbornTiff)));
    EXPECT_EQ(seen("image/jpeg", jpegBlob("stur")), std::nullopt);
}

}  // namespace
}  // namespace quorvane
