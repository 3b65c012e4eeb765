#include "capture/ClipboardMonitor.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Logger.h"
#include "base/ReleaseFreedMemory.h"
#include "base/ThreadRule.h"
#include "base/Uuid.h"
#include "base/WhitespaceTrimming.h"
#include "classification/ClipboardClassificationSettings.h"
#include "model/ClipboardEntryTitle.h"
#include "model/SearchTextNormalizer.h"
#include "preferences/ClipboardIgnoredAppsSettings.h"
#include "preferences/SettingsAccessors.h"

namespace quorvane {

namespace {
constexpr const char* kLogCategory = "ClipboardMonitor";
constexpr std::int64_t bytesPerMegabyte = 1'048'576;
constexpr std::size_t largePayloadBytes = 1'048'576;
// The classification every text gets when nothing more specific matched; stored as none.
constexpr const char* plainTextClassification = "Text";
// The main thread does not wait for the pinyin tables.
constexpr auto withoutWaiting = SearchTextNormalizer::TransliterationWait::never;

// "Text" stands for no classification and is stored as none.
std::optional<std::string> classify(ClipboardClassificationDetecting& classifier, const std::string& text,
                                    const std::set<ClipboardSystemClassification>& enabled,
                                    const std::vector<ClipboardUserClassificationRule>& rules) {
    ClipboardClassificationResult result = classifier.classify(text, enabled, rules);
    if (result.primaryClassification == plainTextClassification) return std::nullopt;
    return std::move(result.primaryClassification);
}
}  // namespace

struct ClipboardMonitor::CaptureState {
    std::mutex mutex;
    std::condition_variable finished;
    // Jobs handed to the capture queue and not finished yet.
    std::size_t inFlight = 0;
    // The repeat test's: of the last item captured or taken as seen, in the order of the copies.
    std::optional<std::string> lastFingerprint;
};

ClipboardMonitor::ClipboardMonitor(Platform platform, Services services, ClipboardMonitorCadence cadence)
    : platform_(std::move(platform)),
      services_(std::move(services)),
      cadence_(cadence),
      lastChangeCount_(platform_.pasteboard.changeCount()),
      lifetime_(std::make_shared<ClipboardMonitor*>(this)),
      captureState_(std::make_shared<CaptureState>()) {
    pasteboardChanges_ = platform_.pasteboard.observeChanges([this] { handlePasteboardChange(); });
}

ClipboardMonitor::~ClipboardMonitor() {
    stop();
    // A picture still on the capture queue is saved, and waits for its recognition in the backlog.
    waitForCaptures();
    if (services_.recognitionBacklog && !awaitingRecognition_.empty()) {
        services_.recognitionBacklog->keep(awaitingRecognition_);
        Logger::info("Stopped with " + std::to_string(awaitingRecognition_.size()) +
                         " pictures waiting for text recognition; they are recognised after the next start",
                     kLogCategory);
    }
}

void ClipboardMonitor::startMonitoring(bool runCleanup, std::optional<ClipboardChangePosition> continuing) {
    QUORVANE_EXPECT_ON(platform_.mainQueue);
    // The copy keystrokes' monitor is replaced below, or stopped when it may not run.
    stopPolling();

    if (continuing) {
        waitForCaptures();
        lastChangeCount_ = continuing->changeCount;
        std::lock_guard lock(captureState_->mutex);
        captureState_->lastFingerprint = std::move(continuing->fingerprint);
    } else {
        takeCurrentItemAsSeen();
    }
    isMonitoring_ = true;

    if (runCleanup) {
        services_.autoCleanupRunner.runIfNeeded(ClipboardContentType::text, true);
        services_.autoCleanupRunner.runIfNeeded(ClipboardContentType::image, true);
    }
    startCopyIntentMonitorIfPossible();
    scheduleNextCheck(0, true);
    if (!hasTakenBacklog_) {
        hasTakenBacklog_ = true;
        resumeRecognitionBacklog();
    }
}

void ClipboardMonitor::stopMonitoring() {
    QUORVANE_EXPECT_ON(platform_.mainQueue);
    stop();
    isTemporarilyPaused_ = false;
    shouldResumeAfterTemporaryPause_ = false;
}

void ClipboardMonitor::pauseTemporarily() {
    QUORVANE_EXPECT_ON(platform_.mainQueue);
    if (isTemporarilyPaused_) return;
    shouldResumeAfterTemporaryPause_ = isMonitoring_;
    isTemporarilyPaused_ = true;
    stop();
}

void ClipboardMonitor::resumeAfterTemporaryPause() {
    QUORVANE_EXPECT_ON(platform_.mainQueue);
    if (!isTemporarilyPaused_) return;
    // A start asked for during the pause (it set isMonitoring_ but could arm no timer) also resumes polling;
    // otherwise the monitor would count as monitoring with no tick ever coming.
    const bool resumePolling = shouldResumeAfterTemporaryPause_ || isMonitoring_;
    isTemporarilyPaused_ = false;
    shouldResumeAfterTemporaryPause_ = false;
    if (resumePolling) {
        startMonitoring(false);
    } else {
        takeCurrentItemAsSeen();
    }
}

void ClipboardMonitor::runWithCaptureSuspended(const std::function<void()>& body) {
    QUORVANE_EXPECT_ON(platform_.mainQueue);
    if (!isMonitoring_) {
        body();
        return;
    }
    // The copy keystrokes stay followed: their monitor only shortens the next check, which the restart
    // schedules anyway, and closing its key stream for a moment would reopen it on the main thread.
    stopPolling();
    isTemporarilyPaused_ = false;
    shouldResumeAfterTemporaryPause_ = false;
    waitForCaptures();
    try {
        body();
    } catch (...) {
        startMonitoring(false);
        throw;
    }
    startMonitoring(false);
}

void ClipboardMonitor::stop() {
    stopPolling();
    services_.copyIntentMonitor.stop();
}

void ClipboardMonitor::stopPolling() {
    timer_.cancel();
    cadence_.burstDeadline.reset();
    isMonitoring_ = false;
}

void ClipboardMonitor::takeCurrentItemAsSeen() {
    lastChangeCount_ = platform_.pasteboard.changeCount();
    // Fingerprinted behind the copies taken before, so that the next copy's repeat test sees it. The item
    // is not read back: a text is shared with the pasteboard, and our own write of a big entry is hashed on
    // the capture queue.
    runOnCaptureQueue([state = captureState_,
                       fingerprintOf = platform_.payloadReader.seenFingerprint(platform_.pasteboard)] {
        std::optional<std::string> fingerprint = fingerprintOf();
        std::lock_guard lock(state->mutex);
        state->lastFingerprint = std::move(fingerprint);
    });
}

ClipboardChangePosition ClipboardMonitor::changePosition() {
    waitForCaptures();
    return {lastChangeCount_, lastCapturedFingerprint()};
}

std::optional<std::string> ClipboardMonitor::lastCapturedFingerprint() const {
    std::lock_guard lock(captureState_->mutex);
    return captureState_->lastFingerprint;
}

void ClipboardMonitor::scheduleNextCheck(double interval, bool useCadence) {
    if (!isMonitoring_ || isTemporarilyPaused_) return;
    const Date now = platform_.clock.now();
    // Every change is reported and checked then: outside a burst there is nothing a poll could find.
    if (useCadence && platform_.pasteboard.reportsChanges() && !cadence_.isBursting(now)) return;
    const double delay = useCadence ? cadence_.nextDelay(now) : interval;
    // The timer owns only a pointer back to us; destroying the monitor cancels it.
    timer_ = platform_.mainQueue.postAfter(delay, [this] { timerFired(); });
}

void ClipboardMonitor::timerFired() {
    timer_ = Timer();
    checkPasteboard();
    scheduleNextCheck(0, true);
}

void ClipboardMonitor::handleCopyIntent() {
    if (!isMonitoring_ || isTemporarilyPaused_) return;
    cadence_.startBurst(platform_.clock.now());
    timer_.cancel();
    scheduleNextCheck(copyIntentCheckDelay, false);
}

void ClipboardMonitor::handlePasteboardChange() {
    if (!isMonitoring_ || isTemporarilyPaused_) return;
    // Checked within the report: the pasteboard shows the reported copy only until the next report, so a
    // later check could find a newer copy and miss this one.
    timer_.cancel();
    checkPasteboard();
    scheduleNextCheck(0, true);
}

void ClipboardMonitor::startCopyIntentMonitorIfPossible() {
    if (services_.distributionChannel != DistributionChannel::direct ||
        services_.accessibilityPermissionManager.status() != AccessibilityPermissionStatus::authorized) {
        services_.copyIntentMonitor.stop();
        return;
    }
    std::weak_ptr<ClipboardMonitor*> weak = lifetime_;
    MainQueue& mainQueue = platform_.mainQueue;
    const bool started = services_.copyIntentMonitor.start([weak, &mainQueue] {
        mainQueue.post([weak] {
            if (auto self = weak.lock()) (*self)->handleCopyIntent();
        });
    });
    if (!started) {
        Logger::warning("Clipboard copy intent monitor failed to start; adaptive polling remains active",
                        kLogCategory);
    }
}

void ClipboardMonitor::noteChangeCountAdvance(std::int64_t from, std::int64_t to, Date now) {
    const std::int64_t advance = to - from;
    if (advance >= 2) {
        Logger::warning("Clipboard changeCount advanced by " + std::to_string(advance) +
                            "; intermediate clipboard contents may have been overwritten",
                        kLogCategory);
    }
    cadence_.startBurst(now);
}

void ClipboardMonitor::checkNow() {
    if (isMonitoring_) checkPasteboard();
}

void ClipboardMonitor::checkPasteboard() {
    QUORVANE_EXPECT_ON(platform_.mainQueue);
    if (isTemporarilyPaused_) return;

    Pasteboard& pasteboard = platform_.pasteboard;
    const std::int64_t changeCount = pasteboard.changeCount();
    // Most polls end here, so they read nothing else: an idle service must cost next to nothing.
    if (changeCount == lastChangeCount_) return;
    const UserDefaults& settings = services_.userDefaults;
    const std::int64_t maxBytes = clipboardMonitorMaxItemSizeInMB(settings) * bytesPerMegabyte;
    const bool textEnabled = clipboardMonitorTextCaptureEnabled(settings);
    const bool imageEnabled = clipboardMonitorImageCaptureEnabled(settings);
    const bool ocrEnabled = clipboardMonitorImageOCREnabled(settings);

    noteChangeCountAdvance(lastChangeCount_, changeCount, platform_.clock.now());
    // From here on every return leaves the change consumed.
    lastChangeCount_ = changeCount;

    // Our own writes are told by the clipboard's owner, never by the focus: a window of ours may stay active
    // (focused, or hidden with nothing to return to) while background programs go on copying.
    if (pasteboard.holdsOwnItem()) return;
    std::optional<std::string> source = platform_.frontmostApplicationProvider.frontmostBundleIdentifier();
    // Not ours, so it did not come from the window of ours in front: its program is unknown.
    if (source == std::optional<std::string>(platform_.ownBundleIdentifier)) source.reset();
    if (ClipboardIgnoredAppsSettings::isIgnoredApp(source, settings)) return;
    // A secret a password manager marked is kept out like a copy from an ignored program.
    if (pasteboard.carriesPasswordManagerHint()) return;

    std::optional<ClipboardPayloadContent> content =
        platform_.payloadReader.readMonitoredContent(pasteboard, maxBytes, textEnabled, imageEnabled);
    if (!content) return;
    capture(std::move(*content), std::move(source), ocrEnabled);
}

void ClipboardMonitor::runOnCaptureQueue(std::function<void()> job) {
    {
        std::lock_guard lock(captureState_->mutex);
        ++captureState_->inFlight;
    }
    services_.captureQueue.async([job = std::move(job), state = captureState_]() mutable {
        // Whatever the job meets, the waiters hear that it is over.
        struct Finished {
            CaptureState& state;
            ~Finished() {
                std::lock_guard lock(state.mutex);
                if (--state.inFlight == 0) state.finished.notify_all();
            }
        } finished{*state};
        try {
            job();
        } catch (const std::exception& error) {
            Logger::error(std::string("Failed to hand a copy to the history: ") + error.what(), kLogCategory);
        }
        // What the copy held is let go of before anyone hears it was handed over.
        job = nullptr;
    });
}

void ClipboardMonitor::waitForCaptures() {
    QUORVANE_EXPECT_THREAD(!services_.captureQueue.isCurrent(),
                           "not from a capture job, which would wait for itself");
    std::unique_lock lock(captureState_->mutex);
    captureState_->finished.wait(lock, [this] { return captureState_->inFlight == 0; });
}

void ClipboardMonitor::capture(ClipboardPayloadContent content, std::optional<std::string> source,
                               bool recognizeText) {
    const bool isImage = std::holds_alternative<ClipboardImagePayload>(content);
    services_.autoCleanupRunner.runIfNeeded(
        isImage ? ClipboardContentType::image : ClipboardContentType::text, false);
    const UserDefaults& settings = services_.userDefaults;
    // A picture is kept in the backlog from the moment its recognition is queued, not when it starts: a
    // program killed before then recognises it at its next start.
    std::string pictureId;
    if (isImage) {
        pictureId = makeUuidString();
        if (recognizeText) {
            awaitingRecognition_.push_back(pictureId);
            keepBacklog();
        }
    }
    // The settings of the moment of the copy. The rest (the fingerprints, the repeat test, the title and
    // classification, the pinyin) is the content's own work, which a big item makes long: the capture
    // queue does it, in the order of the copies.
    CapturedCopy copy{
        .content = std::move(content),
        .source = std::move(source),
        .recognizeText = recognizeText,
        .enabledClassifications = ClipboardClassificationSettings::enabledSystemClassifications(settings),
        .userRules = ClipboardClassificationSettings::userRules(settings)};
    runOnCaptureQueue([copy = std::move(copy), state = captureState_, weak = std::weak_ptr(lifetime_),
                       repository = services_.repository, &classifier = services_.classificationService,
                       &mainQueue = platform_.mainQueue, id = std::move(pictureId)]() mutable {
        // Picture recognition is tracked on the main queue.
        const auto onMain = [&](std::function<void(ClipboardMonitor&)> step) {
            mainQueue.post([weak, step = std::move(step)] {
                if (auto self = weak.lock()) step(**self);
            });
        };
        ClipboardMonitoredPayload payload = ClipboardPayloadReader::fingerprinted(std::move(copy.content));
        bool repeated = false;
        {
            std::lock_guard lock(state->mutex);
            repeated = state->lastFingerprint == payload.fingerprint;
            if (!repeated) state->lastFingerprint = payload.fingerprint;
        }
        if (repeated) {
            if (payload.image() && copy.recognizeText)
                onMain([id](ClipboardMonitor& self) { self.forgetAwaitingRecognition(id); });
            return;
        }
        if (auto* image = std::get_if<ClipboardImagePayload>(&payload.content)) {
            Data imageData = copy.recognizeText ? image->imageData : Data();
            saveImage(*repository, id, std::move(*image), std::move(payload.duplicateFingerprint),
                      copy.source);
            if (!copy.recognizeText) return;
            onMain([id, imageData = std::move(imageData)](ClipboardMonitor& self) {
                self.startTextRecognition(imageData, id, false);
            });
            return;
        }
        saveText(*repository, classifier, std::get<ClipboardTextPayload>(std::move(payload.content)),
                 std::move(payload.duplicateFingerprint), copy,
                 SearchTextNormalizer::TransliterationWait::untilReady);
    });
}

void ClipboardMonitor::saveImage(ClipboardHistoryRepositoryProtocol& repository, const std::string& id,
                                 ClipboardImagePayload image, std::string duplicateFingerprint,
                                 const std::optional<std::string>& bundleIdentifier) {
    const std::size_t bytes = image.imageData.size();
    repository.saveImageItem({.id = id,
                              .preview = ClipboardEntryTitle::image(image.dimensions),
                              .imageData = std::move(image.imageData),
                              .bundleIdentifier = bundleIdentifier,
                              .duplicateFingerprint = std::move(duplicateFingerprint),
                              .replacesEarlierCopies = true});
    // The copies a large item went through while it was saved stay with the allocator unless handed back.
    if (bytes >= largePayloadBytes) releaseFreedMemory();
}

void ClipboardMonitor::saveText(ClipboardHistoryRepositoryProtocol& repository,
                                ClipboardClassificationDetecting& classifier, ClipboardTextPayload text,
                                std::string duplicateFingerprint, const CapturedCopy& copy,
                                SearchTextNormalizer::TransliterationWait pinyinWait) {
    // A text without a title is not saved, so nothing may be removed in its favour.
    const std::optional<std::string> title = ClipboardEntryTitle::make(text.plainText, titleCharacterLimit);
    if (!title) return;
    std::optional<std::string> classification =
        classify(classifier, text.plainText, copy.enabledClassifications, copy.userRules);
    // Only the annotated head: the history makes the rest of the search text from the content itself.
    std::optional<SearchTextNormalizer::AnnotatedHead> annotatedHead =
        SearchTextNormalizer::pinyinAnnotatedHead(text.plainText, pinyinWait);
    const std::size_t bytes = text.byteCount();
    repository.saveTextItem({.id = makeUuidString(),
                             .preview = *title,
                             .searchText = annotatedHead ? std::move(annotatedHead->text) : std::string(),
                             // Moved: a big text is held once less while it is saved.
                             .content = std::move(text.plainText),
                             .richTextRTFData = std::move(text.rtfData),
                             .richTextHTMLData = std::move(text.htmlData),
                             .bundleIdentifier = copy.source,
                             .classification = std::move(classification),
                             .searchTextContinuesContentAt = annotatedHead ? annotatedHead->replacedBytes : 0,
                             .duplicateFingerprint = std::move(duplicateFingerprint),
                             .replacesEarlierCopies = true});
    if (bytes >= largePayloadBytes) releaseFreedMemory();
}

void ClipboardMonitor::startTextRecognition(const Data& imageData, const std::string& id, bool fromBacklog) {
    std::weak_ptr<ClipboardMonitor*> weak = lifetime_;
    MainQueue& mainQueue = platform_.mainQueue;
    // The answer comes on the recogniser's worker; it is stored from the main queue, and only while this
    // monitor (and so the repository it was captured into) is still in service.
    services_.imageTextRecognizer->recognizeText(
        imageData, [weak, &mainQueue, id, fromBacklog](std::string text) {
            mainQueue.post([weak, id, fromBacklog, text = std::move(text)] {
                auto self = weak.lock();
                if (!self) return;
                (*self)->applyOCRResult(id, text);
                if (fromBacklog) {
                    (*self)->isRecognizingFromBacklog_ = false;
                    (*self)->recognizeNextFromBacklog();
                }
            });
        });
}

void ClipboardMonitor::resumeRecognitionBacklog() {
    if (!services_.recognitionBacklog) return;
    std::vector<std::string> ids = services_.recognitionBacklog->take();
    if (ids.empty()) return;
    if (!clipboardMonitorImageOCREnabled(services_.userDefaults)) {
        Logger::info("Text recognition is off; " + std::to_string(ids.size()) +
                         " pictures left from the last run stay without recognised text",
                     kLogCategory);
        return;
    }
    Logger::info("Recognising the text of " + std::to_string(ids.size()) + " pictures left from the last run",
                 kLogCategory);
    for (auto& id : ids) {
        awaitingRecognition_.push_back(id);
        backlogToRecognize_.push_back(std::move(id));
    }
    // Kept until each is recognised: a program killed meanwhile finds them again.
    keepBacklog();
    recognizeNextFromBacklog();
}

void ClipboardMonitor::recognizeNextFromBacklog() {
    if (isRecognizingFromBacklog_ || backlogToRecognize_.empty()) return;
    const std::string id = std::move(backlogToRecognize_.front());
    backlogToRecognize_.pop_front();
    isRecognizingFromBacklog_ = true;
    std::weak_ptr<ClipboardMonitor*> weak = lifetime_;
    services_.repository->getContentSnapshotById(
        id, [weak, id](std::optional<ClipboardHistoryContentSnapshot> content) {
            auto self = weak.lock();
            if (!self) return;
            ClipboardMonitor& monitor = **self;
            // Deleted since, or recognised after all: nothing left to do for it.
            if (content && content->imageData && !content->ocrText) {
                monitor.startTextRecognition(*content->imageData, id, true);
                return;
            }
            monitor.forgetAwaitingRecognition(id);
            monitor.isRecognizingFromBacklog_ = false;
            monitor.recognizeNextFromBacklog();
        });
}

void ClipboardMonitor::forgetAwaitingRecognition(const std::string& id) {
    const auto found = std::find(awaitingRecognition_.begin(), awaitingRecognition_.end(), id);
    if (found == awaitingRecognition_.end()) return;
    awaitingRecognition_.erase(found);
    keepBacklog();
}

void ClipboardMonitor::keepBacklog() {
    if (services_.recognitionBacklog) services_.recognitionBacklog->keep(awaitingRecognition_);
}

ClipboardMonitor::OCRUpdate ClipboardMonitor::ocrUpdate(const std::string& recognizedText) {
    const std::string trimmed(trimmedWhitespaceAndNewlines(recognizedText));
    if (trimmed.empty()) return {"", std::nullopt};
    return {SearchTextNormalizer::pinyinAnnotatedText(trimmed, withoutWaiting), trimmed};
}

void ClipboardMonitor::applyOCRResult(const std::string& id, const std::string& text) {
    QUORVANE_EXPECT_ON(platform_.mainQueue);
    OCRUpdate update = ocrUpdate(text);
    // Behind the picture's own save, which may still wait on the capture queue. It leaves the backlog once
    // its text is handed to the history.
    runOnCaptureQueue([repository = services_.repository, id, update = std::move(update),
                       weak = std::weak_ptr(lifetime_), &mainQueue = platform_.mainQueue] {
        repository->updateOCRText(id, update.searchText, update.ocrText);
        mainQueue.post([weak, id] {
            if (auto self = weak.lock()) (*self)->forgetAwaitingRecognition(id);
        });
    });
}

}  // namespace quorvane
