#pragma once

// The rules of a pin window, without its widgets: the text as loaded or last saved against the text as
// edited (the window is "dirty" while they differ), what Copy hands to the copy handler, what Save asks the
// save panel, and whether closing must ask first. Image entries are never dirty. Of a big text the editor
// holds only the head the detail pane shows (ClipboardTextHead::bytes): edits change the head, and the text
// copied and saved is the head as edited followed by the untouched rest. A plain value; main thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "l10n/AppLanguage.h"
#include "model/ClipboardContentType.h"
#include "model/ClipboardHistoryContentSnapshot.h"
#include "model/ClipboardHistoryIndexSnapshot.h"
#include "panel/model/ClipboardSavePanelPresenting.h"
#include "platform/Pasteboard.h"

namespace quorvane {

class PinWindowState {
public:
    PinWindowState(const ClipboardHistoryIndexSnapshot& entry,
                   std::shared_ptr<const ClipboardHistoryContentSnapshot> content);

    ClipboardContentType contentType() const { return contentType_; }
    bool isText() const { return contentType_ == ClipboardContentType::text; }
    const ClipboardHistoryContentSnapshot& content() const { return *content_; }
    // The whole text as loaded or last saved, and as edited.
    std::string originalText() const;
    std::string currentText() const;
    bool hasUnsavedChanges() const { return originalHead_ != currentHead_; }

    // The part of the text the editor holds (the whole text when it is short), as last edited.
    const std::string& editorText() const { return currentHead_; }
    // Bytes of the text after the editor's part; 0 when the editor holds all of it.
    std::size_t leftOutBytes() const { return leftOut().size(); }
    // The notice under a text the editor holds only in part; empty when it holds all of it.
    std::string leftOutNotice(AppLanguage language) const;

    // The editor's text changed (typing, undo, paste): `text` is all the editor holds.
    void textChanged(std::string text);
    // The current text was written to a file: it becomes the text the window compares against.
    void textSaved();

    // What Copy passes as the text to copy: the edited text of a dirty text entry, else none (the stored
    // content is copied).
    std::optional<std::string> copyOverrideText() const;
    // The save panel for this entry: "PinnedText.txt", or "PinnedImage." with the image's extension ("png"
    // when no format is recognised).
    ClipboardSavePanelRequest saveRequest() const;
    // Images and clean texts close at once; a dirty text asks to save first.
    bool closesWithoutAsking() const { return !isText() || !hasUnsavedChanges(); }

    const std::shared_ptr<const ClipboardHistoryContentSnapshot>& sharedContent() const { return content_; }

    // A pin's clipboard writer: the override text as plain text (handed over), else the stored text with its
    // rich forms (plain where the rich item is refused), shared with the content rather than copied, or the
    // image. Returns whether the clipboard was replaced; when nothing can be written (no image data, bytes
    // that are no image) it stays as it was.
    static bool writeToPasteboard(Pasteboard& pasteboard, ClipboardContentType contentType,
                                  const std::shared_ptr<const ClipboardHistoryContentSnapshot>& content,
                                  std::optional<std::string>&& overrideText);

private:
    // The text after the editor's part, as stored: edits never reach it.
    std::string_view leftOut() const;

    ClipboardContentType contentType_;
    std::shared_ptr<const ClipboardHistoryContentSnapshot> content_;
    std::size_t headBytes_ = 0;
    // The editor's part as last saved (or loaded) and as edited.
    std::string originalHead_;
    std::string currentHead_;
};

}  // namespace quorvane
