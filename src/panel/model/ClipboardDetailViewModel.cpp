/*
 * Drives the detail pane. It loads the selected entry's content through contentProvider and has it
 * drawn as a picture or as a text document, which is prepared and built on the render queue;
 * metadata is composed on the metadata queue. Each job carries a token: renderToken_ for what is
 * drawn, and tokens from state_ for loads, formatting and metadata. A result posted back to the
 * main thread is applied only while its token is still current, so results for an entry or query
 * that has moved on are dropped. alive_ is shared with jobs that touch the model and is cleared on
 * destruction. prepared_, shownWhole_ and shownHeadBytes_ keep the shown text so that a selection
 * can be mapped back to it.
 */
#include "panel/model/ClipboardDetailViewModel.h"

#include <iostream>
#include <utility>

#include "base/WhitespaceTrimming.h"
#include "classification/ClipboardSystemClassification.h"
#include "classification/formatting/SyntaxHighlighting.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardDetailMetadata.h"
#include "panel/model/ClipboardTextHead.h"

namespace quorvane {
namespace {

// Runs `job` on the main thread unless the model has gone by then; a job that does not run is freed there
// all the same, with whatever it carries.
void postWhileAlive(MainQueue& mainQueue, const std::shared_ptr<std::atomic<bool>>& alive,
                    std::function<void()> job) {
    // The lambda holds the flag by shared_ptr, so the flag outlives the model. The job goes when
    // the lambda goes, on the main thread, whether it ran or not.
    mainQueue.post([alive, job = std::move(job)] {
        if (alive->load()) job();
    });
}

}  // namespace

// One render passes from the main thread to the worker and back. It is shared, so the worker fills
// it and the main thread takes it over.
struct ClipboardDetailViewModel::RenderedText {
    std::uint64_t token = 0;
    std::u16string query;
    std::shared_ptr<ClipboardDetailPreparedText> prepared;
    // The text the prepared head was taken from, and the head's length in bytes.
    std::shared_ptr<const std::string> whole;
    std::size_t headBytes = 0;
    std::string leftOutNotice;
    std::unique_ptr<ClipboardDetailDrawnContent> document;
    // Set by a formatting job: its result, or none when it failed.
    bool fromFormatting = false;
    std::uint64_t formattingToken = 0;
    std::shared_ptr<const FormattedText> formatted;
};

ClipboardDetailViewModel::ClipboardDetailViewModel(ClipboardDetailDrawing& drawing, MainQueue& mainQueue,
                                                   const Clock& clock, std::unique_ptr<JobQueue> renderQueue,
                                                   std::unique_ptr<JobQueue> metadataQueue)
    : drawing_(drawing),
      mainQueue_(mainQueue),
      clock_(clock),
      renderQueue_(std::move(renderQueue)),
      metadataQueue_(std::move(metadataQueue)) {}

ClipboardDetailViewModel::~ClipboardDetailViewModel() {
    // This must come before the queues are reset, so that queued jobs find the flag cleared and
    // return without touching members.
    alive_->store(false);
    // The queues finish (quickly, the jobs see alive_ cleared) before the rest of the model goes.
    renderQueue_.reset();
    metadataQueue_.reset();
}

std::optional<std::string> ClipboardDetailViewModel::formattedPlainText() const {
    // formattedText_ can outlive a switch back to the plain text, so both are checked. The result
    // is the whole formatted text, not only the coloured head.
    if (!isFormatted_ || !formattedText_) return std::nullopt;
    return formattedText_->whole;
}

std::u16string ClipboardDetailViewModel::selectedText(std::size_t displayStart,
                                                      std::size_t displayEnd) const {
    if (!prepared_ || displayStart >= displayEnd) return {};
    std::u16string text = prepared_->originalText(displayStart, displayEnd);
    const bool reachesTheCut = displayEnd >= prepared_->displayText.size();
    // prepared_ holds only the head. A selection that reaches the end of the display text gets the
    // rest of the whole text, from shownHeadBytes_ on, appended: with a 5 MB text showing a 1 MB
    // head, the remaining 4 MB are added.
    if (reachesTheCut && shownWhole_ && shownHeadBytes_ < shownWhole_->size()) {
        text += utf16FromUtf8(std::string_view(*shownWhole_).substr(shownHeadBytes_));
    }
    return text;
}

void ClipboardDetailViewModel::prepare(RenderedText& rendered, std::shared_ptr<const std::string> whole,
                                       std::string_view head, const ColoredText* colors,
                                       AppLanguage language) {
    rendered.prepared = std::make_shared<ClipboardDetailPreparedText>(
        colors ? ClipboardDetailPreparedText::colored(*colors, rendered.query)
               : ClipboardDetailPreparedText::plain(head, rendered.query));
    rendered.headBytes = head.size();
    // The notice is made only when part of the text is left out.
    if (head.size() < whole->size()) {
        rendered.leftOutNotice = ClipboardTextHead::leftOutNotice(head.size(), whole->size(), language);
    }
    rendered.whole = std::move(whole);
}

void ClipboardDetailViewModel::prepareFormatted(RenderedText& rendered,
                                                const std::shared_ptr<const FormattedText>& formatted,
                                                AppLanguage language) {
    // Only the head that is laid out is coloured: the colours of a whole 10 MB JSON text take hundreds of
    // megabytes. A head ending a line colours as it would within the whole text.
    const ColoredText head =
        formatted->highlighter->highlight(std::string_view(formatted->whole).substr(0, formatted->headBytes));
    // Aliasing shared_ptr: it points at formatted->whole but keeps the whole FormattedText alive,
    // without copying the text.
    prepare(rendered, std::shared_ptr<const std::string>(formatted, &formatted->whole), head.text, &head,
            language);
}

void ClipboardDetailViewModel::buildDocument(RenderedText& rendered,
                                             const ClipboardDetailDrawing::DocumentBuilder& build) {
    // Runs on the worker. The slim form replaces the prepared text in place, so every holder of
    // this shared_ptr sees it.
    rendered.document = build(*rendered.prepared);
    // What is kept maps a selection back to the text; the colours are in the document now.
    *rendered.prepared = std::move(*rendered.prepared).withoutColours();
}

void ClipboardDetailViewModel::forgetShownText() {
    prepared_.reset();
    shownWhole_.reset();
    shownHeadBytes_ = 0;
}

void ClipboardDetailViewModel::showItem(const ClipboardHistoryIndexSnapshot& item,
                                        const std::string& highlightQuery) {
    const std::string query(trimmedWhitespaceAndNewlines(highlightQuery));
    const auto decision = state_.showItem(item, query);
    // Only a different entry drops the formatting and metadata. A query change keeps them.
    if (decision.entryChanged) {
        resetFormatting();
        metadataText_.reset();
    }
    // Stored before the switch so that the label refreshes even when nothing loads.
    labelItem_ = item;
    refreshLabel();
    using Step = ClipboardDetailLoadState::Step;
    switch (decision.step) {
        case Step::refreshLabel:
        case Step::alreadyLoading:
            return;
        case Step::rehighlight:
            // A picture has no highlight; a text still on its way is built again for the new query.
            if (shown_ && shown_->item.contentType != ClipboardContentType::image) {
                renderText(screen_ == Screen::text);
            }
            return;
        case Step::displayCached:
            display(item, decision.content);
            return;
        case Step::startLoad:
            break;
    }
    // The token of this load comes from state_. A failure is shown only when state_ still answers
    // fail for it.
    shown_.reset();
    showLoading();
    const std::uint64_t token = decision.loadToken;
    const auto fail = [this, token, id = item.id] {
        if (state_.loadFinished(token, id, nullptr) == ClipboardDetailLoadState::LoadOutcome::fail) {
            showMessage(L10n::text(L10nKey::detailLoadFailed));
        }
    };
    if (!contentProvider) {
        fail();
        return;
    }
    auto alive = alive_;
    // The content is put in a shared_ptr once, so the cache and the workers share it rather than
    // copy it. Any outcome other than display or fail leaves the screen as it is.
    contentProvider(
        item.id, [this, alive, token, item](std::optional<ClipboardHistoryContentSnapshot> content) {
            if (!alive->load()) return;
            std::shared_ptr<const ClipboardHistoryContentSnapshot> shared;
            if (content) {
                shared = std::make_shared<const ClipboardHistoryContentSnapshot>(std::move(*content));
            }
            const auto outcome = state_.loadFinished(token, item.id, shared);
            if (outcome == ClipboardDetailLoadState::LoadOutcome::display) {
                display(item, shared);
            } else if (outcome == ClipboardDetailLoadState::LoadOutcome::fail) {
                showMessage(L10n::text(L10nKey::detailLoadFailed));
            }
        });
}

void ClipboardDetailViewModel::showEmptyState() {
    state_.showEmptyState();
    resetFormatting();
    // Bumping the token drops any render still in flight.
    ++renderToken_;
    shown_.reset();
    forgetShownText();
    labelItem_.reset();
    metadataText_.reset();
    screen_ = Screen::placeholder;
    drawing_.showPlaceholder(L10n::text(L10nKey::panelSelectItemPlaceholder));
}

void ClipboardDetailViewModel::resetFormatting() {
    // A formatting job that finishes later then fails isCurrentFormatting in applyRendered.
    state_.cancelFormatting();
    isFormatted_ = false;
    formattedText_.reset();
}

void ClipboardDetailViewModel::display(
    const ClipboardHistoryIndexSnapshot& item,
    const std::shared_ptr<const ClipboardHistoryContentSnapshot>& content) {
    shown_ = Shown{item, content};
    state_.displayed(item.id);
    // The content is built on the worker: until it arrives the previous entry must not stay on screen.
    if (screen_ != Screen::loading) showLoading();
    // Only an image with non-empty bytes is decoded; any other entry, including an image without
    // bytes, goes to the text path.
    if (item.contentType == ClipboardContentType::image && content->imageData &&
        !content->imageData->empty()) {
        resetFormatting();
        const std::uint64_t token = ++renderToken_;
        auto alive = alive_;
        auto decode = drawing_.makePictureDecoder();
        // The bytes stay owned by the shared content while the worker reads them.
        renderQueue_->async([this, alive, main = &mainQueue_, token, content, decode = std::move(decode)] {
            if (!alive->load()) return;
            // The picture goes into a shared_ptr so the posted lambda can be copied, as
            // std::function requires.
            std::shared_ptr<const ClipboardDetailDrawnContent> picture = decode(*content->imageData);
            postWhileAlive(*main, alive, [this, token, picture = std::move(picture)] {
                // Another render, a message or a new load has bumped the token or cleared shown_
                // since; this picture is then dropped.
                if (token != renderToken_ || !shown_) return;
                if (!picture) {
                    // A picture that does not decode shows the entry's text instead.
                    renderText(false);
                    return;
                }
                forgetShownText();
                screen_ = Screen::picture;
                drawing_.showPicture(*picture);
            });
        });
    } else {
        renderText(false);
    }
    requestMetadata();
}

void ClipboardDetailViewModel::showMessage(const std::string& text) {
    // Bumping the token keeps a render still in flight from replacing the message. The shown text
    // is forgotten, so a selection yields nothing.
    ++renderToken_;
    forgetShownText();
    screen_ = Screen::text;
    drawing_.showMessage(text);
}

void ClipboardDetailViewModel::showLoading() {
    showMessage(L10n::text(L10nKey::detailLoading));
    // Set after showMessage, which sets Screen::text.
    screen_ = Screen::loading;
}

void ClipboardDetailViewModel::coloursChanged() {
    if (!shown_) return;
    // A text still on its way is built again. A picture whose decode is pending is not. Position
    // is kept only when the text is already on screen.
    const bool textOnItsWay =
        screen_ == Screen::loading && shown_->item.contentType != ClipboardContentType::image;
    if (screen_ == Screen::text || textOnItsWay) renderText(screen_ == Screen::text);
}

void ClipboardDetailViewModel::renderText(bool keepPosition) {
    if (!shown_) return;
    // Any earlier render becomes stale.
    const std::uint64_t token = ++renderToken_;
    const bool isImage = shown_->item.contentType == ClipboardContentType::image;
    auto rendered = std::make_shared<RenderedText>();
    rendered->token = token;
    // An image that falls back to its text has no highlight.
    rendered->query = isImage ? std::u16string() : utf16FromUtf8(state_.highlightQuery());
    const auto content = shown_->content;
    const auto formatted = isFormatted_ ? formattedText_ : nullptr;
    auto build = drawing_.makeDocumentBuilder();
    auto alive = alive_;
    // Read on the main thread and captured for the worker.
    const AppLanguage language = AppLanguage::current();
    renderQueue_->async([=, this, main = &mainQueue_]() mutable {
        if (!alive->load()) return;
        if (formatted) {
            prepareFormatted(*rendered, formatted, language);
        } else {
            const std::string& text = content->content;
            prepare(*rendered, std::shared_ptr<const std::string>(content, &text),
                    std::string_view(text).substr(0, ClipboardTextHead::bytesEndingALine(text)), nullptr,
                    language);
        }
        buildDocument(*rendered, build);
        // Handed over whole: a document the main thread leaves unused must be freed there, not here.
        postWhileAlive(*main, alive, [this, rendered = std::move(rendered), keepPosition] {
            applyRendered(rendered, keepPosition);
        });
    });
}

void ClipboardDetailViewModel::applyRendered(const std::shared_ptr<RenderedText>& rendered,
                                             bool keepPosition) {
    // A failed formatting turns formatting off and leaves the text already shown. A formatting
    // result is stored even when the query has changed, so the renderText that follows uses it.
    if (rendered->fromFormatting) {
        if (!state_.isCurrentFormatting(rendered->formattingToken)) return;
        if (!rendered->formatted) {
            isFormatted_ = false;
            return;
        }
        formattedText_ = rendered->formatted;
        // The query moved on while formatting ran: colour again with the current one.
        if (rendered->query != utf16FromUtf8(state_.highlightQuery())) {
            renderText(true);
            return;
        }
        // The formatting render adopts its own token, which makes any render started since then
        // stale.
        renderToken_ = rendered->token;
    }
    // A render superseded since, or one without a document, is dropped.
    if (rendered->token != renderToken_ || !rendered->document) return;
    prepared_ = rendered->prepared;
    shownWhole_ = rendered->whole;
    shownHeadBytes_ = rendered->headBytes;
    screen_ = Screen::text;
    drawing_.showDocument(std::move(rendered->document), keepPosition, rendered->leftOutNotice);
}

void ClipboardDetailViewModel::freeOnWorker(std::unique_ptr<ClipboardDetailDrawnContent> document) {
    if (!document) return;
    // The unique_ptr is wrapped in a shared_ptr so the job can be copied, and the document is
    // destroyed on the render queue, not on the main thread.
    auto held = std::make_shared<std::unique_ptr<ClipboardDetailDrawnContent>>(std::move(document));
    renderQueue_->async([held] { held->reset(); });
}

void ClipboardDetailViewModel::formatButtonTapped() {
    // Cancelling first drops a formatting still running whichever way the button goes. Turning
    // formatting off renders the plain content again from the top.
    state_.cancelFormatting();
    if (isFormatted_) {
        if (!shown_) return;
        isFormatted_ = false;
        renderText(false);
        return;
    }
    startFormatting();
}

void ClipboardDetailViewModel::startFormatting() {
    // Only text entries with a known classification and a highlighter can be formatted; anything
    // else returns quietly.
    if (!shown_ || shown_->item.contentType != ClipboardContentType::text || !shown_->item.classification)
        return;
    const auto content = shown_->content;
    const auto classification = systemClassificationFromCaseInsensitiveRawValue(*shown_->item.classification);
    if (!classification) return;
    std::shared_ptr<const SyntaxHighlighting> highlighter =
        SyntaxHighlighting::makeHighlighter(*classification);
    if (!highlighter) return;
    isFormatted_ = true;
    auto rendered = std::make_shared<RenderedText>();
    rendered->fromFormatting = true;
    rendered->formattingToken = state_.beginFormatting();
    // Bumping renderToken_ also makes a plain render in flight stale.
    rendered->token = ++renderToken_;
    rendered->query = utf16FromUtf8(state_.highlightQuery());
    auto build = drawing_.makeDocumentBuilder();
    auto alive = alive_;
    const AppLanguage language = AppLanguage::current();
    renderQueue_->async([=, this, main = &mainQueue_]() mutable {
        if (!alive->load()) return;
        try {
            auto formatted = std::make_shared<FormattedText>();
            // format may throw. The exception is logged and formatted stays empty, and the result
            // is posted anyway so that applyRendered turns formatting off.
            formatted->whole = highlighter->format(content->content);
            formatted->headBytes = ClipboardTextHead::bytesEndingALine(formatted->whole);
            formatted->highlighter = highlighter;
            rendered->formatted = std::move(formatted);
        } catch (const std::exception& error) {
            std::cout << "[ClipboardDetailView] Formatting failed: " << error.what() << std::endl;
        }
        if (rendered->formatted) {
            prepareFormatted(*rendered, rendered->formatted, language);
            buildDocument(*rendered, build);
        }
        postWhileAlive(*main, alive,
                       [this, rendered = std::move(rendered)] { applyRendered(rendered, false); });
    });
}

void ClipboardDetailViewModel::requestMetadata() {
    if (!shown_) return;
    const std::uint64_t token = state_.beginMetadata();
    // Shown is copied, so the job keeps the content even if shown_ changes meanwhile.
    const Shown shown = *shown_;
    const AppLanguage language = AppLanguage::current();
    auto readPixelSize = drawing_.makePixelSizeReader();
    auto alive = alive_;
    metadataQueue_->async([this, alive, main = &mainQueue_, clock = &clock_, token, shown, language,
                           readPixelSize = std::move(readPixelSize)] {
        if (!alive->load()) return;
        std::optional<ImagePixelSize> pixels;
        if (shown.item.contentType == ClipboardContentType::image && shown.content->imageData) {
            pixels = readPixelSize(*shown.content->imageData);
        }
        std::string text =
            ClipboardDetailMetadata::compose(shown.item, *shown.content, pixels, clock->now(), language);
        postWhileAlive(*main, alive, [this, token, id = shown.item.id, text = std::move(text)] {
            // The reply is dropped unless its metadata token and entry id are still current.
            if (!state_.isCurrentMetadata(token, id)) return;
            metadataText_ = text;
            refreshLabel();
        });
    });
}

void ClipboardDetailViewModel::refreshLabel() {
    if (!labelItem_) {
        drawing_.showMetadataLine(std::string());
        return;
    }
    // metadataText_ is empty until the metadata arrives, and after a change of entry.
    drawing_.showMetadataLine(ClipboardDetailMetadata::labelText(labelItem_->createdAt, metadataText_,
                                                                 clock_.now(), AppLanguage::current()));
}

}  // namespace quorvane
