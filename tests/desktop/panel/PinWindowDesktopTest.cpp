// A pin window under a real window manager (openbox): it stays above other windows, so its questions and
// dialogs must stay above it. Each is checked in the window manager's own stacking order and answered with
// held keys, as a person would. The text-recognition window beside it is worked by the keys alone too.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "app/model/AppMainMenu.h"
#include "app/model/FakeAppUpdater.h"
#include "app/widgets/MainMenuShortcuts.h"
#include "desktop/support/DesktopSession.h"
#include "desktop/support/MainLoopStallMeter.h"
#include "desktop/support/OpenboxWindowManager.h"
#include "desktop/support/RenderedImages.h"
#include "desktop/support/ShownDialogs.h"
#include "desktop/support/UserInput.h"
#include "desktop/support/WindowStacking.h"
#include "panel/support/PinWindowDoubles.h"
#include "panel/widgets/OCRWindowPresenter.h"
#include "panel/widgets/PinWindow.h"
#include "platform/linux/clipboard/QtClipboardPasteboard.h"
#include "platform/linux/qt/QtAlertPresenter.h"
#include "platform/linux/qt/QtMainQueue.h"
#include "platform/memory/InMemoryPasteboard.h"
#include "support/TemporaryDirectory.h"
#include "support/XvfbServer.h"

namespace quorvane {
namespace {

using testing::DesktopSession;
using namespace std::chrono_literals;
namespace input = testing::userinput;

class PinWindowDesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        DESKTOP_SESSION_OR_SKIP();
        ASSERT_TRUE(windowManager_.start());
    }
    void TearDown() override { delete window_.data(); }

    static QMessageBox* openAlert() { return testing::shownDialog<QMessageBox>(); }
    static QFileDialog* openFileDialog() { return testing::shownDialog<QFileDialog>(); }

    // A pin window of the picture in `png`, shown; waits until it has the focus.
    void presentImagePinWindow(const Data& png, Pasteboard& pasteboard) {
        ClipboardHistoryIndexSnapshot entry;
        entry.id = "picture";
        entry.contentType = ClipboardContentType::image;
        ClipboardHistoryContentSnapshot content;
        content.imageData = png;
        presentFocused(entry, content, pasteboard);
    }

    // A pin window of `entry`, shown on this desktop's own services; waits until it has the focus.
    void presentFocused(const ClipboardHistoryIndexSnapshot& entry,
                        const ClipboardHistoryContentSnapshot& content, Pasteboard& pasteboard) {
        window_ = PinWindow::make(entry, content, {}, PinWindowServices::desktop(pasteboard));
        window_->present();
        ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return window_->isActiveWindow(); }, 15s));
    }

    // A pin window of "pinned text", shown with the keyboard; by default with this desktop's own dialogs.
    void presentPinWindow(std::optional<PinWindowServices> services = std::nullopt) {
        ClipboardHistoryIndexSnapshot entry;
        entry.id = "pinned";
        ClipboardHistoryContentSnapshot content;
        content.content = "pinned text";
        window_ =
            PinWindow::make(entry, content, {}, services.value_or(PinWindowServices::desktop(pasteboard_)));
        window_->present();
        // A busy machine's window manager may take a while to hand the new window the focus.
        ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return window_->isActiveWindow(); }, 15s));
        DesktopSession::processEventsFor(200ms);
    }

    // Edits the text and closes the window with a held Escape: "Save Changes?" shows above the window, modal
    // to it only, and takes the keyboard. Null when it did not show.
    QMessageBox* editAndClose() {
        window_->textEditor()->moveCursor(QTextCursor::End);
        EXPECT_TRUE(input::typeText("x"));
        EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return window_->state().hasUnsavedChanges(); }));
        EXPECT_TRUE(input::holdKey("Escape"));
        QMessageBox* box = testing::awaitShownDialog<QMessageBox>();
        if (!box) return nullptr;
        EXPECT_EQ(box->parentWidget(), window_.data());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        // Openbox lists the alert above the window that stays on top.
        EXPECT_TRUE(testing::stackedAbove(*box, *window_));
        EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return box->isActiveWindow(); }, 5s));
        return box;
    }

    testing::OpenboxWindowManager windowManager_;
    testing::FakeSavePanelPresenter savePanel_;
    QtAlertPresenter alerts_;
    InMemoryPasteboard pasteboard_;
    QPointer<PinWindow> window_;
};

TEST_F(PinWindowDesktopTest, SaveChangesShowsAboveThePinWindowAndEscapeAnswersCancel) {
    presentPinWindow(testing::forwardingPinWindowServices(savePanel_, alerts_, pasteboard_));
    ASSERT_FALSE(HasFatalFailure());
    QMessageBox* box = editAndClose();
    ASSERT_TRUE(box);
    ASSERT_TRUE(input::holdKey("Escape"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return openAlert() == nullptr; }, 5s));
    DesktopSession::processEventsFor(200ms);
    ASSERT_TRUE(window_);
    EXPECT_TRUE(window_->isVisible()) << "Cancel keeps the window";
    EXPECT_EQ(window_->textEditor()->toPlainText(), "pinned textx");
    EXPECT_TRUE(savePanel_.requests.empty()) << "Cancel saves nothing";
}

TEST_F(PinWindowDesktopTest, AFailingSaveShowsItsDialogAndSaveFailedAboveThePinWindow) {
    presentPinWindow();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(input::holdKey("ctrl+s"));
    QFileDialog* dialog = testing::awaitShownDialog<QFileDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), window_.data());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(testing::stackedAbove(*dialog, *window_));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return dialog->isActiveWindow(); }, 5s));
    testing::saveScreen("pin-window-save-dialog");

    // The chosen folder turns into a file before the save: the write fails, even for root.
    testing::TemporaryDirectory folder;
    const auto gone = folder / "gone";
    std::filesystem::create_directory(gone);
    dialog->selectFile(QString::fromStdString((gone / "pinned.txt").string()));
    DesktopSession::processEventsFor(200ms);
    std::filesystem::remove(gone);
    std::ofstream(gone) << "in the way";
    ASSERT_TRUE(input::holdKey("Return"));
    QMessageBox* box = testing::awaitShownDialog<QMessageBox>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Save Failed");
    EXPECT_EQ(box->parentWidget(), window_.data());
    EXPECT_TRUE(testing::stackedAbove(*box, *window_));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return box->isActiveWindow(); }, 5s));
    testing::saveScreen("pin-window-save-failed");

    ASSERT_TRUE(input::holdKey("Return"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return openAlert() == nullptr; }, 5s));
    ASSERT_TRUE(window_);
    EXPECT_TRUE(window_->isVisible()) << "a failed save keeps the window";
    EXPECT_FALSE(std::filesystem::exists(gone / "pinned.txt"));
}

TEST_F(PinWindowDesktopTest, SaveInSaveChangesOpensTheSaveDialogAboveThePinWindow) {
    presentPinWindow();
    ASSERT_FALSE(HasFatalFailure());
    QMessageBox* box = editAndClose();
    ASSERT_TRUE(box);
    // Save is the default button.
    ASSERT_TRUE(input::holdKey("Return"));
    QFileDialog* dialog = testing::awaitShownDialog<QFileDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), window_.data());
    EXPECT_TRUE(testing::stackedAbove(*dialog, *window_));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return dialog->isActiveWindow(); }, 5s));

    ASSERT_TRUE(input::holdKey("Escape"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return openFileDialog() == nullptr; }, 5s));
    ASSERT_TRUE(window_);
    EXPECT_TRUE(window_->isVisible()) << "a cancelled save keeps the window and its edit";
}

// The main thread keeps answering while a 4000 x 4000 picture is pinned: its loop never stops 100 ms
// (generous on a busy machine), less the time the machine gave neither the process nor the display server it
// waited for a processor, from before the window is made until the picture is drawn.
TEST_F(PinWindowDesktopTest, PinningAHugePictureNeverStallsTheProgram) {
    const Data png = testing::gradientPicture({4000, 4000}, QColor(255, 149, 0), QColor(0, 122, 255),
                                              "Quorvane", QFont("DejaVu Sans", 300, QFont::Bold));
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(QColor(0, 122, 255));
    // The program has shown windows before: the first one of this process (fonts, style, the connection's
    // set-up) is not what is measured.
    presentPinWindow();
    ASSERT_FALSE(HasFatalFailure());
    delete window_.data();

    // The longest the main loop stops while a picture is pinned, decoded and first drawn.
    const auto longestGapPinning = [&](const Data& picture) -> qint64 {
        DesktopSession::processEventsFor(100ms);
        testing::MainLoopStallMeter meter({DesktopSession::serverPid()});
        meter.start();
        presentImagePinWindow(picture, pasteboard_);
        if (HasFatalFailure()) return -1;
        EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return !window_->isDecodingImage(); }, 30s));
        DesktopSession::processEventsFor(300ms);
        meter.stop();
        std::printf("longest main-thread stop: %lld ms, %lld ms as the clock saw it\n",
                    meter.longestStallMs(), meter.longestRawStallMs());
        return meter.longestStallMs();
    };
    // A busy machine delays any timer: a small picture pinned in the same run is the control.
    const qint64 control = longestGapPinning(testing::encoded(small));
    ASSERT_GE(control, 0);
    delete window_.data();
    const qint64 longestGap = longestGapPinning(png);
    ASSERT_GE(longestGap, 0);
    EXPECT_LT(longestGap, std::max<qint64>(100, 2 * control + 50))
        << "the main thread stopped answering for " << longestGap << " ms (" << control
        << " ms for a small picture)";

    // Decoded no larger than the window can ever show it, which is not larger than 1000 x 800.
    const QSize pixels = window_->shownImagePixels();
    const double ratio = window_->devicePixelRatioF();
    EXPECT_EQ(pixels.width(), pixels.height());
    EXPECT_GT(pixels.width(), 100);
    EXPECT_LE(pixels.height(), int(800 * ratio + 0.5));
    const QImage drawn = window_->grab().toImage();
    EXPECT_NE(drawn.pixelColor(drawn.width() / 2, drawn.height() * 3 / 4),
              window_->palette().window().color())
        << "the picture is drawn";
    QDir().mkpath(QUORVANE_SCREENSHOT_DIR);
    EXPECT_TRUE(drawn.save(QStringLiteral(QUORVANE_SCREENSHOT_DIR "/pin-window-huge-picture.png")));
}

// A text of one 1 MB line is pinned whole, and neither showing it nor typing into it with held keys stops
// the program: the editor lays out the pieces it shows, never the whole line.
TEST_F(PinWindowDesktopTest, AOneMegabyteLineIsPinnedWholeAndTypedIntoWithoutStalls) {
    presentPinWindow();
    ASSERT_FALSE(HasFatalFailure());
    delete window_.data();
    std::string line = "[";
    for (int id = 0; line.size() < 1'000'000; ++id)
        line += R"({"id":)" + std::to_string(id) + R"(,"name":"用户 )" + std::to_string(id) + R"("},)";
    line.back() = ']';

    testing::MainLoopStallMeter showingMeter({DesktopSession::serverPid()});
    showingMeter.start();
    ClipboardHistoryIndexSnapshot entry;
    entry.id = "line";
    ClipboardHistoryContentSnapshot content;
    content.content = line;
    window_ = PinWindow::make(entry, content, {}, PinWindowServices::desktop(pasteboard_));
    window_->present();
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return window_->isActiveWindow() && !window_->isLoadingText(); }, 30s));
    EXPECT_EQ(window_->state().editorText(), line) << "the whole line, as the detail pane shows it";
    window_->textEditor()->moveCursor(QTextCursor::Start);
    DesktopSession::processEventsFor(200ms);
    showingMeter.stop();
    const qint64 showing = showingMeter.longestStallMs();

    testing::MainLoopStallMeter typingMeter({DesktopSession::serverPid()});
    typingMeter.start();
    ASSERT_TRUE(input::typeText("ab"));
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return window_->state().currentText().substr(0, 3) == "ab["; }, 10s));
    typingMeter.stop();
    const qint64 typing = typingMeter.longestStallMs();
    // Laid out whole, the line stops the main thread for over a second each time.
    EXPECT_LT(showing, 300) << "showing stopped the main thread for " << showing << " ms";
    EXPECT_LT(typing, 300) << "typing stopped the main thread for " << typing << " ms";
    std::printf("longest main-thread stop: showing %lld ms, typing %lld ms\n", showing, typing);
    EXPECT_EQ(window_->state().currentText(), "ab" + line);
}

// In an image pin, Ctrl+C held as a person holds it copies the picture, with the program's main menu keys
// attached to the window as they are in the program.
TEST_F(PinWindowDesktopTest, CtrlCInAnImagePinPutsThePictureOnTheClipboard) {
    QtMainQueue mainQueue;
    NotificationCenter notifications{mainQueue};
    FakeAppUpdater updater;
    AppMainMenu menu{updater, mainQueue, notifications, "Quorvane"};
    std::vector<AppMenuAction> performed;
    MainMenuShortcuts shortcuts{menu, [&](AppMenuAction action) { performed.push_back(action); }};
    QtClipboardPasteboard clipboard;

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 60));
    const Data png = testing::encoded(picture);
    presentImagePinWindow(png, clipboard);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return !window_->isDecodingImage(); }, 15s));
    const int changes = clipboard.changeCount();

    ASSERT_TRUE(input::holdKey("ctrl+c"));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return clipboard.changeCount() != changes; }, 5s))
        << "Ctrl+C copied nothing";
    // Read back by another program, as a paste would.
    const auto pasted = DesktopSession::run("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    ASSERT_EQ(pasted.exitCode, 0);
    const QImage copied = QImage::fromData(pasted.output, "PNG");
    ASSERT_EQ(copied.size(), picture.size());
    EXPECT_EQ(copied.pixelColor(10, 10), QColor(200, 30, 60));
    EXPECT_TRUE(performed.empty());
}

// A pinned text of a few megabytes, copied with a click on Copy: another program pasting it gets every byte,
// served in parts from the bytes the pin shares with the clipboard.
TEST_F(PinWindowDesktopTest, CopyInATextPinPutsTheWholeTextOnTheClipboard) {
    QtClipboardPasteboard clipboard;
    std::string text;
    while (text.size() < 6'000'000) text += "Zürich 北京 Ελλάδα \u202eעברית 🎉\ttab\r\n";
    ClipboardHistoryIndexSnapshot entry;
    entry.id = "pinned";
    entry.contentType = ClipboardContentType::text;
    ClipboardHistoryContentSnapshot content;
    content.content = text;
    ASSERT_NO_FATAL_FAILURE(presentFocused(entry, content, clipboard));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return !window_->isLoadingText(); }, 15s));
    const auto changes = clipboard.changeCount();

    QPushButton* copy = window_->copyButton();
    ASSERT_TRUE(input::click(copy->mapToGlobal(copy->rect().center())));
    ASSERT_TRUE(DesktopSession::processEventsUntil([&] { return clipboard.changeCount() != changes; }, 5s))
        << "the click copied nothing";
    const auto pasted = DesktopSession::run("xclip", {"-selection", "clipboard", "-t", "UTF8_STRING", "-o"});
    ASSERT_EQ(pasted.exitCode, 0);
    EXPECT_EQ(pasted.output.size(), static_cast<qsizetype>(text.size()));
    EXPECT_TRUE(pasted.output == QByteArray::fromStdString(text)) << "the pasted bytes differ from the pin's";
}

class FixedRecognizer final : public ClipboardImageTextRecognizing {
public:
    void recognizeText(Data, std::function<void(std::string)> completion) override {
        completion("Total 5.70");
    }
};

TEST_F(PinWindowDesktopTest, TabReachesTheRecognitionWindowsCopyButtonAndSpaceCopies) {
    FixedRecognizer recognizer;
    QtMainQueue mainQueue;
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPointer<OCRWindow> window =
        presentOCRWindow(testing::encoded(picture), OCRWindowServices{recognizer, mainQueue, pasteboard_});
    ASSERT_TRUE(DesktopSession::processEventsUntil(
        [&] { return window->isActiveWindow() && window->textEditor()->toPlainText() == "Total 5.70"; },
        15s));
    window->textEditor()->setFocus();
    DesktopSession::processEventsFor(200ms);

    ASSERT_TRUE(input::holdKey("Tab"));
    EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return window->copyButton()->hasFocus(); }, 5s))
        << "the focus is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(window->textEditor()->toPlainText(), "Total 5.70") << "Tab typed nothing into the text";
    ASSERT_TRUE(input::holdKey("space"));
    EXPECT_TRUE(DesktopSession::processEventsUntil([&] { return pasteboard_.string() == "Total 5.70"; }, 5s));
    delete window.data();
}

}  // namespace
}  // namespace quorvane
