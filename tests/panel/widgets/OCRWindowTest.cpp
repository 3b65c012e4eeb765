/*
 * Opens the OCR window through presentOCRWindow, using a recognizer that answers at once, a Qt
 * main queue and an in-memory pasteboard. It then checks image sizing, editing, copying, error
 * display and closing. open() waits up to two seconds for the view model to stop recognizing and
 * then drains events, so each check sees the finished window. The window is held in a QPointer, so
 * one that closes itself leaves it null and TearDown's delete does nothing.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "panel/widgets/OCRWindow.h"
#include "panel/widgets/OCRWindowPresenter.h"
#include "panel/widgets/WidgetTestApplication.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "support/PictureBytes.h"

namespace quorvane {
namespace {

// Answers every image with the same text, at once.
class FixedRecognizer final : public ClipboardImageTextRecognizing {
public:
    // Keeps the bytes only when the test has set received, then calls completion within the call
    // with text, which is empty by default.
    void recognizeText(Data data, std::function<void(std::string)> completion) override {
        if (received) *received = std::move(data);
        completion(text);
    }
    std::string text;
    Data* received = nullptr;
};

// A 40 by 20 white picture encoded as PNG in memory.
QByteArray pngBytes() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class OCRWindowTest : public ::testing::Test {
protected:
    void SetUp() override { testing::widgetTestApplication(); }
    void TearDown() override { delete window.data(); }

    void open(const QByteArray& bytes) {
        window = presentOCRWindow(Data(bytes.begin(), bytes.end()),
                                  OCRWindowServices{recognizer, mainQueue, pasteboard});
        QTRY_VERIFY_WITH_TIMEOUT(!window->viewModel().isRecognizing(), 2000);
        QApplication::processEvents();
    }

    FixedRecognizer recognizer;
    QtMainQueue mainQueue;
    InMemoryPasteboard pasteboard;
    QPointer<OCRWindow> window;
};

// A picture far wider than any screen is shown from pixels no wider than a screen, keeping its shape, while
// the recognition still gets the copied bytes whole.
TEST_F(OCRWindowTest, PicturesAreShownNoWiderThanAScreenAndRecognisedWhole) {
    const int widest = testing::widestScreenInDevicePixels();
    ASSERT_GT(widest, 0);
    // Four times the widest screen by 400 keeps its 4:1 shape when narrowed to one screen width,
    // giving a height of 400 / 4 = 100.
    const Data huge = testing::pngBytes(widest * 4, 400);
    Data recognised;
    recognizer.received = &recognised;
    open(QByteArray(reinterpret_cast<const char*>(huge.data()), static_cast<qsizetype>(huge.size())));
    EXPECT_EQ(window->shownImagePixels(), QSize(widest, 100));
    // Downscaling applies to the shown pixels only; the recognizer gets the bytes unchanged.
    EXPECT_EQ(recognised, huge);
}

TEST_F(OCRWindowTest, RecognisedTextIsEditableAndCopyable) {
    recognizer.text = "Invoice 42";
    open(pngBytes());
    EXPECT_EQ(window->size(), QSize(1000, 600));
    EXPECT_EQ(window->windowTitle(), "OCR");
    EXPECT_EQ(window->textEditor()->toPlainText(), "Invoice 42");
    EXPECT_FALSE(window->errorLabel()->isVisible());
    // The text pane takes three tenths of the width: 300 of 1000 here and 180 of 600 after the
    // resize, with the image pane holding the other 420.
    EXPECT_EQ(window->textPaneGeometry().width(), 300);

    window->textEditor()->setPlainText("Invoice 43");
    ASSERT_TRUE(window->copyButton()->isEnabled());
    window->copyButton()->click();
    // Copy takes the edited text in the editor, not the recognised text.
    EXPECT_EQ(pasteboard.string(), "Invoice 43");
    // Waited for rather than read at once, because the label may change after the click returns.
    QTRY_COMPARE_WITH_TIMEOUT(window->copyButton()->text(), QString("Copied!"), 1000);
    EXPECT_FALSE(window->copyButton()->isEnabled());

    window->resize(600, 400);
    EXPECT_EQ(window->textPaneGeometry().width(), 180);
    EXPECT_EQ(window->imagePaneGeometry().width(), 420);
}

TEST_F(OCRWindowTest, FailuresShowInPlaceOfTheTextAndCtrlShiftWCloses) {
    // Bytes that do not decode show an error in the text's place.
    open("not an image");
    EXPECT_TRUE(window->errorLabel()->isVisible());
    EXPECT_EQ(window->errorLabel()->text(), "Cannot load image");
    const QImage picture = window->errorLabel()->grab().toImage();
    bool paintedRed = false;
    for (int y = 0; y < picture.height() && !paintedRed; ++y) {
        for (int x = 0; x < picture.width() && !paintedRed; ++x) {
            const QColor colour = picture.pixelColor(x, y);
            // A pixel counts as red when its red channel is high and its green and blue are low,
            // so anti-aliased edges can still match.
            paintedRed = colour.red() > 180 && colour.green() < 120 && colour.blue() < 120;
        }
    }
    EXPECT_TRUE(paintedRed) << "failures are shown in red";
    EXPECT_FALSE(window->copyButton()->isEnabled());
    // Ctrl+Shift+W closes the window, and once events run it is deleted, which leaves the QPointer
    // null.
    QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());

    // An empty recognition result shows its own message instead of leaving an empty editor.
    recognizer.text = "";
    open(pngBytes());
    EXPECT_EQ(window->errorLabel()->text(), "No text recognized");
}

}  // namespace
}  // namespace quorvane
