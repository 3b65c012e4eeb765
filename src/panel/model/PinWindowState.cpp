#include "panel/model/PinWindowState.h"

#include <utility>

#include "l10n/L10n.h"
#include "panel/model/ClipboardTextHead.h"
#include "platform/ImageFormat.h"

namespace quorvane {

PinWindowState::PinWindowState(const ClipboardHistoryIndexSnapshot& entry,
                               std::shared_ptr<const ClipboardHistoryContentSnapshot> content)
    : contentType_(entry.contentType),
      content_(std::move(content)),
      headBytes_(ClipboardTextHead::bytes(content_->content)),
      originalHead_(content_->content, 0, headBytes_),
      currentHead_(originalHead_) {}

std::string_view PinWindowState::leftOut() const {
    return std::string_view(content_->content).substr(headBytes_);
}

std::string PinWindowState::originalText() const {
    return originalHead_ + std::string(leftOut());
}

std::string PinWindowState::currentText() const {
    return currentHead_ + std::string(leftOut());
}

std::string PinWindowState::leftOutNotice(AppLanguage language) const {
    if (leftOut().empty()) return {};
    return ClipboardTextHead::leftOutNotice(headBytes_, content_->content.size(), language);
}

void PinWindowState::textChanged(std::string text) {
    currentHead_ = std::move(text);
}

void PinWindowState::textSaved() {
    originalHead_ = currentHead_;
}

std::optional<std::string> PinWindowState::copyOverrideText() const {
    if (isText() && hasUnsavedChanges()) return currentText();
    return std::nullopt;
}

ClipboardSavePanelRequest PinWindowState::saveRequest() const {
    ClipboardSavePanelRequest request;
    request.title = L10n::text(L10nKey::save);
    request.nameFieldLabel = L10n::text(L10nKey::saveDialogNameLabel);
    if (isText()) {
        request.allowedContentType = "text/plain";
        request.suggestedName = "PinnedText.txt";
        return request;
    }
    const auto format =
        content_->imageData ? ImageFormat::detect(*content_->imageData) : std::optional<ImageFormat>();
    request.allowedContentType = ImageFormat::utTypeOf(format);
    request.suggestedName = "PinnedImage." + std::string(ImageFormat::fileExtensionOf(format));
    return request;
}

bool PinWindowState::writeToPasteboard(Pasteboard& pasteboard, ClipboardContentType contentType,
                                       const std::shared_ptr<const ClipboardHistoryContentSnapshot>& content,
                                       std::optional<std::string>&& overrideText) {
    // Never cleared ahead of the write: a write that fails must not leave the user with an empty clipboard.
    if (contentType == ClipboardContentType::image) {
        if (!content->imageData) return false;
        const auto format = ImageFormat::detect(*content->imageData);
        return pasteboard.writeImage(*content->imageData, std::string(ImageFormat::utTypeOf(format)));
    }
    if (overrideText) return pasteboard.writeTextTaking(std::move(*overrideText), std::nullopt, std::nullopt);
    // Shares of the content's own members, which live as long as it does: nothing is copied.
    const auto shared = [&](const std::optional<Data>& form) {
        return form ? std::shared_ptr<const Data>(content, &*form) : nullptr;
    };
    const std::shared_ptr<const std::string> text(content, &content->content);
    // A desktop that refuses the rich item still gets the text.
    if ((content->richTextRTFData || content->richTextHTMLData) &&
        pasteboard.writeSharedText(text, shared(content->richTextRTFData), shared(content->richTextHTMLData)))
        return true;
    return pasteboard.writeSharedText(text, nullptr, nullptr);
}

}  // namespace quorvane
