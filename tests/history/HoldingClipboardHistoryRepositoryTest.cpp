/*
 * Checks that HoldingClipboardHistoryRepository keeps saved text and image items in memory and, on
 * replayInto, hands them to another repository in the order they were saved. Each replayed item is
 * preceded by a duplicate removal keyed by its content or image bytes. The fixture builds the
 * holder on a ManualRunLoop driven by a FakeClock and replays into a
 * RecordingClipboardHistoryRepository that logs each call. The tests show that the usage saved
 * into the target comes from the target's removal, not the held item; that a replay empties the
 * holder; and that updateOCRText reaches only a held image of the given id.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture/support/RecordingClipboardHistoryRepository.h"
#include "history/HoldingClipboardHistoryRepository.h"
#include "platform/memory/FakeClock.h"
#include "platform/memory/ManualRunLoop.h"

namespace quorvane {
namespace {

using Bytes = ClipboardHistoryRepositoryProtocol::Bytes;

class HoldingClipboardHistoryRepositoryTest : public ::testing::Test {
protected:
    FakeClock clock_;
    // Members are built in declaration order, so the clock exists before the loop that takes it,
    // and the loop exists before the holder that shares it.
    std::shared_ptr<ManualRunLoop> loop_ = std::make_shared<ManualRunLoop>(clock_);
    HoldingClipboardHistoryRepository holding_{loop_};
    testing::RecordingClipboardHistoryRepository target_;
};

TEST_F(HoldingClipboardHistoryRepositoryTest, ReplayedEntriesKeepTheirOrderAndEveryFieldButTheUsage) {
    const NewTextItem text{.id = "T",
                           .preview = "title",
                           .searchText = "search",
                           .content = "the text",
                           .richTextRTFData = Bytes{'{', '}'},
                           .richTextHTMLData = Bytes{'<', '>'},
                           .bundleIdentifier = "org.example.Editor",
                           .classification = "URL",
                           .lastAccessedAt = Date(10),
                           .accessCount = 7};
    const NewImageItem image{.id = "I",
                             .preview = "Image 2x1",
                             .imageData = {1, 2},
                             .bundleIdentifier = "org.example.Paint",
                             .ocrText = "read",
                             .accessCount = 3};
    holding_.saveTextItem(text);
    holding_.saveImageItem(image);
    // A second text after the image shows that replay keeps the interleaved save order rather than
    // grouping texts and images.
    holding_.saveTextItem({.id = "U", .preview = "u", .searchText = "u", .content = "later"});
    EXPECT_EQ(holding_.heldCount(), 3u);
    // The usage the stand-in was handed is not the destination's: the removal there decides it.
    target_.removedUsage = {Date(99), 4};

    holding_.replayInto(target_);

    EXPECT_EQ(holding_.heldCount(), 0u);
    // Each save is preceded by a removal of its duplicates: removeDuplicateTexts for a text,
    // removeDuplicateImages for an image.
    EXPECT_EQ(target_.calls,
              (std::vector<std::string>{"removeDuplicateTexts", "saveTextItem", "removeDuplicateImages",
                                        "saveImageItem", "removeDuplicateTexts", "saveTextItem"}));
    // Text duplicates are matched by the content field, not by the preview or the search text.
    EXPECT_EQ(target_.duplicateTextsRemoved, (std::vector<std::string>{"the text", "later"}));
    EXPECT_EQ(target_.duplicateImagesRemoved, std::vector<Bytes>{image.imageData});
    // Expected values are the held items with only the usage replaced by target_.removedUsage
    // (Date(99), count 4) and replacesEarlierCopies set. Every other field, including both rich
    // text forms and the OCR text, must arrive unchanged.
    NewTextItem expectedText = text;
    expectedText.lastAccessedAt = Date(99);
    expectedText.accessCount = 4;
    expectedText.replacesEarlierCopies = true;
    NewImageItem expectedImage = image;
    expectedImage.lastAccessedAt = Date(99);
    expectedImage.accessCount = 4;
    expectedImage.replacesEarlierCopies = true;
    ASSERT_EQ(target_.savedTexts.size(), 2u);
    EXPECT_EQ(target_.savedTexts[0], expectedText);
    EXPECT_EQ(target_.savedTexts[1].id, "U");
    EXPECT_EQ(target_.savedImages, std::vector<NewImageItem>{expectedImage});

    // They were let go of: a second replay saves nothing.
    holding_.replayInto(target_);
    // Still the six calls of the first replay, because the holder emptied itself.
    EXPECT_EQ(target_.calls.size(), 6u);
}

TEST_F(HoldingClipboardHistoryRepositoryTest, RecognisedTextReachesTheHeldImageOnly) {
    holding_.saveTextItem({.id = "same", .preview = "t", .searchText = "t", .content = "text"});
    holding_.saveImageItem({.id = "same", .preview = "Image 1x1", .imageData = {1}});
    holding_.saveImageItem({.id = "other", .preview = "Image 1x1", .imageData = {2}});

    // The second argument becomes the image's search text and the third its OCR text. The text
    // item with the same id is left as it was.
    holding_.updateOCRText("same", "hello annotated", "hello");
    holding_.replayInto(target_);

    ASSERT_EQ(target_.savedTexts.size(), 1u);
    EXPECT_EQ(target_.savedTexts[0].searchText, "t");
    ASSERT_EQ(target_.savedImages.size(), 2u);
    EXPECT_EQ(target_.savedImages[0].searchText, "hello annotated");
    EXPECT_EQ(target_.savedImages[0].ocrText, std::optional<std::string>("hello"));
    // The other image was never updated, so it keeps an empty search text and no OCR text.
    EXPECT_EQ(target_.savedImages[1].searchText, "");
    EXPECT_EQ(target_.savedImages[1].ocrText, std::nullopt);
}

}  // namespace
}  // namespace quorvane
