/*
 * Drives a shown ClipboardDetailView whose contentProvider answers synchronously from an in-memory
 * map and counts each request. The tests check the text document, labels and decoded picture that
 * the view ends up showing. Colouring, formatting and decoding finish later, so most checks wait
 * with QTest::qWaitFor instead of asserting at once. The cases cover query highlighting, toggling
 * JSON formatting, picture decode size, missing content, eliding the metadata line, long lines,
 * paragraph direction and keeping the selection across repeated recolouring.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "classification/formatting/SyntaxColorTheme.h"
#include "panel/support/PanelTestEntries.h"
#include "panel/widgets/ClipboardDetailView.h"
#include "panel/widgets/WidgetTestApplication.h"
#include "support/PictureBytes.h"
#include "ui/ElidedLabel.h"
#include "ui/UiColors.h"

namespace quorvane {
namespace {

using testing::detailEntry;
using testing::textContent;

class ClipboardDetailViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::widgetTestApplication();
        view = std::make_unique<ClipboardDetailView>();
        view->resize(500, 400);
        view->show();
        // The reply runs before the provider returns, so an unknown id gives nullopt at once.
        // `requests` lets a test prove that content already loaded was not asked for again.
        view->contentProvider = [this](const std::string& id, auto reply) {
            ++requests;
            const auto found = contents.find(id);
            reply(found == contents.end() ? std::nullopt : std::optional(found->second));
        };
    }

    QString shownText() const { return view->textView()->document()->toPlainText(); }

    // The formats of the character at `position` of the shown document.
    QTextCharFormat formatAt(int position) const {
        // Format ranges start relative to their block, so the block's position is added. A
        // character that no range covers gets a default format, whose background style is NoBrush.
        const QTextBlock block = view->textView()->document()->findBlock(position);
        for (const QTextLayout::FormatRange& range : block.textFormats()) {
            const int start = block.position() + range.start;
            if (position >= start && position < start + range.length) return range.format;
        }
        return {};
    }

    std::unique_ptr<ClipboardDetailView> view;
    std::map<std::string, ClipboardHistoryContentSnapshot> contents;
    int requests = 0;
};

TEST_F(ClipboardDetailViewTest, FormattedJsonIsShownWithColourRuns) {
    contents["j"] = textContent("j", R"({"name":"Ada","age":36})");
    view->showItem(detailEntry("j", " JSON "), "ada");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownText() == R"({"name":"Ada","age":36})"; }));
    // The highlight covers the query's match, ignoring case.
    const int match = shownText().indexOf("Ada");
    // The expected tint comes from the view's own palette, so the check holds in either light or
    // dark appearance.
    EXPECT_EQ(formatAt(match).background().color(), UiColors::accent(view->palette(), 0.28));

    view->formatButtonTapped();
    // The formatted form puts spaces around the colon, which the compact source lacks, so this
    // waits for the formatted text to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownText().contains("\"name\" : \"Ada\""); }));
    EXPECT_TRUE(view->isFormatted());
    const bool dark = UiColors::isDark(view->palette());
    const QString shown = shownText();
    // Syntax colours depend on whether the palette is dark, so the expected colour is computed the
    // same way rather than fixed.
    EXPECT_EQ(formatAt(shown.indexOf("\"name\"")).foreground().color(),
              UiColors::syntax(SyntaxColorTheme::json().property, dark));
    EXPECT_EQ(formatAt(shown.indexOf("36")).foreground().color(),
              UiColors::syntax(SyntaxColorTheme::json().number, dark));
    EXPECT_EQ(formatAt(shown.indexOf("Ada")).background().color(), UiColors::accent(view->palette(), 0.28));

    // A new query colours again in place, keeping the formatted form.
    view->showItem(detailEntry("j", " JSON "), "age");
    // Waits until the new query's match is highlighted. The old match must then have lost its
    // highlight rather than kept it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return formatAt(shownText().indexOf("age")).background().style() != Qt::NoBrush; }));
    EXPECT_EQ(formatAt(shownText().indexOf("Ada")).background().style(), Qt::NoBrush);
    // One request across both showItem calls for "j" shows the second call reused the loaded
    // content.
    EXPECT_EQ(requests, 1);

    view->formatButtonTapped();
    // A second tap switches back, giving the exact compact source.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownText() == R"({"name":"Ada","age":36})"; }));
    EXPECT_FALSE(view->isFormatted());
}

// A picture far wider than any screen is decoded at most a screen wide, keeping its shape; a small one keeps
// its own pixels.
TEST_F(ClipboardDetailViewTest, PicturesAreDecodedNoWiderThanTheyCanBeShown) {
    const auto png = testing::pngBytes;
    const int widest = testing::widestScreenInDevicePixels();
    ASSERT_GT(widest, 0);

    // Worked sizes: widest*4 by 400 becomes widest by 100, since 400*widest/(widest*4) is 100.
    // widest*8 by 1 would round to 0 rows, so the floor of 1 applies. 30 by 20 is unchanged.
    for (const auto& [width, height] :
         {std::pair{widest * 4, 400}, std::pair{widest * 8, 1}, std::pair{30, 20}}) {
        const std::string id = "picture " + std::to_string(width);
        ClipboardHistoryIndexSnapshot item = detailEntry(id);
        item.contentType = ClipboardContentType::image;
        ClipboardHistoryContentSnapshot content;
        content.id = id;
        content.imageData = png(width, height);
        contents[id] = content;
        // Showing an unknown id first clears the picture, so the wait below cannot pass on the
        // previous round's picture.
        view->showItem(detailEntry("missing"), "");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->shownImagePixels().isValid(); }));
        view->showItem(item, "");
        // The longer timeout allows for decoding a picture several screens wide.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->shownImagePixels().isValid(); }, 10000));
        const QSize shown = view->shownImagePixels();
        const int expectedWidth = std::min(width, widest);
        EXPECT_EQ(shown.width(), expectedWidth) << width << "x" << height;
        EXPECT_EQ(shown.height(), std::max(1, static_cast<int>(double(height) * expectedWidth / width + 0.5)))
            << width << "x" << height;
    }
}

TEST_F(ClipboardDetailViewTest, MissingContentShowsTheFailureAndUnknownFormatsStayPlain) {
    view->showItem(detailEntry("gone"), "");
    // No wait is needed: the provider answers nullopt synchronously, and the failure text is shown
    // at once.
    EXPECT_EQ(shownText(), "Failed to load content");

    contents["m"] = textContent("m", "# title");
    view->showItem(detailEntry("m", "markdown"), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownText() == "# title"; }));
    view->formatButtonTapped();
    // Markdown has no formatter here, so the tap leaves the text as it was.
    EXPECT_FALSE(view->isFormatted());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->metadataLabel()->fullText().contains("markdown · TXT - 7 bytes"); }));
}

TEST_F(ClipboardDetailViewTest, ANarrowPaneEndsTheMetadataLineInAnEllipsisAndAWideOneShowsItWhole) {
    contents["m"] = textContent("m", "# title");
    view->showItem(detailEntry("m", "markdown"), "");
    view->resize(600, 300);
    view->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->metadataLabel()->fullText().contains("7 bytes"); }));
    const QString whole = view->metadataLabel()->fullText();
    // At 600 pixels the whole line fits, so the shown text must equal the full text before
    // narrowing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->metadataLabel()->text() == whole; }));

    view->resize(110, 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->metadataLabel()->text() != whole; }));
    const QString shown = view->metadataLabel()->text();
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The start of the line stays; only its end gives way.
    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString() << " of " << whole.toStdString();
    QLabel* label = view->metadataLabel();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    EXPECT_LE(label->width(), view->width());

    view->resize(600, 300);
    // Widening again restores the whole line, so eliding is redone from the full text and not from
    // the cut one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->metadataLabel()->text() == whole; }));
    view->hide();
}

TEST_F(ClipboardDetailViewTest, LongLinesAreCutForDisplayButCopiedWhole) {
    std::string line;
    // One line of 2000 words with no newline at all.
    for (int i = 0; i < 2000; ++i) line += "word" + std::to_string(i) + " ";
    contents["l"] = textContent("l", line);
    view->showItem(detailEntry("l"), "");
    // More than one block shows the view split the line for display.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->textView()->document()->blockCount() > 1; }));
    // Select-all returns the original line, not the split display form.
    EXPECT_TRUE(view->selectAllText());
    EXPECT_EQ(view->selectedText().toStdString(), line);
}

// A block is laid out in one direction: a paragraph reading the other way than the one before starts its own,
// however few lines the block holds, so each stands at its own side.
TEST_F(ClipboardDetailViewTest, EachParagraphStandsAtTheSideOfItsOwnDirection) {
    // Six paragraphs: two in Latin script, two escaped ones the test expects at the right side,
    // "42" with no strong character, and a final Latin one.
    const std::string text =
        "first\nsecond\n\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD, ok\n42\n"
        "\u0645\u0631\u062D\u0628\u0627\nlast words";
    contents["r"] = textContent("r", text);
    view->showItem(detailEntry("r"), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownText().endsWith("last words"); }));
    QPlainTextEdit* edit = view->textView();
    const auto startX = [&](const QString& paragraph) {
        QTextCursor cursor(edit->document());
        cursor.setPosition(static_cast<int>(shownText().indexOf(paragraph)));
        return edit->cursorRect(cursor).x();
    };
    // A caret left of the viewport's middle means the paragraph starts at the left side, and right
    // of it means the right side.
    const int middle = edit->viewport()->width() / 2;
    EXPECT_LT(startX("first"), middle);
    EXPECT_LT(startX("second"), middle);
    EXPECT_GT(startX(QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD")), middle);
    EXPECT_GT(startX("42"), middle) << "a paragraph without a strong character follows the one before";
    EXPECT_GT(startX(QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627")), middle);
    EXPECT_LT(startX("last"), middle);
    EXPECT_TRUE(view->selectAllText());
    // Splitting paragraphs into blocks by direction must add or drop no characters.
    EXPECT_EQ(view->selectedText().toStdString(), text);
}

// Each new query colours a fresh document built on the worker, and the worker frees the one it replaces while
// the view goes on at once: the selection and the text survive every swap, and nothing of the old document is
// left to the view (a cursor kept on it across the swap corrupted the heap when the worker freed it).
TEST_F(ClipboardDetailViewTest, RecolouringForEveryQueryKeepsTheSelectionWhileOldDocumentsAreFreed) {
    std::string content;
    // Each of the 1500 lines holds every query used below, so each query has a match near the
    // start.
    for (int i = 0; i < 1500; ++i) content += "line " + std::to_string(i) + " alpha beta gamma\n";
    contents["r"] = textContent("r", content);
    view->showItem(detailEntry("r"), "alpha");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownText().startsWith("line 0 alpha"); }, 10000));
    QTextCursor selection(view->textView()->document());
    selection.setPosition(7);
    selection.setPosition(12, QTextCursor::KeepAnchor);
    view->textView()->setTextCursor(selection);
    // Resetting the cursor leaves the test holding nothing on a document that a later swap
    // replaces.
    selection = QTextCursor();

    const std::vector<std::string> queries{"beta", "gamma", "line", "alpha"};
    // 120 rounds cycle the four queries 30 times each.
    for (int round = 0; round < 120; ++round) {
        const std::string& query = queries[round % queries.size()];
        // The pointer is only compared, never dereferenced, because the document it points to may
        // be freed after the swap.
        QTextDocument* before = view->textView()->document();
        view->showItem(detailEntry("r"), query);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->textView()->document() != before; }, 10000))
            << "round " << round;
        const QTextCursor kept = view->textView()->textCursor();
        // The anchor and position stay 7 and 12 in every round, so each swap carries the selection
        // over.
        ASSERT_EQ(kept.anchor(), 7) << "round " << round;
        ASSERT_EQ(kept.position(), 12) << "round " << round;
        const int match = shownText().indexOf(QString::fromStdString(query));
        ASSERT_GE(match, 0);
        EXPECT_EQ(formatAt(match).background().color(), UiColors::accent(view->palette(), 0.28))
            << "round " << round;
    }
    EXPECT_EQ(view->selectedText(), "alpha");
}

}  // namespace
}  // namespace quorvane
