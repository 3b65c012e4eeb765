#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "desktop/support/DesktopSession.h"
#include "desktop/support/SelectionOwnerThread.h"
#include "desktop/support/TestSelectionOwner.h"
#include "platform/linux/clipboard/QtClipboardPasteboard.h"
#include "support/LogCapture.h"

namespace quorvane {
namespace {

using testing::DesktopSession;
using testing::OwnerThread;
using testing::TestSelectionOwner;
using namespace std::chrono_literals;

QByteArray pngOfSize(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 220));
    image.setPixelColor(0, 0, Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Data toData(const QByteArray& bytes) {
    return Data(bytes.begin(), bytes.end());
}

// What the pasteboard showed when it reported a change.
struct Report {
    std::int64_t changeCount;
    std::optional<std::string> text;
    std::optional<std::string> html = std::nullopt;
    bool operator==(const Report&) const = default;
};
void PrintTo(const Report& report, std::ostream* out) {
    *out << report.changeCount << ":" << report.text.value_or("<none>");
    if (report.html) *out << " html:" << *report.html;
}

class QtClipboardPasteboardTest : public ::testing::Test {
protected:
    // What an owner's copy takes to reach us: xclip reading megabytes, then the watcher's read and the
    // hand-over to the main thread, each slowed by a busy machine. Only a failing wait lasts this long.
    static constexpr std::chrono::seconds generousLimit{30};
    void SetUp() override { DESKTOP_SESSION_OR_SKIP(); }

    // Copies through xclip and waits until the pasteboard has seen the change.
    void copyExternally(const QByteArray& bytes, const QString& target) {
        const auto before = pasteboard().changeCount();
        ASSERT_TRUE(DesktopSession::copyWithXclip(bytes, target));
        ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return pasteboard().changeCount() != before; },
                                                       generousLimit))
            << "the change count did not move after xclip took the clipboard";
    }

    QtClipboardPasteboard& pasteboard() {
        if (!pasteboard_) {
            QtClipboardPasteboard::ByteLimit limit;
            if (itemByteLimit_ > 0) limit = [bytes = itemByteLimit_] { return bytes; };
            pasteboard_ = std::make_unique<QtClipboardPasteboard>(nullptr, std::move(limit));
            // Copies made while the item found at start is still being asked for would be asked for twice.
            EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return pasteboard_->hasReadStartItem(); },
                                                           generousLimit));
        }
        return *pasteboard_;
    }
    // The item size limit of the pasteboard made next.
    std::uint64_t itemByteLimit_ = 0;

    QByteArray readWithXclip(const QString& target) {
        auto result = DesktopSession::run("xclip", {"-selection", "clipboard", "-o", "-t", target});
        EXPECT_EQ(result.exitCode, 0) << "xclip could not read " << target.toStdString();
        return result.output;
    }

    void recordReports() {
        subscription_ = pasteboard().observeChanges([this] {
            std::optional<std::string> html;
            if (const auto bytes = pasteboard().data(PasteboardType::html))
                html.emplace(bytes->begin(), bytes->end());
            reports_.push_back({pasteboard().changeCount(), pasteboard().string(), html});
        });
    }
    std::vector<Report> reports_;

    // Whether a change was reported within `limit` (recordReports() first).
    bool reportedWithin(std::chrono::seconds limit) {
        return DesktopSession::processEventsUntil([&] { return !reports_.empty(); }, limit);
    }

private:
    std::unique_ptr<QtClipboardPasteboard> pasteboard_;
    Subscription subscription_;
};

TEST_F(QtClipboardPasteboardTest, ExternalTextCopyMovesTheCountOnceAndReadsAsUtf8) {
    const auto before = pasteboard().changeCount();
    copyExternally(QByteArray("Grüße, 你好\nsecond line"), "UTF8_STRING");
    DesktopSession::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(pasteboard().changeCount(), before + 1);
    EXPECT_EQ(pasteboard().string(), std::optional<std::string>("Grüße, 你好\nsecond line"));
    EXPECT_FALSE(pasteboard().hasType(PasteboardType::html));
    EXPECT_FALSE(pasteboard().carriesPasswordManagerHint());
}

TEST_F(QtClipboardPasteboardTest, CaptureTakesALargeTextWithoutACopyAndLeavesAShortOneInPlace) {
    const std::string shortText = "kurz, 短い";
    copyExternally(QByteArray::fromStdString(shortText), "UTF8_STRING");
    EXPECT_EQ(pasteboard().takeString(), std::optional<std::string>(shortText));
    EXPECT_EQ(pasteboard().string(), std::optional<std::string>(shortText));

    std::string large;
    while (large.size() < (2u << 20)) large += "große Kopie 大きなコピー ";
    copyExternally(QByteArray::fromStdString(large), "UTF8_STRING");
    const auto taken = pasteboard().takeString();
    ASSERT_TRUE(taken);
    EXPECT_TRUE(*taken == large);
    // Handed over, not copied: the pasteboard keeps nothing of it.
    EXPECT_EQ(pasteboard().string(), std::nullopt);
    EXPECT_EQ(pasteboard().takeString(), std::nullopt);
}

TEST_F(QtClipboardPasteboardTest, TextsStartingWithAByteOrderMarkAreReadAndPastedByteForByte) {
    // A mark before JSON, a mark alone, and one that follows another so that only the first counts as
    // initial.
    for (const std::string text : {"\xEF\xBB\xBF{}", "\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBFx"}) {
        SCOPED_TRACE(::testing::PrintToString(text));
        copyExternally(QByteArray::fromStdString(text), "UTF8_STRING");
        EXPECT_EQ(pasteboard().string(), std::optional<std::string>(text));

        pasteboard().writeText(text, std::nullopt, std::nullopt);
        EXPECT_EQ(readWithXclip("UTF8_STRING"), QByteArray::fromStdString(text));
        EXPECT_EQ(readWithXclip(PasteboardType::plainText), QByteArray::fromStdString(text));
        EXPECT_EQ(pasteboard().string(), std::optional<std::string>(text));
    }
}

TEST_F(QtClipboardPasteboardTest, OurWriteRightAfterAnotherProgramsCopyTakesTheClipboard) {
    // The other program takes the clipboard and we write before the main thread has heard of it, so Qt's
    // clock is behind that copy: our write must still win, whether we owned the clipboard before or not.
    const std::string ours = "eingefügt 貼り付け\r\n\t🙂";
    for (const bool ownedBefore : {false, true}) {
        SCOPED_TRACE(ownedBefore ? "we owned the clipboard before" : "another program owned it before");
        // Either way Qt has handled the take-over before, so its clock is set (and behind the next one).
        if (ownedBefore) {
            pasteboard().writeText("vorher 以前", std::nullopt, std::nullopt);
            ASSERT_TRUE(DesktopSession::processEventsUntil(
                [&] { return QGuiApplication::clipboard()->ownsClipboard() && pasteboard().isWriteBuilt(); },
                generousLimit));
        } else {
            bool heard = false;
            const auto connection =
                QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed,
                                 [&](QClipboard::Mode mode) { heard |= mode == QClipboard::Clipboard; });
            copyExternally("früher 以前", "UTF8_STRING");
            ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return heard; }, generousLimit));
            QObject::disconnect(connection);
        }
        TestSelectionOwner other;
        other.take("kopiert 複製");
        const auto before = pasteboard().changeCount();
        pasteboard().writeText(ours, std::nullopt, std::nullopt);
        EXPECT_EQ(pasteboard().changeCount(), before + 1);
        // A paste waits for this before its key is sent.
        ASSERT_TRUE(
            DesktopSession::processEventsUntil([&] { return pasteboard().isWriteBuilt(); }, generousLimit));
        EXPECT_EQ(readWithXclip("UTF8_STRING"), QByteArray::fromStdString(ours));
        EXPECT_EQ(pasteboard().string(), std::optional<std::string>(ours));
    }
}

// The same race on the primary selection, which terminals paste: a text put there, or our clipboard write's
// bytes put there too, wins over another program's selection the main thread has not heard of yet.
TEST_F(QtClipboardPasteboardTest, OurPrimarySelectionRightAfterAnotherProgramsSelectionTakesIt) {
    const std::string ours = "markiert 選択\r\n\t🙂";
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Made first: making it runs the event loop, which would let Qt catch up below.
    pasteboard();
    for (const bool fromClipboard : {false, true}) {
        for (const bool ownedBefore : {false, true}) {
            SCOPED_TRACE(std::string(fromClipboard ? "the clipboard's bytes" : "a text") +
                         (ownedBefore ? ", we owned the selection before" : ", another program owned it"));
            // Either way Qt has handled the take-over before, so its clock is set (and behind the next one).
            if (ownedBefore) {
                ASSERT_TRUE(pasteboard().writePrimarySelection("vorher 以前"));
                ASSERT_TRUE(DesktopSession::processEventsUntil(
                    [&] { return clipboard->ownsSelection() && pasteboard().isWriteBuilt(); },
                    generousLimit));
            } else {
                bool heard = false;
                const auto connection =
                    QObject::connect(clipboard, &QClipboard::changed,
                                     [&](QClipboard::Mode mode) { heard |= mode == QClipboard::Selection; });
                ASSERT_EQ(
                    DesktopSession::run("xclip", {"-selection", "primary", "-i"}, "früher 以前").exitCode, 0);
                ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return heard; }, generousLimit));
                QObject::disconnect(connection);
            }
            if (fromClipboard) {
                pasteboard().writeText(ours, std::nullopt, std::nullopt);
                ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return pasteboard().isWriteBuilt(); },
                                                               generousLimit));
            }
            testing::TestSelectionOwner other(nullptr, "PRIMARY");
            other.take("ausgewählt 選ばれた");
            ASSERT_TRUE(fromClipboard ? pasteboard().writeTextToPrimarySelection()
                                      : pasteboard().writePrimarySelection(ours));
            // A terminal's paste key waits for this.
            ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return pasteboard().isWriteBuilt(); },
                                                           generousLimit));
            EXPECT_EQ(
                DesktopSession::run("xclip", {"-selection", "primary", "-o", "-t", "UTF8_STRING"}).output,
                QByteArray::fromStdString(ours));
        }
    }
}

TEST_F(QtClipboardPasteboardTest, HtmlCopyIsReadByteForByte) {
    const QByteArray html("<meta charset=\"utf-8\"><b>bold</b> &amp; <i>ä</i>");
    copyExternally(html, "text/html");
    EXPECT_TRUE(pasteboard().hasType(PasteboardType::html));
    EXPECT_EQ(pasteboard().data(PasteboardType::html), std::optional<Data>(toData(html)));
    EXPECT_EQ(pasteboard().data(PasteboardType::rtf), std::nullopt);
}

TEST_F(QtClipboardPasteboardTest, PngCopyIsReadByteForByte) {
    const QByteArray png = pngOfSize(37, 21);
    copyExternally(png, "image/png");
    EXPECT_TRUE(pasteboard().hasType(PasteboardType::png));
    EXPECT_EQ(pasteboard().data(PasteboardType::png), std::optional<Data>(toData(png)));
}

TEST_F(QtClipboardPasteboardTest, FileListIsReadAsLocalPaths) {
    copyExternally("file:///tmp/a%20b.png\r\nhttps://example.org/x\r\n", "text/uri-list");
    const auto paths = pasteboard().fileURLs();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], std::filesystem::path("/tmp/a b.png"));
}

TEST_F(QtClipboardPasteboardTest, PasswordManagerHintIsDetected) {
    copyExternally("secret", PasteboardType::passwordManagerHint);
    EXPECT_TRUE(pasteboard().carriesPasswordManagerHint());
}

// A text big enough to be copied for Qt in pieces, of a size that splits into no whole pages: each piece
// lands where it belongs, the last one's tail too, whether the paste came while the pieces were being copied
// (the main thread then copies some of them) or after.
TEST_F(QtClipboardPasteboardTest, AnOwnTextCopiedInPiecesIsServedByteForByte) {
    std::string text;
    for (int line = 0; text.size() < (17u << 20) + 4099; ++line)
        text += std::to_string(line) + " grüße 大きい 🙂\n";
    const QByteArray expected = QByteArray::fromStdString(text);
    pasteboard().writeText(text, std::nullopt, std::nullopt);
    const QByteArray early = readWithXclip("UTF8_STRING");
    EXPECT_EQ(early.size(), expected.size());
    EXPECT_TRUE(early == expected);
    ASSERT_TRUE(
        DesktopSession::processEventsUntil([&] { return pasteboard().isWriteBuilt(); }, generousLimit));
    EXPECT_TRUE(readWithXclip("UTF8_STRING") == expected);
    EXPECT_TRUE(pasteboard().string() == text);
}

TEST_F(QtClipboardPasteboardTest, OwnTextWriteMovesTheCountAtOnceAndOnlyOnce) {
    copyExternally("before", "UTF8_STRING");
    const auto before = pasteboard().changeCount();
    const std::string html = "<p>Zürich</p>";
    const std::string rtf = "{\\rtf1\\ansi Z\\u252?rich}";
    pasteboard().writeText("Zürich", Data(rtf.begin(), rtf.end()), Data(html.begin(), html.end()));
    EXPECT_EQ(pasteboard().changeCount(), before + 1);
    // Other programs see every form; serving them runs the event loop, where no second advance may happen.
    EXPECT_EQ(readWithXclip("UTF8_STRING"), QByteArray("Zürich"));
    EXPECT_EQ(readWithXclip("text/html"), QByteArray::fromStdString(html));
    EXPECT_EQ(readWithXclip("text/rtf"), QByteArray::fromStdString(rtf));
    DesktopSession::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(pasteboard().changeCount(), before + 1);
    EXPECT_EQ(pasteboard().string(), std::optional<std::string>("Zürich"));

    // Another program taking the clipboard back is a change again.
    copyExternally("after", "UTF8_STRING");
    EXPECT_EQ(pasteboard().changeCount(), before + 2);
    EXPECT_EQ(pasteboard().string(), std::optional<std::string>("after"));
}

// A text shared with its owner (a pin's entry) is served from the owner's bytes, never copied on the main
// thread; the primary selection, for terminals that paste it, is served from the bytes the clipboard built.
TEST_F(QtClipboardPasteboardTest, ASharedTextIsServedUncopiedOnTheClipboardAndThePrimarySelection) {
    copyExternally("before", "UTF8_STRING");
    auto text = std::make_shared<const std::string>("\xEF\xBB\xBFZürich 北京 \u202eעברית 🎉\r\n\ttab");
    const std::string html = "<p>北京</p>";
    ASSERT_TRUE(
        pasteboard().writeSharedText(text, nullptr, std::make_shared<const Data>(html.begin(), html.end())));
    EXPECT_EQ(pasteboard().sharedString().get(), text.get()) << "the pasteboard holds the owner's bytes";
    EXPECT_TRUE(pasteboard().holdsOwnItem());
    ASSERT_TRUE(
        DesktopSession::processEventsUntil([&] { return pasteboard().isWriteBuilt(); }, generousLimit));
    // Once Qt's form is built the pasteboard lets go of the owner's bytes: a big entry is held once.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return text.use_count() == 1; }, generousLimit));
    EXPECT_EQ(pasteboard().string(), *text);
    EXPECT_TRUE(pasteboard().hasString());
    EXPECT_EQ(readWithXclip("UTF8_STRING"), QByteArray::fromStdString(*text));
    EXPECT_EQ(readWithXclip("text/html"), QByteArray::fromStdString(html));

    ASSERT_TRUE(pasteboard().writeTextToPrimarySelection());
    const auto primary = DesktopSession::run("xclip", {"-selection", "primary", "-o", "-t", "UTF8_STRING"});
    EXPECT_EQ(primary.output, QByteArray::fromStdString(*text));
    EXPECT_EQ(readWithXclip("UTF8_STRING"), QByteArray::fromStdString(*text)) << "the clipboard keeps it";

    // Another program's copy is put there as it was read.
    copyExternally("Ελλάδα 中文", "UTF8_STRING");
    ASSERT_TRUE(pasteboard().writeTextToPrimarySelection());
    EXPECT_EQ(DesktopSession::run("xclip", {"-selection", "primary", "-o", "-t", "UTF8_STRING"}).output,
              QByteArray("Ελλάδα 中文"));
}

TEST_F(QtClipboardPasteboardTest, OwnImageWriteIsServedAsPngAndConvertedFromOtherFormats) {
    const QByteArray png = pngOfSize(8, 6);
    pasteboard().writeImage(toData(png), PasteboardType::png);
    EXPECT_EQ(readWithXclip("image/png"), png);

    QImage image(9, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    const auto before = pasteboard().changeCount();
    pasteboard().writeImage(toData(jpeg), PasteboardType::jpeg);
    EXPECT_EQ(pasteboard().changeCount(), before + 1);
    EXPECT_EQ(readWithXclip("image/jpeg"), jpeg);
    const QImage converted = QImage::fromData(readWithXclip("image/png"), "PNG");
    EXPECT_EQ(converted.size(), QSize(9, 4));
}

TEST_F(QtClipboardPasteboardTest, ImageThatDoesNotDecodeLeavesTheClipboardAsItWas) {
    copyExternally("kept", "UTF8_STRING");
    const auto before = pasteboard().changeCount();
    QByteArray broken = pngOfSize(8, 6).left(24);  // a PNG signature and header, no pixels
    broken.append("not the rest of an image");
    EXPECT_FALSE(pasteboard().writeImage(toData(broken), PasteboardType::png));
    EXPECT_EQ(pasteboard().changeCount(), before);
    EXPECT_EQ(readWithXclip("UTF8_STRING"), QByteArray("kept"));
}

TEST_F(QtClipboardPasteboardTest, EveryCopyIsReadWhileItOwnsTheClipboardAndReportedInOrder) {
    recordReports();
    const auto before = pasteboard().changeCount();
    constexpr int copies = 40;
    std::thread program([] {
        TestSelectionOwner owner;
        for (int i = 0; i < copies; ++i) {
            owner.take("copy " + std::to_string(i));
            // The next copy replaces this one as soon as its text was read.
            const int answered = owner.textAnswers();
            owner.serveFor(10s, [&] { return owner.textAnswers() > answered; });
        }
    });
    // The main thread is busy meanwhile: the copies wait in line for it and none is lost.
    program.join();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return reports_.size() >= copies + 1; }, 10s))
        << reports_.size() << " reports, the last " << ::testing::PrintToString(reports_.back());
    std::vector<Report> expected;
    for (int i = 0; i < copies; ++i) expected.push_back({before + i + 1, "copy " + std::to_string(i)});
    // The program went away while it owned the clipboard: nothing is left on it.
    expected.push_back({before + copies + 1, std::nullopt});
    EXPECT_EQ(reports_, expected);
    EXPECT_TRUE(pasteboard().types().empty());
}

TEST_F(QtClipboardPasteboardTest, ACopyReplacedWhileItsOwnerAnswersIsMissedNotTakenForTheNextOne) {
    testing::LogCapture log;
    recordReports();
    const auto before = pasteboard().changeCount();
    std::atomic<bool> release{false};
    std::thread program([&] {
        TestSelectionOwner first;
        TestSelectionOwner second;
        // The answer with the first text comes after the second program already owns the clipboard.
        first.beforeTextAnswer = [&] { second.take("the copy that replaced it"); };
        first.take("replaced while answering");
        first.serveFor(10s, [&] { return first.textAnswers() > 0; });
        second.serveFor(10s, [&] { return release.load(); });
    });
    const bool reported = reportedWithin(10s);
    DesktopSession::processEventsFor(200ms);
    release = true;
    program.join();
    ASSERT_TRUE(reported);
    EXPECT_EQ(reports_.front(), (Report{before + 2, "the copy that replaced it"}));
    for (const auto& report : reports_) EXPECT_NE(report.text, "replaced while answering");
    // The copy given up is named with its program and why, never with its text.
    EXPECT_TRUE(log.contains("INFO", "Gave up a clipboard copy of window 0x"));
    EXPECT_TRUE(log.contains("INFO", "a newer copy replaced it"));
    for (const auto& line : log.lines()) EXPECT_EQ(line.find("replaced while answering"), std::string::npos);
}

TEST_F(QtClipboardPasteboardTest, AnOwnerThatNeverAnswersIsGivenUpAndTheNextCopyIsRead) {
    testing::LogCapture log;
    recordReports();
    const auto before = pasteboard().changeCount();
    OwnerThread hung([](TestSelectionOwner& owner) { owner.answers = false; }, "never sent");
    const bool reported = reportedWithin(10s);
    if (reported) copyExternally("after the hung program", "UTF8_STRING");
    hung.release();
    ASSERT_TRUE(reported);
    EXPECT_EQ(reports_.front(), (Report{before + 1, std::nullopt}));
    // Once, naming the owner's window and program.
    EXPECT_EQ(log.count("did not answer in time"), 1u);
    EXPECT_TRUE(log.contains("ERROR", "Failed to read the clipboard: its owner (window 0x"));
    EXPECT_TRUE(log.contains("ERROR", "program quorvane-test-owner) did not answer in time"))
        << ::testing::PrintToString(log.lines());
    EXPECT_EQ(pasteboard().string(), std::optional<std::string>("after the hung program"));
}

TEST_F(QtClipboardPasteboardTest, LargeImageSentInPiecesIsReadByteForByte) {
    // Noise does not compress: several megabytes, more than one request can carry.
    QImage image(1200, 1000, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) line[x] = random() | 0xff000000u;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    ASSERT_GT(png.size(), 3'000'000);
    copyExternally(png, "image/png");
    EXPECT_EQ(pasteboard().data(PasteboardType::png), std::optional<Data>(toData(png)));
}

TEST_F(QtClipboardPasteboardTest, ItemOnTheClipboardAtStartIsReadBehindTheScenesWithoutCountingAsACopy) {
    std::atomic<bool> taken{false};
    std::atomic<bool> answer{false};
    std::atomic<bool> release{false};
    std::thread program([&] {
        TestSelectionOwner owner;
        // Slow to answer: it answers only once the pasteboard below exists.
        owner.beforeAnyAnswer = [&] {
            while (!answer && !release) std::this_thread::sleep_for(1ms);
        };
        owner.take("there before us");
        taken = true;
        owner.serveFor(10s, [&] { return release.load(); });
    });
    while (!taken) std::this_thread::sleep_for(1ms);
    {
        QtClipboardPasteboard fresh;
        int reports = 0;
        const Subscription subscription = fresh.observeChanges([&] { ++reports; });
        EXPECT_TRUE(fresh.reportsChanges());
        EXPECT_EQ(fresh.string(), std::nullopt);
        EXPECT_FALSE(fresh.hasReadStartItem());
        answer = true;
        EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return fresh.string().has_value(); }, 5s));
        EXPECT_EQ(fresh.string(), std::optional<std::string>("there before us"));
        EXPECT_EQ(fresh.types(), std::vector<std::string>{"text/plain"});
        EXPECT_EQ(fresh.changeCount(), 0);
        EXPECT_TRUE(fresh.hasReadStartItem());
        EXPECT_EQ(reports, 0);
    }
    release = true;
    program.join();
}

TEST_F(QtClipboardPasteboardTest, AnEndlessTransferInPiecesStopsAtTheLimitAndItsOwnerIsAskedOnce) {
    testing::LogCapture log;
    itemByteLimit_ = 1024 * 1024;
    recordReports();
    // Announces a small item, then never ends it.
    OwnerThread flood([](TestSelectionOwner& owner) { owner.endlessPiecesAnnouncing = 1000; }, "unused");
    const bool reported = reportedWithin(15s);
    // The owner keeps the clipboard a little longer: nothing asks it for the item again.
    DesktopSession::processEventsFor(500ms);
    const auto oversized = pasteboard().oversized(PasteboardType::itemText);
    if (reported) copyExternally("after the flood", "UTF8_STRING");
    flood.release();
    ASSERT_TRUE(reported);
    EXPECT_EQ(reports_.front().text, std::nullopt);
    ASSERT_TRUE(oversized.has_value());
    EXPECT_GT(oversized->byteCount, itemByteLimit_);
    EXPECT_LE(oversized->byteCount, itemByteLimit_ + 64 * 1024);
    EXPECT_EQ(flood.textRequests(), 1);
    EXPECT_LE(flood.piecesSent(), itemByteLimit_ / (64 * 1024) + 2);
    EXPECT_FALSE(log.contains("ERROR", "did not send a large item in time"));
    EXPECT_EQ(pasteboard().string(), std::optional<std::string>("after the flood"));
    EXPECT_EQ(pasteboard().oversized(PasteboardType::itemText), std::nullopt);
}

TEST_F(QtClipboardPasteboardTest, ATransferThatTricklesWithinEachPiecesDeadlineIsGivenUpAtTheItemsDeadline) {
    testing::LogCapture log;
    recordReports();
    // Each piece comes well within its own deadline, but the item never ends.
    OwnerThread slow(
        [](TestSelectionOwner& owner) {
            owner.endlessPiecesAnnouncing = 100;
            owner.pieceBytes = 16;
            owner.pieceDelay = 500ms;
        },
        "unused", {}, 30s);
    const bool reported = reportedWithin(15s);
    if (reported) copyExternally("after the trickle", "UTF8_STRING");
    slow.release();
    ASSERT_TRUE(reported);
    EXPECT_EQ(reports_.front().text, std::nullopt);
    EXPECT_EQ(log.count("did not send a large item in time"), 1u);
    EXPECT_EQ(pasteboard().string(), std::optional<std::string>("after the trickle"));
}

TEST_F(QtClipboardPasteboardTest, AWholeTextOverTheLimitIsMeasuredAndGivenUpWhileOneAtTheLimitIsRead) {
    itemByteLimit_ = 1024 * 1024;
    pasteboard();
    // Waits until the pasteboard shows the offer as `arrived` tells; the owner then leaves.
    const auto offer = [&](std::size_t bytes, const std::function<bool()>& arrived) {
        OwnerThread owner({}, std::string(bytes, 'w'));
        EXPECT_TRUE(DesktopSession::processEventsUntil(arrived, 15s));
        owner.release();
        EXPECT_EQ(owner.textRequests(), 1);
    };
    offer(3 * 1024 * 1024, [&] { return pasteboard().oversized(PasteboardType::itemText).has_value(); });
    EXPECT_EQ(pasteboard().string(), std::nullopt);
    EXPECT_EQ(
        pasteboard().oversized(PasteboardType::itemText),
        std::optional<OversizedRepresentation>(OversizedRepresentation{3 * 1024 * 1024, Data(64, 'w')}));

    offer(1024 * 1024, [&] { return pasteboard().string().has_value(); });
    EXPECT_EQ(pasteboard().string().value_or("").size(), 1024u * 1024u);
    EXPECT_EQ(pasteboard().oversized(PasteboardType::itemText), std::nullopt);
}

TEST_F(QtClipboardPasteboardTest, AnOwnerRefusingTheFirstRequestOfEachTargetHasEachCopyReadWhole) {
    testing::LogCapture log;
    recordReports();
    const auto before = pasteboard().changeCount();
    constexpr int copies = 5;
    int refusals = 0;
    std::thread program([&] {
        TestSelectionOwner owner;
        // As gvim refuses what comes while it is still taking the clipboard: the list, the text, the HTML.
        owner.refusalsPerTarget = 1;
        for (int i = 0; i < copies; ++i) {
            const std::string text = "refused at first " + std::to_string(i);
            owner.take(text, "<b>" + text + "</b>");
            const int answered = owner.htmlAnswers();
            owner.serveFor(10s, [&] { return owner.htmlAnswers() > answered; });
        }
        refusals = owner.refusals();
    });
    program.join();
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return reports_.size() >= copies; }, 10s))
        << reports_.size() << " reports";
    // Three targets refused once for every copy: the test owner really refused.
    EXPECT_EQ(refusals, 3 * copies);
    for (int i = 0; i < copies; ++i) {
        const std::string text = "refused at first " + std::to_string(i);
        EXPECT_EQ(reports_[i], (Report{before + i + 1, text, "<b>" + text + "</b>"}));
    }
    EXPECT_FALSE(log.contains("WARNING", "refused")) << ::testing::PrintToString(log.lines());
}

TEST_F(QtClipboardPasteboardTest, AnOwnerRefusingTheListOfTargetsStillHasItsTextRead) {
    recordReports();
    OwnerThread old([](TestSelectionOwner& owner) { owner.refusesTargetList = true; }, "text without a list");
    const bool reported = reportedWithin(10s);
    old.release();
    ASSERT_TRUE(reported);
    EXPECT_EQ(reports_.front().text, std::optional<std::string>("text without a list"));
    EXPECT_EQ(pasteboard().types(), std::vector<std::string>{"text/plain"});
}

TEST_F(QtClipboardPasteboardTest, AnOwnerRefusingEveryRequestIsAskedAgainThenNamedOnce) {
    testing::LogCapture log;
    recordReports();
    const auto before = pasteboard().changeCount();
    OwnerThread refusing([](TestSelectionOwner& owner) { owner.refusalsPerTarget = 1000; },
                         "never handed over", "<p>nor this</p>", 20s);
    const bool reported = reportedWithin(10s);
    if (reported) copyExternally("after the refusals", "UTF8_STRING");
    refusing.release();
    ASSERT_TRUE(reported);
    EXPECT_EQ(reports_.front(), (Report{before + 1, std::nullopt}));
    // The list and the text, asked for again after each refusal.
    EXPECT_GT(refusing.refusals(), 2);
    EXPECT_EQ(log.count("refused"), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("WARNING", "Failed to read the clipboard: its owner (window 0x"));
    EXPECT_TRUE(log.contains("WARNING", "program quorvane-test-owner) refused to hand over the item"))
        << ::testing::PrintToString(log.lines());
    EXPECT_EQ(pasteboard().string(), std::optional<std::string>("after the refusals"));
}

TEST_F(QtClipboardPasteboardTest, ATransferAnnouncedOverTheLimitIsGivenUpUnreadAndNamesItsOwner) {
    testing::LogCapture log;
    itemByteLimit_ = 1024 * 1024;
    recordReports();
    OwnerThread flood(
        [](TestSelectionOwner& owner) { owner.endlessPiecesAnnouncing = 2u * 1024 * 1024 * 1024; }, "unused");
    const bool reported = reportedWithin(15s);
    DesktopSession::processEventsFor(300ms);
    const auto oversized = pasteboard().oversized(PasteboardType::itemText);
    flood.release();
    ASSERT_TRUE(reported);
    ASSERT_TRUE(oversized.has_value());
    EXPECT_EQ(oversized->byteCount, 2ull * 1024 * 1024 * 1024);
    EXPECT_EQ(flood.piecesSent(), 0u);
    EXPECT_EQ(flood.textRequests(), 1);
    EXPECT_EQ(log.count("more than the item size limit"), 1u) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains("WARNING",
                             "program quorvane-test-owner) offered at least 2147483648 bytes of text/plain"))
        << ::testing::PrintToString(log.lines());
}

// A Qt program owns the clipboard through a hidden window that carries neither a class nor a process id:
// its copy given up over the size limit still names the program.
TEST_F(QtClipboardPasteboardTest, AQtProgramsCopyOverTheLimitNamesTheProgram) {
    testing::LogCapture log;
    itemByteLimit_ = 1024 * 1024;
    recordReports();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(DesktopSession::display()));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    program.start(QUORVANE_CARET_TEST_WINDOW, {"copy", QString::number(2 * 1024 * 1024)});
    ASSERT_TRUE(program.waitForStarted(5000));
    const bool named = DesktopSession::processEventsUntil(
        [&] { return log.count("more than the item size limit") > 0; }, generousLimit);
    std::ifstream comm("/proc/" + std::to_string(program.processId()) + "/comm");
    std::string name;
    std::getline(comm, name);
    program.kill();
    program.waitForFinished(5000);
    ASSERT_TRUE(named) << ::testing::PrintToString(log.lines());
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(log.contains("WARNING", "program " + name + ") offered at least 2097152 bytes of text/plain"))
        << ::testing::PrintToString(log.lines());
    EXPECT_FALSE(log.contains("WARNING", "program unknown")) << ::testing::PrintToString(log.lines());
}

}  // namespace
}  // namespace quorvane
