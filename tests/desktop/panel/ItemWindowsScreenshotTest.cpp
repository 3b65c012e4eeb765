// The item windows on a real X display: the text-recognition window and pin windows of a text and an image,
// photographed in light and dark palettes, in English and Chinese, into the build folder ("screenshots/").
// Each state is checked before the picture is taken.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>

#include "desktop/support/DesktopSession.h"
#include "desktop/support/ScreenshotTest.h"
#include "l10n/StandardAppLanguage.h"
#include "panel/support/PinWindowDoubles.h"
#include "panel/widgets/OCRWindowPresenter.h"
#include "panel/widgets/PinWindow.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/memory/FakeAlertPresenter.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "platform/memory/InMemoryUserDefaults.h"
#include "support/QtTestApplication.h"
namespace quorvane {
namespace {

using testing::DesktopSession;

// Draws a receipt-like picture and returns it as PNG bytes. It serves as the recognition input and
// as the pinned image.
Data receiptPicture() {
    QImage image(520, 300, QImage::Format_RGB32);
    image.fill(QColor(250, 248, 240));
    QPainter painter(&image);
    painter.setPen(QColor(30, 30, 30));
    painter.setFont(QFont("DejaVu Sans", 22, QFont::Bold));
    painter.drawText(QRect(0, 30, 520, 50), Qt::AlignCenter, "RECEIPT  No. 4711");
    painter.setFont(QFont("DejaVu Sans Mono", 16));
    painter.drawText(QRect(60, 110, 420, 150), Qt::AlignLeft,
                     "Coffee          3.20\nCroissant       2.50\nTotal           5.70");
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The save result is not checked; the bytes are copied into Data as written.
    image.save(&buffer, "PNG");
    return Data(bytes.begin(), bytes.end());
}

// Calls the completion at once with whatever text holds, so each test sets text before the window
// is presented.
class FixedRecognizer final : public ClipboardImageTextRecognizing {
public:
    void recognizeText(Data, std::function<void(std::string)> completion) override { completion(text); }
    std::string text;
};

// Never calls the completion, so any save request stays unanswered.
class NeverAnsweringSavePanel final : public ClipboardSavePanelPresenting {
public:
    void present(const ClipboardSavePanelRequest&, Completion) override {}
};

class ItemWindowsScreenshotTest : public testing::ScreenshotTest {
protected:
    ItemWindowsScreenshotTest() : ScreenshotTest("item") {}

    void TearDown() override {
        // Deletes every window the test made before the base teardown. QPointer reads as null for
        // a window already destroyed, and deleting null does nothing.
        for (auto& window : windows) delete window.data();
        ScreenshotTest::TearDown();
    }

    void save(QWidget& widget, const QString& state) { ScreenshotTest::save(widget, state, 10); }

    // Every pin window gets the id "pinned". It is recorded for teardown and presented right away.
    PinWindow* pin(ClipboardContentType type, ClipboardHistoryContentSnapshot content) {
        ClipboardHistoryIndexSnapshot entry;
        entry.id = "pinned";
        entry.contentType = type;
        PinWindow* window = PinWindow::make(
            entry, content, {}, testing::forwardingPinWindowServices(savePanel, alerts, pasteboard));
        windows.push_back(window);
        window->present();
        return window;
    }

    FixedRecognizer recognizer;
    QtMainQueue mainQueue;
    InMemoryPasteboard pasteboard;
    NeverAnsweringSavePanel savePanel;
    FakeAlertPresenter alerts;
    // QPointer rather than raw pointers, so teardown sees a window deleted elsewhere as null.
    std::vector<QPointer<QWidget>> windows;
};

TEST_P(ItemWindowsScreenshotTest, RecognitionWindowWithText) {
    // The text the recognizer returns, in the run's language. Both versions contain "4711", which
    // the wait below looks for.
    recognizer.text = chinese ? "收据 编号 4711\n咖啡 3.20\n牛角包 2.50\n合计 5.70"
                              : "RECEIPT No. 4711\nCoffee 3.20\nCroissant 2.50\nTotal 5.70";
    OCRWindow* window =
        presentOCRWindow(receiptPicture(), OCRWindowServices{recognizer, mainQueue, pasteboard});
    windows.push_back(window);
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return window->isVisible() && window->textEditor()->toPlainText().contains("4711"); }));
    EXPECT_TRUE(window->copyButton()->isEnabled());
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    save(*window, "ocr");
}

TEST_P(ItemWindowsScreenshotTest, RecognitionWindowWithNothingRecognised) {
    // With nothing recognised, the window must show its error label instead of text.
    recognizer.text = "";
    OCRWindow* window =
        presentOCRWindow(receiptPicture(), OCRWindowServices{recognizer, mainQueue, pasteboard});
    windows.push_back(window);
    // A fixed size, so the empty state is photographed the same in every run.
    window->resize(700, 400);
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return window->errorLabel()->isVisible(); }));
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    save(*window, "ocr-empty");
}

TEST_P(ItemWindowsScreenshotTest, PinWindowOfAText) {
    ClipboardHistoryContentSnapshot content;
    content.content = chinese ? "会议纪要\n- 周五前提交设计稿\n- 下周一评审"
                              : "Meeting notes\n- Send the draft by Friday\n- Review on Monday";
    PinWindow* window = pin(ClipboardContentType::text, content);
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return window->isVisible(); }));
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    save(*window, "pin-text");
}

// Scrolled a little, so the transient bar shows over the text.
TEST_P(ItemWindowsScreenshotTest, PinWindowOfALongText) {
    ClipboardHistoryContentSnapshot content;
    // 80 lines, enough for the editor to scroll.
    for (int line = 1; line <= 80; ++line)
        content.content += std::to_string(line) + (chinese ? ". 第二季度报告的数字已核对\n"
                                                           : ". checked figures of the second quarter\n");
    PinWindow* window = pin(ClipboardContentType::text, content);
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return window->isVisible(); }));
    QScrollBar* bar = window->textEditor()->verticalScrollBar();
    // Waits for layout to give the bar a range before scrolling to a third of it.
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum() / 3);
    DesktopSession::processEventsFor(std::chrono::milliseconds(120));
    save(*window, "pin-long");
}

// A text of megabytes: the editor holds its head, and a notice under it says how much of it is there.
TEST_P(ItemWindowsScreenshotTest, PinWindowOfAHugeText) {
    ClipboardHistoryContentSnapshot content;
    // Appends numbered lines until the text reaches 2,500,000 bytes.
    for (int line = 1; content.content.size() < 2'500'000; ++line)
        content.content += std::to_string(line) + (chinese ? ". 第二季度报告的数字已核对\n"
                                                           : ". checked figures of the second quarter\n");
    PinWindow* window = pin(ClipboardContentType::text, content);
    // Loading such a text takes time, so the wait allows up to 15 seconds.
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return window->isVisible() && !window->isLoadingText(); }, std::chrono::seconds(15)));
    QLabel* notice = window->leftOutNotice();
    ASSERT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().endsWith(chinese ? QStringLiteral("复制或粘贴即可使用全文。")
                                                : QStringLiteral("Copy or paste it to use all of it.")))
        << notice->text().toStdString();
    // Below the text and whole, in a window of the default size.
    const QPlainTextEdit* editor = window->textEditor();
    // The notice's top must lie at or below the editor's bottom, in window coordinates.
    EXPECT_GE(notice->mapTo(window, QPoint(0, 0)).y(),
              editor->mapTo(window, QPoint(0, editor->height())).y());
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    save(*window, "pin-huge");
}

// A one-line JSON text of 111 KB is shown whole, as the detail pane shows it: no notice, the last record
// there.
TEST_P(ItemWindowsScreenshotTest, PinWindowOfAOneLineText) {
    ClipboardHistoryContentSnapshot content;
    content.content = "[";
    // Appends records until the text reaches 111,000 bytes, always ending with a comma. For
    // example "[{…0…},{…1…}," then has that last comma replaced by "]". No newline is ever added,
    // so it stays one line.
    for (int id = 0; content.content.size() < 111'000; ++id) {
        content.content += R"({"id":)" + std::to_string(id) + R"(,"name":")" + (chinese ? "用户 " : "user ") +
                           std::to_string(id) + R"(","active":true},)";
    }
    content.content.back() = ']';
    PinWindow* window = pin(ClipboardContentType::text, content);
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return window->isVisible() && !window->isLoadingText(); }, std::chrono::seconds(15)));
    EXPECT_FALSE(window->leftOutNotice()->isVisible()) << window->leftOutNotice()->text().toStdString();
    // The editor must hold the whole content, not a head of it.
    EXPECT_EQ(window->state().editorText(), content.content);
    // Its end, where a cut head would have stopped long before.
    QPlainTextEdit* editor = window->textEditor();
    // Moves the cursor to the end and scrolls to it, so the picture shows the last record.
    editor->moveCursor(QTextCursor::End);
    editor->ensureCursorVisible();
    DesktopSession::processEventsFor(std::chrono::milliseconds(150));
    save(*window, "pin-one-line-end");
}

TEST_P(ItemWindowsScreenshotTest, PinWindowOfAnImage) {
    ClipboardHistoryContentSnapshot content;
    content.imageData = receiptPicture();
    PinWindow* window = pin(ClipboardContentType::image, content);
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return window->isVisible() && !window->isDecodingImage(); }));
    DesktopSession::processEventsFor(std::chrono::milliseconds(100));
    save(*window, "pin-image");
}

INSTANTIATE_TEST_SUITE_P(Appearances, ItemWindowsScreenshotTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Dark" : "Light") +
                                    (std::get<1>(info.param) ? "Chinese" : "English");
                         });

}  // namespace
}  // namespace quorvane
