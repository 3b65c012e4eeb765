#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <fstream>
#include <iterator>

#include "panel/model/ClipboardTextHead.h"
#include "panel/support/PinWindowDoubles.h"
#include "panel/widgets/PinWindow.h"
#include "panel/widgets/WidgetTestApplication.h"
#include "platform/memory/FakeAlertPresenter.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "support/PictureBytes.h"
#include "support/TemporaryDirectory.h"

namespace quorvane {
namespace {

const Data kJpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1};

std::string fileContents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class PinWindowTest : public ::testing::Test {
protected:
    void SetUp() override { testing::widgetTestApplication(); }
    void TearDown() override {
        for (auto& window : windows) delete window.data();
    }

    PinWindow* makeWindow(ClipboardContentType type, ClipboardHistoryContentSnapshot content,
                          PinCopyHandler handler = {}) {
        ClipboardHistoryIndexSnapshot entry;
        entry.id = "pinned";
        entry.contentType = type;
        PinWindow* window = PinWindow::make(entry, content, std::move(handler), services);
        windows.push_back(window);
        window->present();
        return window;
    }
    PinWindow* textWindow(const std::string& text, PinCopyHandler handler = {}) {
        ClipboardHistoryContentSnapshot content;
        content.content = text;
        return makeWindow(ClipboardContentType::text, content, std::move(handler));
    }
    PinWindow* imageWindow(std::optional<Data> data) {
        ClipboardHistoryContentSnapshot content;
        content.imageData = std::move(data);
        return makeWindow(ClipboardContentType::image, content);
    }

    testing::FakeSavePanelPresenter savePanel;
    FakeAlertPresenter alerts;
    InMemoryPasteboard pasteboard;
    std::vector<QWidget*> dialogOwners;
    PinWindowServices services =
        testing::forwardingPinWindowServices(savePanel, alerts, pasteboard, &dialogOwners);
    std::vector<QPointer<PinWindow>> windows;
    testing::TemporaryDirectory temporary;
};

TEST_F(PinWindowTest, ANewWindowIsSmallFloatingAndBoundedInSize) {
    PinWindow* window = textWindow("hello");
    EXPECT_EQ(window->size(), QSize(400, 300));
    EXPECT_EQ(window->minimumSize(), QSize(200, 150));
    EXPECT_EQ(window->maximumSize(), QSize(1000, 800));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->windowTitle(), "Floating Window");
    EXPECT_EQ(window->textEditor()->toPlainText(), "hello");
    EXPECT_FALSE(window->state().hasUnsavedChanges());
    // Its dialogs belong to it, so they stay above a window that stays above the others.
    EXPECT_EQ(dialogOwners, std::vector<QWidget*>{window});
}

TEST_F(PinWindowTest, EditingMakesTheWindowDirtyAndUndoingBackMakesItCleanAgain) {
    PinWindow* window = textWindow("hello");
    QPointer<PinWindow> guard(window);
    QPlainTextEdit* editor = window->textEditor();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "!!");
    EXPECT_TRUE(window->state().hasUnsavedChanges());
    EXPECT_EQ(window->state().currentText(), "hello!!");

    while (editor->document()->isUndoAvailable()) editor->undo();
    EXPECT_EQ(editor->toPlainText(), "hello") << "loading the text is not undoable";
    EXPECT_FALSE(window->state().hasUnsavedChanges());
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(alerts.presented.empty());
    EXPECT_TRUE(guard.isNull()) << "a clean window closes at once";
}

TEST_F(PinWindowTest, ClosingADirtyWindowAsksAndOnlyASuccessfulSaveOrDontSaveCloses) {
    PinWindow* window = textWindow("draft");
    QPointer<PinWindow> guard(window);
    window->textEditor()->setPlainText("draft v2");

    QTest::keyClick(window->textEditor(), Qt::Key_Escape);
    ASSERT_EQ(alerts.presented.size(), 1u);
    EXPECT_EQ(alerts.presented[0].messageText, "Save Changes?");
    EXPECT_EQ(alerts.presented[0].buttonTitles, (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
    EXPECT_EQ(alerts.escapeButtons, std::vector<std::size_t>{2}) << "Escape is Cancel";
    window->close();
    EXPECT_EQ(alerts.presented.size(), 1u) << "one question at a time";
    ASSERT_TRUE(alerts.answer("Cancel"));
    EXPECT_TRUE(window->isVisible());

    // Save, then cancel the save panel: the window stays with its edits.
    window->close();
    ASSERT_TRUE(alerts.answer("Save"));
    ASSERT_EQ(savePanel.requests.size(), 1u);
    EXPECT_EQ(savePanel.requests[0].suggestedName, "PinnedText.txt");
    ASSERT_TRUE(savePanel.answer(std::nullopt));
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(window->textEditor()->toPlainText(), "draft v2");
    EXPECT_TRUE(window->state().hasUnsavedChanges());

    // Save to a file: written, then closed without asking again.
    window->close();
    ASSERT_TRUE(alerts.answer("Save"));
    const auto destination = temporary / "pinned.txt";
    ASSERT_TRUE(savePanel.answer(destination));
    QApplication::processEvents();
    EXPECT_EQ(fileContents(destination), "draft v2");
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(alerts.presented.size(), 3u);
}

TEST_F(PinWindowTest, DontSaveClosesAndAFailedSaveKeepsTheWindowOpen) {
    PinWindow* window = textWindow("a");
    QPointer<PinWindow> guard(window);
    window->textEditor()->setPlainText("b");
    std::ofstream(temporary / "file") << "x";
    window->close();
    ASSERT_TRUE(alerts.answer("Save"));
    ASSERT_TRUE(savePanel.answer(temporary / "file" / "cannot.txt"));
    ASSERT_EQ(alerts.presented.size(), 2u);
    EXPECT_EQ(alerts.presented[1].messageText, "Save Failed");
    ASSERT_TRUE(alerts.answer("OK"));
    ASSERT_FALSE(guard.isNull());

    window->close();
    ASSERT_TRUE(alerts.answer("Don't Save"));
    QApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(PinWindowTest, CopyPassesTheEditedTextOnlyWhileItDiffersFromTheLoadedText) {
    std::vector<std::optional<std::string>> overrides;
    PinWindow* window = textWindow("original", [&](std::optional<std::string> text, auto completion) {
        overrides.push_back(text);
        completion(false);
    });
    window->copyButton()->click();
    window->textEditor()->setPlainText("edited");
    window->copyButton()->click();
    window->textEditor()->setPlainText("original");
    window->copy();
    EXPECT_EQ(overrides, (std::vector<std::optional<std::string>>{std::nullopt, "edited", std::nullopt}));
    ASSERT_EQ(alerts.presented.size(), 3u);
    EXPECT_EQ(alerts.presented[0].messageText, "Copy Failed");
}

// A 3 MB text: the editor gets its first megabyte from a worker, read-only until then, with a notice under
// it; an edit of the head is copied and saved with the rest of the text after it.
TEST_F(PinWindowTest, ABigTextIsEditedByItsHeadAndCopiedAndSavedWhole) {
    std::string text;
    for (int i = 0; text.size() < 3'000'000; ++i) text += "line " + std::to_string(i) + " \u00e9t\u00e9\n";
    std::vector<std::optional<std::string>> overrides;
    PinWindow* window = textWindow(text, [&](std::optional<std::string> copied, auto completion) {
        overrides.push_back(std::move(copied));
        completion(true);
    });
    QPlainTextEdit* editor = window->textEditor();
    EXPECT_TRUE(window->isLoadingText());
    EXPECT_TRUE(editor->isReadOnly()) << "nothing is typed into the text before it is there";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isLoadingText(); }, 10000));
    EXPECT_FALSE(editor->isReadOnly());
    const std::size_t head = ClipboardTextHead::bytes(text);
    ASSERT_LT(head, text.size());
    EXPECT_EQ(editor->toPlainText().toStdString(), text.substr(0, head));
    EXPECT_EQ(editor->font().pointSizeF(), editor->document()->defaultFont().pointSizeF());
    ASSERT_TRUE(window->leftOutNotice());
    EXPECT_TRUE(window->leftOutNotice()->isVisibleTo(window));
    EXPECT_EQ(
        window->leftOutNotice()->text().toStdString(),
        "Only the first 1.0 MB of this text (3.0 MB) is shown here. Copy or paste it to use all of it.");
    EXPECT_FALSE(editor->document()->isUndoAvailable()) << "loading the text is no edit";

    window->copy();
    editor->moveCursor(QTextCursor::Start);
    QTest::keyClicks(editor, "> ");
    EXPECT_TRUE(window->state().hasUnsavedChanges());
    window->copy();
    ASSERT_EQ(overrides.size(), 2u);
    EXPECT_EQ(overrides[0], std::nullopt) << "unedited, the stored entry is copied";
    EXPECT_EQ(overrides[1], "> " + text);

    window->save();
    const auto destination = temporary / "big.txt";
    ASSERT_TRUE(savePanel.answer(destination));
    EXPECT_EQ(fileContents(destination), "> " + text);
    EXPECT_FALSE(window->state().hasUnsavedChanges());
}

// A one-line JSON text of 111 KB is shown whole, as the detail pane shows it, in pieces the editor lays out
// one at a time; typing, a new line, Backspace and Delete at a cut, copying and undo all act on the text.
TEST_F(PinWindowTest, AOneLineTextIsShownWholeAndEditedAcrossItsCuts) {
    std::string json = "[";
    for (int id = 0; json.size() < 111'000; ++id) {
        json += R"({"id":)" + std::to_string(id) + R"(,"name":"用户 )" + std::to_string(id) + R"("},)";
    }
    json.back() = ']';
    std::vector<std::optional<std::string>> overrides;
    PinWindow* window = textWindow(json, [&](std::optional<std::string> copied, auto completion) {
        overrides.push_back(std::move(copied));
        completion(true);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isLoadingText(); }, 10000));
    QPlainTextEdit* editor = window->textEditor();
    EXPECT_FALSE(window->leftOutNotice()->isVisibleTo(window)) << "nothing is left out";
    EXPECT_EQ(window->state().editorText(), json);
    QTextDocument* document = editor->document();
    ASSERT_GT(document->blockCount(), 50);
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
        ASSERT_LE(block.length(), 1001) << "no piece longer than the pane's";
    EXPECT_FALSE(document->isUndoAvailable()) << "loading the text is no edit";

    // Right at the end of a piece steps over the cut to after the next piece's first character, Left back.
    QTextCursor end(document->findBlockByNumber(0));
    end.movePosition(QTextCursor::EndOfBlock);
    editor->setTextCursor(end);
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(editor->textCursor().position(), document->findBlockByNumber(1).position() + 1);
    QTest::keyClick(editor, Qt::Key_Left);
    QTest::keyClick(editor, Qt::Key_Left);
    EXPECT_EQ(editor->textCursor().position(), end.position() - 1);

    // Backspace at the start of a piece deletes the character before the cut.
    QTextCursor cursor(document->findBlockByNumber(3));
    const QString before = QString::fromStdString(json);
    const int third = cursor.position();
    editor->setTextCursor(cursor);
    QTest::keyClick(editor, Qt::Key_Backspace);
    // The text offset of the cut: positions before it, less the two cuts ahead of it.
    const int textOffset = third - 3;
    QString expected = before;
    expected.remove(textOffset - 1, 1);
    EXPECT_EQ(QString::fromStdString(window->state().currentText()), expected);

    // Return splits a piece into two lines of the text; typing goes where the caret is.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QStringLiteral("é"), Qt::NoModifier);
    expected.insert(textOffset - 1, QStringLiteral("\né"));
    EXPECT_EQ(QString::fromStdString(window->state().currentText()), expected);

    // Copying a selection across a cut gives the text without the cut.
    QTextCursor across(document->findBlockByNumber(8));
    across.movePosition(QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor, 5);
    across.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 11);
    editor->setTextCursor(across);
    editor->copy();
    EXPECT_EQ(QApplication::clipboard()->text().size(), 10) << "ten characters and the cut, which is none";

    // Deleting a selection that runs from a line's first piece into its second keeps the line break before
    // the line: the merged piece starts the line as the first did.
    QTextCursor start(document->findBlockByNumber(1));
    start.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 5);
    editor->setTextCursor(start);
    QTest::keyClick(editor, Qt::Key_Return);
    const QString withBreak = QString::fromStdString(window->state().currentText());
    const int breakAt = withBreak.indexOf(u'\n');
    ASSERT_GT(breakAt, 0);
    QTextCursor span = editor->textCursor();
    span.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 3);
    const int from = span.position();
    span.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    span.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 4);
    const int length = span.position() - from - 1;  // the cut it spans is no character
    editor->setTextCursor(span);
    QTest::keyClick(editor, Qt::Key_Delete);
    QString merged = withBreak;
    merged.remove(breakAt + 1 + 3, length);
    EXPECT_EQ(QString::fromStdString(window->state().currentText()), merged);

    // Undo goes back to the text as loaded, and so the window is clean again.
    while (document->isUndoAvailable()) document->undo();
    EXPECT_EQ(window->state().currentText(), json);
    EXPECT_FALSE(window->state().hasUnsavedChanges());
    window->copy();
    ASSERT_EQ(overrides.size(), 1u);
    EXPECT_EQ(overrides[0], std::nullopt);
}

// A short text has no notice, and a window closed while its text loads takes the late document with it.
TEST_F(PinWindowTest, AShortTextHasNoNoticeAndAWindowMayCloseWhileItsTextLoads) {
    PinWindow* shortWindow = textWindow("short");
    EXPECT_FALSE(shortWindow->isLoadingText());
    EXPECT_FALSE(shortWindow->leftOutNotice()->isVisibleTo(shortWindow));

    std::string lines;
    while (lines.size() < 200'000) lines += "a line of text\n";
    QPointer<PinWindow> loading = textWindow(lines);
    EXPECT_TRUE(loading->isLoadingText());
    loading->close();
    QApplication::processEvents();
    ASSERT_TRUE(loading.isNull());
    // Whatever the worker posts now finds no window.
    QTest::qWait(300);
}

// A pinned text may be hundreds of megabytes: Copy shares its bytes with the clipboard rather than copying
// them on the main thread, and an edited text is handed over.
TEST_F(PinWindowTest, CopySharesThePinnedBytesWithTheClipboardAndHandsAnEditedTextOver) {
    struct SharingPasteboard : InMemoryPasteboard {
        bool writeSharedText(std::shared_ptr<const std::string> text, std::shared_ptr<const Data> rtf,
                             std::shared_ptr<const Data> html) override {
            shared = {text.get(), rtf.get(), html.get()};
            return InMemoryPasteboard::writeSharedText(std::move(text), std::move(rtf), std::move(html));
        }
        std::vector<const void*> shared;
    } clipboard;
    auto content = std::make_shared<ClipboardHistoryContentSnapshot>();
    content->content = "Zürich 北京 \u202e🎉";
    content->richTextRTFData = Data{'{', '\\', 'r', 't', 'f', '1', '}'};
    content->richTextHTMLData = Data{'<', 'b', '>'};
    ClipboardHistoryIndexSnapshot entry;
    entry.id = "pinned";
    entry.contentType = ClipboardContentType::text;
    PinWindow* window =
        PinWindow::make(entry, content, {},
                        testing::forwardingPinWindowServices(savePanel, alerts, clipboard, &dialogOwners));
    windows.push_back(window);
    window->present();

    window->copyButton()->click();
    EXPECT_EQ(clipboard.shared, (std::vector<const void*>{&content->content, &*content->richTextRTFData,
                                                          &*content->richTextHTMLData}));
    EXPECT_EQ(clipboard.string(), content->content);
    EXPECT_EQ(clipboard.data(PasteboardType::html), content->richTextHTMLData);

    clipboard.shared.clear();
    window->textEditor()->setPlainText("edited 编辑 ✓");
    window->copyButton()->click();
    EXPECT_TRUE(clipboard.shared.empty()) << "an edited text is the window's own";
    EXPECT_EQ(clipboard.string(), "edited 编辑 ✓");
    EXPECT_EQ(clipboard.types(), std::vector<std::string>{PasteboardType::plainText});
    EXPECT_TRUE(alerts.presented.empty());
}

TEST_F(PinWindowTest, CopyingABrokenImageLeavesTheClipboardAsItWas) {
    pasteboard.writeText("keep me", std::nullopt, std::nullopt);
    PinWindow* window = imageWindow(Data{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(pasteboard.string(), "keep me");
    ASSERT_EQ(alerts.presented.size(), 1u);
    EXPECT_EQ(alerts.presented[0].messageText, "Copy Failed");

    PinWindow* empty = imageWindow(std::nullopt);
    empty->copy();
    EXPECT_EQ(pasteboard.string(), "keep me");
    empty->save();
    EXPECT_EQ(alerts.presented.back().informativeText, "Unable to save because no image data is available.");
    EXPECT_TRUE(savePanel.requests.empty());
}

// A picture larger than the window can ever be is held at most that large, with its shape, once decoded on
// the worker; a small one as it is. Saving still writes the copied bytes, not the shrunk picture.
TEST_F(PinWindowTest, PicturesAreDecodedNoLargerThanTheWindowCanShowAndSavedWhole) {
    const Data huge = testing::pngBytes(8000, 400);
    PinWindow* wide = imageWindow(huge);
    PinWindow* small = imageWindow(testing::pngBytes(30, 20));
    PinWindow* broken = imageWindow(Data{1, 2, 3});
    EXPECT_TRUE(wide->isDecodingImage());
    const auto decoded = [&] {
        return !wide->isDecodingImage() && !small->isDecodingImage() && !broken->isDecodingImage();
    };
    for (int turn = 0; turn < 500 && !decoded(); ++turn) QTest::qWait(10);
    const double ratio = wide->devicePixelRatioF();
    EXPECT_EQ(wide->shownImagePixels(), QSize(int(1000 * ratio), int(50 * ratio)));
    EXPECT_EQ(small->shownImagePixels(), QSize(30, 20));
    EXPECT_FALSE(broken->shownImagePixels().isValid());
    EXPECT_FALSE(broken->isDecodingImage());

    const auto path = temporary / "pinned.png";
    savePanel.script(path);
    wide->save();
    EXPECT_EQ(fileContents(path), std::string(huge.begin(), huge.end()));
}

TEST_F(PinWindowTest, ImagesSaveUnderTheirFormatsExtensionAndCloseWithoutAsking) {
    PinWindow* jpeg = imageWindow(kJpeg);
    QPointer<PinWindow> guard(jpeg);
    savePanel.script(temporary / "out.jpg");
    QTest::keyClick(jpeg, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(savePanel.requests.size(), 1u);
    EXPECT_EQ(savePanel.requests[0].suggestedName, "PinnedImage.jpg");
    EXPECT_EQ(savePanel.requests[0].allowedContentType, "image/jpeg");
    EXPECT_EQ(fileContents(temporary / "out.jpg"), std::string(kJpeg.begin(), kJpeg.end()));

    imageWindow(Data{1, 2, 3})->save();
    EXPECT_EQ(savePanel.requests.back().suggestedName, "PinnedImage.png");
    QTest::keyClick(jpeg, Qt::Key_W, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(guard.isNull());
}

}  // namespace
}  // namespace quorvane
