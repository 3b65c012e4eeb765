/*
 * Holds one image and runs text recognition on it once, keeping the recognized text, an error
 * message, a busy flag and the copy button's label for the view. recognize() hands the image to
 * the recognizer, whose answer is moved onto the main queue and applied by recognized(). Every
 * state change goes through changed(), which merges the changes made in one turn into a single
 * observer notification posted on the main queue. A weak lifetime token lets queued work that
 * outlives the model do nothing.
 */
#include "panel/model/OCRViewModel.h"

#include <algorithm>
#include <utility>

#include "base/ThreadRule.h"
#include "l10n/L10n.h"

namespace quorvane {

OCRViewModel::OCRViewModel(Data imageData, bool imageDecoded, ClipboardImageTextRecognizing& recognizer,
                           MainQueue& mainQueue, Pasteboard& pasteboard)
    : imageData_(std::move(imageData)),
      imageDecoded_(imageDecoded),
      recognizer_(recognizer),
      mainQueue_(mainQueue),
      pasteboard_(pasteboard) {}

OCRViewModel::~OCRViewModel() = default;

OCRViewModel::PaneWidths OCRViewModel::paneWidths(double availableWidth) {
    // The text pane takes 30% of the width, capped at 300 and never negative: 800 gives 560 and
    // 240, 1200 gives 900 and 300.
    const double text = std::max(0.0, std::min(availableWidth * 0.3, 300.0));
    return {availableWidth - text, text};
}

Subscription OCRViewModel::observe(std::function<void()> observer) {
    return observers_.subscribe(std::move(observer));
}

void OCRViewModel::changed() {
    // Changes made before the posted notification runs share that one notification.
    if (notificationPosted_) return;
    notificationPosted_ = true;
    std::weak_ptr<char> alive = lifetime_;
    mainQueue_.post([this, alive] {
        if (alive.expired()) return;
        // Cleared before observers run, so a change made by an observer posts a fresh
        // notification.
        notificationPosted_ = false;
        observers_.notify();
    });
}

void OCRViewModel::recognize() {
    QUORVANE_EXPECT_ON(mainQueue_);
    // Recognition runs at most once per model; started_ is never cleared here, even after an
    // error.
    if (started_) return;
    started_ = true;
    errorMessage_.reset();
    if (!imageDecoded_) {
        errorMessage_ = L10n::text(L10nKey::ocrCannotLoadImage);
        changed();
        return;
    }
    recognizing_ = true;
    changed();
    std::weak_ptr<char> alive = lifetime_;
    MainQueue* mainQueue = &mainQueue_;
    // The recogniser answers on its worker; the answer moves to the main queue before it touches state.
    recognizer_.recognizeText(imageData_, [this, alive, mainQueue](std::string text) {
        mainQueue->post([this, alive, text = std::move(text)]() mutable {
            if (alive.expired()) return;
            recognized(std::move(text));
        });
    });
}

void OCRViewModel::recognized(std::string text) {
    recognizing_ = false;
    result_ = std::move(text);
    // An empty answer is reported as no text recognized, alongside the empty result.
    if (result_.empty()) errorMessage_ = L10n::text(L10nKey::ocrNoTextRecognized);
    changed();
}

void OCRViewModel::setResult(std::string text) {
    // Setting the same text leaves observers unnotified.
    if (text == result_) return;
    result_ = std::move(text);
    changed();
}

bool OCRViewModel::copy() {
    QUORVANE_EXPECT_ON(mainQueue_);
    if (!canCopy()) return false;
    // A failed pasteboard write returns false and leaves the button label as it was.
    if (!pasteboard_.writeText(result_, std::nullopt, std::nullopt)) return false;
    buttonLabel_ = ButtonLabel::copied;
    // The label returns to "copy" copiedLabelSeconds after the copy, and observers are told again
    // then.
    copiedLabelReset_ = mainQueue_.postAfter(copiedLabelSeconds, [this] {
        buttonLabel_ = ButtonLabel::copy;
        changed();
    });
    changed();
    return true;
}

}  // namespace quorvane
