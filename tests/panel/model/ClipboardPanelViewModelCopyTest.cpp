/*
 * Tests how ClipboardPanelViewModel copies a history entry to the pasteboard, using the fixture's
 * fake pasteboard, history and search service. copyEntry reads the entry's content, or uses a
 * snapshot a view already holds, and writes it as one pasteboard item. It reports success through
 * its callback, records the use and reloads the list. The fakes record each write's types, the
 * change count, whether capture was suspended at the write, and the ids marked used, and the tests
 * check these.
 */
#include <gtest/gtest.h>

#include "panel/model/ClipboardPanelViewModel.h"
#include "panel/support/PanelViewModelFixture.h"

namespace quorvane {
namespace {

using testing::idsOf;
using testing::imageEntry;
using testing::numberedEntries;
using testing::pageOf;
using testing::textEntry;

// The first bytes of a PNG file: enough for the clipboard double to accept the data as an image.
const Data kPng{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};

// Content with plain text and, when given, RTF and HTML bytes converted from the strings.
ClipboardHistoryContentSnapshot textContent(const std::string& id, const std::string& text,
                                            std::optional<std::string> rtf = std::nullopt,
                                            std::optional<std::string> html = std::nullopt) {
    ClipboardHistoryContentSnapshot content;
    content.id = id;
    content.content = text;
    if (rtf) content.richTextRTFData = dataFromString(*rtf);
    if (html) content.richTextHTMLData = dataFromString(*html);
    return content;
}

// Image content; nullopt models an image entry whose bytes are missing.
ClipboardHistoryContentSnapshot imageContent(const std::string& id, std::optional<Data> data) {
    ClipboardHistoryContentSnapshot content;
    content.id = id;
    content.imageData = std::move(data);
    return content;
}

class ClipboardPanelViewModelCopyTest : public testing::PanelViewModelFixture {
protected:
    // Copies `entry` and runs the loop until the copy has answered.
    std::optional<bool> copy(const ClipboardHistoryIndexSnapshot& entry, bool asPlainText = false,
                             std::optional<std::string> idToKeep = std::nullopt) {
        std::optional<bool> result;
        viewModel->copyEntry(entry, asPlainText, std::move(idToKeep), [&](bool copied) {
            EXPECT_FALSE(result.has_value()) << "answered twice";
            result = copied;
        });
        loop.runUntilIdle();
        return result;
    }

    // Puts a plain-text item on the pasteboard as another program would, so failure tests can
    // check it survives untouched.
    void offerOtherProgramsItem() {
        pasteboard.replaceItem({{PasteboardType::plainText, dataFromString("copied elsewhere")}});
    }
};

// The rich entry becomes one item holding plain text, RTF and HTML, in that order; asking for
// plain text replaces it with a single change.
TEST_F(ClipboardPanelViewModelCopyTest, RichTextIsWrittenAsOneItemWithAllItsFormsUnlessPlainIsAsked) {
    history->contents["t"] = textContent("t", "Zürich", "{\\rtf1 Z}", "<b>Z</b>");
    ASSERT_EQ(copy(textEntry("t")), std::optional<bool>(true));
    const auto before = pasteboard.changeCount();
    EXPECT_EQ(pasteboard.types(), (std::vector<std::string>{PasteboardType::plainText, PasteboardType::rtf,
                                                            PasteboardType::html}));
    EXPECT_EQ(pasteboard.string(), std::optional<std::string>("Zürich"));

    ASSERT_EQ(copy(textEntry("t"), /*asPlainText=*/true), std::optional<bool>(true));
    EXPECT_EQ(pasteboard.changeCount(), before + 1) << "replaced in one step";
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{PasteboardType::plainText});

    // A desktop that refuses the rich item still gets the text.
    pasteboard.setRefusesRichText(true);
    ASSERT_EQ(copy(textEntry("t")), std::optional<bool>(true));
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{PasteboardType::plainText});
    // Three copies leave four writes, so the refused rich write was followed by a plain one, and
    // each write happened while capture was suspended.
    EXPECT_EQ(pasteboard.suspendedAtWrite, (std::vector<bool>{true, true, true, true}));
}

// loadedContent hands the view's snapshot for "big"; the store's different text would show if the
// content were read again.
TEST_F(ClipboardPanelViewModelCopyTest, AnEntryAViewHoldsIsWrittenFromItsBytesNotReadAgain) {
    const auto held = std::make_shared<const ClipboardHistoryContentSnapshot>(
        textContent("big", "große Zeile 大きい行\r\n\t🙂", "{\\rtf1 g}", "<b>g</b>"));
    // Read again, the entry would come out as this.
    history->contents["big"] = textContent("big", "read from the store");
    history->contents["other"] = textContent("other", "anderer Eintrag 其他");
    viewModel->loadedContent = [&](const std::string& id) {
        return id == "big" ? held : std::shared_ptr<const ClipboardHistoryContentSnapshot>();
    };

    ASSERT_EQ(copy(textEntry("big")), std::optional<bool>(true));
    EXPECT_EQ(pasteboard.string(), std::optional<std::string>(held->content));
    EXPECT_EQ(pasteboard.data(PasteboardType::html), held->richTextHTMLData);
    ASSERT_EQ(copy(textEntry("big"), /*asPlainText=*/true), std::optional<bool>(true));
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{PasteboardType::plainText});
    // The fake saw the address of the held string both times, so the write used the held
    // snapshot's text.
    EXPECT_EQ(pasteboard.sharedTexts, (std::vector<const std::string*>{&held->content, &held->content}));
    // An entry no view holds is read as before.
    ASSERT_EQ(copy(textEntry("other")), std::optional<bool>(true));
    EXPECT_EQ(pasteboard.string(), std::optional<std::string>("anderer Eintrag 其他"));
    EXPECT_EQ(pasteboard.suspendedAtWrite, (std::vector<bool>{true, true, true}));
    // Uses are recorded for held and read entries alike.
    EXPECT_EQ(history->usedIds, (std::vector<std::string>{"big", "big", "other"}));
}

// Called directly and synchronously: an override text is written as plain text only, and the
// content's RTF is not written.
TEST_F(ClipboardPanelViewModelCopyTest, AnOverrideTextIsWrittenAloneWhateverTheContentHolds) {
    const auto content = textContent("t", "original", "{\\rtf1 o}", std::nullopt);
    EXPECT_TRUE(viewModel->writeToPasteboard(textEntry("t"), std::string("edited in the pin window"), content,
                                             false));
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{PasteboardType::plainText});
    EXPECT_EQ(pasteboard.string(), std::optional<std::string>("edited in the pin window"));
}

// Image bytes are written under the PNG type alone, and the use is recorded.
TEST_F(ClipboardPanelViewModelCopyTest, AnImageIsWrittenUnderItsOwnType) {
    history->contents["i"] = imageContent("i", kPng);
    ASSERT_EQ(copy(imageEntry("i")), std::optional<bool>(true));
    EXPECT_EQ(pasteboard.types(), std::vector<std::string>{PasteboardType::png});
    EXPECT_EQ(pasteboard.data(PasteboardType::png), std::optional<Data>(kPng));
    EXPECT_EQ(history->usedIds, std::vector<std::string>{"i"});
}

// Bytes that are no image and absent bytes both fail with copyFailedErrorMessage. The pasteboard
// keeps the other program's item, no use is recorded and no reload starts.
TEST_F(ClipboardPanelViewModelCopyTest, AnImageThatIsNoImageLeavesTheClipboardAsItWasAndReportsFailure) {
    offerOtherProgramsItem();
    const auto before = pasteboard.changeCount();
    history->contents["broken"] = imageContent("broken", Data{1, 2, 3, 4});
    history->contents["empty"] = imageContent("empty", std::nullopt);

    for (const char* id : {"broken", "empty"}) {
        EXPECT_EQ(copy(imageEntry(id)), std::optional<bool>(false)) << id;
        EXPECT_EQ(pasteboard.changeCount(), before) << id;
        EXPECT_EQ(pasteboard.string(), std::optional<std::string>("copied elsewhere")) << id;
        EXPECT_EQ(viewModel->errorMessage(),
                  std::optional<std::string>(ClipboardPanelViewModel::copyFailedErrorMessage));
    }
    EXPECT_TRUE(history->usedIds.empty());
    EXPECT_TRUE(search->calls.empty()) << "a failed copy reloads nothing";
}

// An id the store lacks fails silently: no message, no write, and capture is never suspended.
TEST_F(ClipboardPanelViewModelCopyTest, AMissingContentFailsWithoutAMessageOrAWrite) {
    offerOtherProgramsItem();
    const auto before = pasteboard.changeCount();
    EXPECT_EQ(copy(textEntry("nowhere")), std::optional<bool>(false));
    EXPECT_EQ(pasteboard.changeCount(), before);
    EXPECT_FALSE(viewModel->errorMessage().has_value());
    EXPECT_EQ(history->suspensionCount, 0);
}

// After a successful copy, the earlier error is cleared and the use recorded. The list reloads
// from offset 0, keeping "e2" selected wherever the store now lists it.
TEST_F(ClipboardPanelViewModelCopyTest, ASuccessfulCopyRecordsTheUseAndReloadsFollowingTheEntry) {
    viewModel->loadClipboardItems(false);
    search->answer(pageOf(numberedEntries("e", 0, 4), false));
    viewModel->selectItem(2);
    viewModel->setErrorMessage(std::string("an earlier failure"));
    history->contents["e2"] = textContent("e2", "two");

    std::optional<bool> result;
    viewModel->copyEntry(textEntry("e2"), false, "e2", [&](bool copied) { result = copied; });
    loop.runUntilIdle();
    EXPECT_EQ(result, std::optional<bool>(true));
    EXPECT_EQ(history->usedIds, std::vector<std::string>{"e2"});
    EXPECT_FALSE(viewModel->errorMessage().has_value());
    ASSERT_EQ(search->calls.size(), 2u);
    EXPECT_EQ(search->calls[1].offset, 0);

    // The store lists the used entry first now.
    search->answer(pageOf({textEntry("e2"), textEntry("e0"), textEntry("e1"), textEntry("e3")}, false));
    EXPECT_EQ(viewModel->selectedIndex(), 0u);
    EXPECT_EQ(viewModel->selectedItem()->id, "e2");
}

// The use goes to the history the copy started with, while the suspension around the write falls
// on the services in place when it runs.
TEST_F(ClipboardPanelViewModelCopyTest, ACopyAnsweredAfterTheServicesWereReplacedUsesTheStoreItStartedWith) {
    history->contents["e1"] = textContent("e1", "one");
    auto oldHistory = history;
    std::optional<bool> result;
    viewModel->copyEntry(textEntry("e1"), false, std::nullopt, [&](bool copied) { result = copied; });
    auto newHistory = std::make_shared<testing::FakeHistoryManager>(loop);
    viewModel->replaceServices(newHistory, search);
    loop.runUntilIdle();

    EXPECT_EQ(result, std::optional<bool>(true));
    EXPECT_EQ(oldHistory->usedIds, std::vector<std::string>{"e1"});
    EXPECT_TRUE(newHistory->usedIds.empty());
    EXPECT_EQ(newHistory->suspensionCount, 1) << "capture belongs to the services of the moment";
}

// With the view model destroyed before the loop runs, the callback reports false and nothing is
// written.
TEST_F(ClipboardPanelViewModelCopyTest, ACopyWhoseViewModelWentAwayReportsFailure) {
    history->contents["e1"] = textContent("e1", "one");
    std::optional<bool> result;
    viewModel->copyEntry(textEntry("e1"), false, std::nullopt, [&](bool copied) { result = copied; });
    viewModel.reset();
    loop.runUntilIdle();
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(pasteboard.changeCount(), 0);
}

}  // namespace
}  // namespace quorvane
