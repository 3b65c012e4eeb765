/*
 * Carries out the panel's actions on one history entry: opening a link or the entry in its default
 * application, saving it, pinning it in its own window, and handing a picture to text recognition.
 * Contents arrive asynchronously from the history manager, and every callback first checks both
 * the actions' lifetime_ token and the origin's alive token, dropping the result when either is
 * gone. The origin supplies the hooks (hiding the panel, a formatted text, the alert and
 * save-panel presenters), any of which may be absent, while Dependencies supplies the workspace,
 * the view model and the factories.
 */
#include "panel/model/ClipboardItemActions.h"

#include <cctype>
#include <system_error>
#include <utility>

#include "base/AtomicFile.h"
#include "base/Logger.h"
#include "base/PrivateDirectory.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardItemFiles.h"
#include "platform/ImageFormat.h"

namespace quorvane {
namespace {

// A URL needs a scheme ("https:", "mailto:") followed by something, and no white space or control bytes.
bool isValidURL(std::string_view link) {
    const auto colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == link.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(link[0]))) return false;
    for (std::size_t at = 1; at < colon; ++at) {
        const auto c = static_cast<unsigned char>(link[at]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (const char c : link) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

// Links are clipboard text, which stays out of lines above DEBUG: the scheme and host say which site
// was opened without the path and query, where tokens live.
std::string linkForLog(std::string_view link) {
    const auto colon = link.find(':');
    if (colon == std::string_view::npos) return "(" + std::to_string(link.size()) + " bytes)";
    std::string_view rest = link.substr(colon + 1);
    std::string shown(link.substr(0, colon + 1));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        auto hostEnd = rest.find_first_of("/?#");
        std::string_view host = rest.substr(0, hostEnd);
        // Credentials before the host are the most sensitive part of all.
        if (const auto at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
        shown += "//";
        shown += host;
    }
    return shown;
}

void hidePanel(const ClipboardItemActionOrigin& origin) {
    if (origin.hidePanel) origin.hidePanel();
}

std::optional<std::string> formattedText(const ClipboardItemActionOrigin& origin,
                                         const ClipboardHistoryIndexSnapshot& entry,
                                         const ClipboardHistoryContentSnapshot* content) {
    // Only text entries can have a formatted form. An origin without the hook, or a picture, gives
    // none, so the caller falls back to the stored content.
    if (!origin.formattedText || entry.contentType != ClipboardContentType::text) return std::nullopt;
    return origin.formattedText(entry, content);
}

void presentAlert(const ClipboardItemActionOrigin& origin, Alert alert) {
    if (!origin.alertPresenter) return;
    // Every alert here is a warning with one OK button whose answer is ignored; without a
    // presenter nothing is shown.
    alert.style = AlertStyle::warning;
    alert.buttonTitles = {L10n::text(L10nKey::ok)};
    origin.alertPresenter->present(alert, [](std::optional<std::size_t>) {});
}

}  // namespace

ClipboardItemActions::ClipboardItemActions(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

std::filesystem::path ClipboardItemActions::temporaryDirectory() const {
    // A dependency may supply the directory; otherwise the private runtime directory is used.
    return dependencies_.temporaryDirectory ? dependencies_.temporaryDirectory() : privateRuntimeDirectory();
}

void ClipboardItemActions::fetchContent(const ClipboardItemActionOrigin& origin, const std::string& id,
                                        std::function<void(ClipboardHistoryContentSnapshot&)> then) {
    // A weak reference to the actions' own token: the reply may arrive after the actions are gone,
    // and then neither this nor then may be used.
    std::weak_ptr<char> alive = lifetime_;
    dependencies_.viewModel.clipboardHistoryManager()->getContentSnapshotById(
        id,
        [alive, origin, id, then = std::move(then)](std::optional<ClipboardHistoryContentSnapshot> content) {
            if (alive.expired() || origin.alive.expired()) return;
            // A missing entry is only logged; the caller's continuation never runs, so the panel
            // stays as it was.
            if (!content) {
                Logger::error("Failed to get content for item: " + id, origin.logCategory);
                return;
            }
            // Passed as a mutable reference so that a continuation such as pinItem's can move the
            // content out instead of copying it.
            then(*content);
        });
}

void ClipboardItemActions::openLink(const ClipboardItemActionOrigin& origin, const std::string& link) {
    // An invalid link is only logged by its scheme and host; the panel stays open and no alert
    // shows.
    if (!isValidURL(link)) {
        Logger::warning("Invalid URL: " + linkForLog(link), origin.logCategory);
        return;
    }
    // The panel hides before the open is tried, so a failure can be reported only by an alert.
    hidePanel(origin);
    std::weak_ptr<char> alive = lifetime_;
    // Captures the log form of the link, not the link itself; this is used only after the lifetime
    // check.
    dependencies_.workspace.openURL(link, [this, alive, origin, shown = linkForLog(link)](bool opened) {
        if (alive.expired() || origin.alive.expired()) return;
        if (opened) {
            Logger::info("Opened link: " + shown, origin.logCategory);
            return;
        }
        Logger::warning("Cannot open link: no application opened " + shown, origin.logCategory);
        presentOpenFailedAlert(origin);
    });
}

void ClipboardItemActions::openWithDefaultApp(const ClipboardItemActionOrigin& origin,
                                              const ClipboardHistoryIndexSnapshot& entry) {
    // First asks the origin for a formatted form without the content. Only if it has none is the
    // content fetched and the question asked again with it, before falling back to the stored text
    // or picture bytes.
    if (auto formatted = formattedText(origin, entry, nullptr)) {
        hidePanel(origin);
        if (!openTextWithDefaultApp(origin, *formatted, entry.id)) {
            Logger::warning("Cannot open formatted text with default app", origin.logCategory);
            presentOpenFailedAlert(origin);
        }
        return;
    }
    fetchContent(origin, entry.id, [this, origin, entry](const ClipboardHistoryContentSnapshot& content) {
        hidePanel(origin);
        bool written = false;
        if (auto formatted = formattedText(origin, entry, &content)) {
            written = openTextWithDefaultApp(origin, *formatted, entry.id);
        } else {
            written = openContentWithDefaultApp(origin, entry, content);
        }
        if (!written) {
            Logger::warning("Cannot open with default app", origin.logCategory);
            presentOpenFailedAlert(origin);
        }
    });
}

bool ClipboardItemActions::openTextWithDefaultApp(const ClipboardItemActionOrigin& origin,
                                                  const std::string& text, const std::string& id) {
    // The file is named from the entry id. Only a write failure returns false; a failure to open
    // the written file is reported later by openWithDefaultApplication's callback, so true only
    // means the file exists.
    std::filesystem::path path;
    try {
        path = writeItemTemporaryFile(temporaryDirectory(), id, "txt", text);
    } catch (const std::system_error& error) {
        Logger::error(std::string("Failed to create temp txt file: ") + error.what(), origin.logCategory);
        return false;
    }
    openWithDefaultApplication(origin, path, "Opened text with default app: ");
    return true;
}

bool ClipboardItemActions::openContentWithDefaultApp(const ClipboardItemActionOrigin& origin,
                                                     const ClipboardHistoryIndexSnapshot& entry,
                                                     const ClipboardHistoryContentSnapshot& content) {
    if (entry.contentType == ClipboardContentType::text) {
        return openTextWithDefaultApp(origin, content.content, entry.id);
    }
    // Every non-text entry is treated as a picture, and its file extension is taken from the bytes
    // themselves.
    if (!content.imageData) {
        Logger::warning("No image data available", origin.logCategory);
        return false;
    }
    const auto& data = *content.imageData;
    std::filesystem::path path;
    try {
        path =
            writeItemTemporaryFile(temporaryDirectory(), entry.id, imageFileExtension(data),
                                   std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    } catch (const std::system_error& error) {
        Logger::error(std::string("Failed to create temp image file: ") + error.what(), origin.logCategory);
        return false;
    }
    openWithDefaultApplication(origin, path, "Opened image with default app: ");
    return true;
}

void ClipboardItemActions::openWithDefaultApplication(const ClipboardItemActionOrigin& origin,
                                                      const std::filesystem::path& path,
                                                      const std::string& openedLog) {
    std::weak_ptr<char> alive = lifetime_;
    dependencies_.workspace.openFile(path, [this, alive, origin, path, openedLog](bool opened) {
        if (alive.expired() || origin.alive.expired()) return;
        if (opened) {
            Logger::info(openedLog + path.string(), origin.logCategory);
            return;
        }
        // The panel is already gone: only an alert can tell the user that nothing opened.
        Logger::warning("Cannot open with default app: no application opened " + path.string(),
                        origin.logCategory);
        presentOpenFailedAlert(origin);
    });
}

void ClipboardItemActions::presentOpenFailedAlert(const ClipboardItemActionOrigin& origin) {
    Alert alert;
    alert.messageText = L10n::text(L10nKey::openWithDefaultAppFailedTitle);
    alert.informativeText = L10n::text(L10nKey::openWithDefaultAppFailedMessage);
    presentAlert(origin, std::move(alert));
}

void ClipboardItemActions::saveItem(const ClipboardItemActionOrigin& origin,
                                    const ClipboardHistoryIndexSnapshot& entry) {
    // Copies the snapshot with its text replaced, so a formatted save keeps the entry's other
    // fields.
    const auto withText = [](const ClipboardHistoryContentSnapshot& content, std::string text) {
        ClipboardHistoryContentSnapshot formatted = content;
        formatted.content = std::move(text);
        return formatted;
    };
    if (auto formatted = formattedText(origin, entry, nullptr)) {
        // The formatted text needs no fetch: a snapshot carrying only the id and that text is
        // enough to save.
        ClipboardHistoryContentSnapshot content;
        content.id = entry.id;
        presentSaveDialog(origin, entry, withText(content, std::move(*formatted)));
        return;
    }
    fetchContent(origin, entry.id,
                 [this, origin, entry, withText](const ClipboardHistoryContentSnapshot& content) {
                     if (auto formatted = formattedText(origin, entry, &content)) {
                         presentSaveDialog(origin, entry, withText(content, std::move(*formatted)));
                     } else {
                         presentSaveDialog(origin, entry, content);
                     }
                 });
}

void ClipboardItemActions::presentSaveDialog(const ClipboardItemActionOrigin& origin,
                                             const ClipboardHistoryIndexSnapshot& entry,
                                             const ClipboardHistoryContentSnapshot& content) {
    // The panel hides even when no save panel can be shown. Cancelling the panel, which gives no
    // destination, ends silently.
    hidePanel(origin);
    if (!origin.savePanelPresenter) return;
    ClipboardSavePanelRequest request;
    request.title = L10n::text(L10nKey::saveDialogTitle);
    request.nameFieldLabel = L10n::text(L10nKey::saveDialogNameLabel);
    if (entry.contentType == ClipboardContentType::image) {
        // Detected from the bytes; a picture without data gets its type and extension from
        // ImageFormat asked with no format.
        const auto format =
            content.imageData ? ImageFormat::detect(*content.imageData) : std::optional<ImageFormat>();
        request.allowedContentType = ImageFormat::utTypeOf(format);
        request.suggestedName = "ClipboardImage." + std::string(ImageFormat::fileExtensionOf(format));
    } else {
        request.allowedContentType = "text/plain";
        request.suggestedName = "ClipboardText.txt";
    }
    std::weak_ptr<char> alive = lifetime_;
    origin.savePanelPresenter->present(
        request, [this, alive, origin, entry, content](std::optional<std::filesystem::path> destination) {
            if (alive.expired() || origin.alive.expired() || !destination) return;
            writeChosenFile(origin, entry, content, *destination);
        });
}

void ClipboardItemActions::writeChosenFile(const ClipboardItemActionOrigin& origin,
                                           const ClipboardHistoryIndexSnapshot& entry,
                                           const ClipboardHistoryContentSnapshot& content,
                                           const std::filesystem::path& destination) {
    const bool image = entry.contentType == ClipboardContentType::image;
    // Checked again here because the save panel may have been shown for a picture whose content
    // had no bytes.
    if (image && !content.imageData) {
        Logger::warning("No image data available", origin.logCategory);
        return;
    }
    try {
        // A file the user chose to keep: the modes of the file it replaces, else those of any new file of
        // theirs.
        if (image) {
            const auto& data = *content.imageData;
            writeUserFileAtomically(
                destination, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        } else {
            writeUserFileAtomically(destination, content.content);
        }
    } catch (const std::system_error& error) {
        // The error's own text goes into the alert so the user sees why the file could not be
        // written.
        Logger::error(std::string("Failed to save file: ") + error.what(), origin.logCategory);
        Alert alert;
        alert.messageText = L10n::text(L10nKey::saveFailedTitle);
        alert.informativeText = L10n::text(L10nKey::saveClipboardItemFailed, std::string(error.what()));
        presentAlert(origin, std::move(alert));
        return;
    }
    Logger::info((image ? "Saved image to: " : "Saved text to: ") + destination.string(), origin.logCategory);
    // After a successful save, the file is selected in the file viewer and, when the hook is
    // given, the file manager is brought forward.
    dependencies_.workspace.activateFileViewerSelecting({destination});
    if (dependencies_.activateFileManager) dependencies_.activateFileManager();
}

void ClipboardItemActions::pinItem(const ClipboardItemActionOrigin& origin,
                                   const ClipboardHistoryIndexSnapshot& entry) {
    fetchContent(origin, entry.id, [this, origin, entry](ClipboardHistoryContentSnapshot& content) {
        hidePanel(origin);
        // The content is moved into one shared snapshot that the pin window and its copy handler
        // both hold.
        auto shared = std::make_shared<const ClipboardHistoryContentSnapshot>(std::move(content));
        if (PinWindowPresenting* window = makePinWindow(entry, std::move(shared))) window->present();
        Logger::info("Pinned item: " + entry.id, origin.logCategory);
    });
}
PinWindowPresenting* ClipboardItemActions::makePinWindow(
    const ClipboardHistoryIndexSnapshot& entry,
    std::shared_ptr<const ClipboardHistoryContentSnapshot> content) {
    if (!dependencies_.pinWindowFactory) return nullptr;
    // The handler lives in the window, which may outlive these actions; the weak token decides
    // whether the raw view-model pointer may still be used.
    std::weak_ptr<char> alive = lifetime_;
    ClipboardPanelViewModel* viewModel = &dependencies_.viewModel;
    PinCopyHandler copy = [alive, viewModel, entry, content](std::optional<std::string> overrideText,
                                                             std::function<void(bool)> completion) {
        // The window may outlive the panel's actions; then there is no view model to copy through.
        bool written = false;
        if (!alive.expired()) {
            const auto history = viewModel->clipboardHistoryManager();
            history->runWithCaptureSuspended(
                [&] { written = viewModel->writeToPasteboard(entry, std::move(overrideText), content); });
            // A successful copy clears the panel's error and records the entry's use; a failure
            // sets the copy-failed message.
            if (written) {
                viewModel->setErrorMessage(std::nullopt);
                history->recordUsage(entry.id);
            } else {
                viewModel->setErrorMessage(std::string(ClipboardPanelViewModel::copyFailedErrorMessage));
            }
        }
        // The completion always runs, with false when the actions are gone.
        if (completion) completion(written);
    };
    return dependencies_.pinWindowFactory(entry, content, std::move(copy));
}

void ClipboardItemActions::recognizeText(const ClipboardItemActionOrigin& origin,
                                         const ClipboardHistoryIndexSnapshot& entry) {
    std::weak_ptr<char> alive = lifetime_;
    dependencies_.viewModel.clipboardHistoryManager()->getContentSnapshotById(
        entry.id, [this, alive, origin, entry](std::optional<ClipboardHistoryContentSnapshot> content) {
            if (alive.expired() || origin.alive.expired()) return;
            // A missing entry, or one without picture bytes, is only logged, and the panel stays
            // open.
            if (!content || !content->imageData) {
                Logger::error("Failed to get image data for OCR: " + entry.id, origin.logCategory);
                return;
            }
            hidePanel(origin);
            // Without an OCR hook the panel still hides and the open is still logged.
            if (dependencies_.presentOCRWindow) dependencies_.presentOCRWindow(*content->imageData);
            Logger::info("Opened OCR window for item: " + entry.id, origin.logCategory);
        });
}

}  // namespace quorvane
