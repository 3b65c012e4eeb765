#include "panel/widgets/PinWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/ThreadHandOver.h"
#include "l10n/L10n.h"
#include "panel/model/ClipboardDetailPreparedText.h"
#include "panel/widgets/ClipboardDetailView.h"
#include "panel/widgets/LeftOutTextNotice.h"
#include "panel/widgets/LetterKey.h"
#include "panel/widgets/SystemClipboardSavePanelPresenter.h"
#include "platform/linux/qt/QtAlertPresenter.h"
#include "platform/linux/qt/QtJobReceiver.h"
#include "ui/ScaledImageView.h"
#include "ui/ShownImageDecoding.h"
#include "ui/TransientScrollBars.h"

namespace quorvane {
namespace {

QString text(L10nKey key) {
    return QString::fromStdString(L10n::text(key));
}

// Qt's pool hands a job to its worker with locks the thread sanitizer does not see. The worker announces
// the hand-over before it reads the job, so through an address it knows without reading the job.
const char poolJobs = 0;

// Starts `job` on Qt's pool once it is built, as the worker reads all of it.
void startOnPool(std::function<void()> job) {
    thread_hand_over::sent(&poolJobs);
    QThreadPool::globalInstance()->start(std::move(job));
}

// The image scaled to fit and centred, or "No image data" in the secondary colour. The picture is decoded
// on a worker at the largest size the window can take, so pinning a large one never stalls the program.
class PinImageView final : public ScaledImageView {
public:
    PinImageView(const std::optional<Data>& imageData, QSize largestShown, QWidget* parent)
        : ScaledImageView(parent), decoding_(imageData.has_value()) {
        handoff_->view = this;
        handoff_->jobs = new QtJobReceiver(this);
        setPlaceholder(text(decoding_ ? L10nKey::detailLoading : L10nKey::floatingWindowNoImageData));
        if (!imageData) return;
        auto bytes = std::make_shared<const Data>(*imageData);
        const QSize bound = largestShown * devicePixelRatioF();
        startOnPool([handoff = handoff_, bytes, bound] {
            thread_hand_over::received(&poolJobs);
            QImage image = decodeImageFitting(*bytes, bound);
            // Posted only while the view exists (it clears `view` under the lock as it goes); the event dies
            // with the view's receiver if it goes before it runs.
            const std::lock_guard lock(handoff->mutex);
            if (!handoff->view) return;
            handoff->jobs->post([view = handoff->view, image = std::move(image)]() mutable {
                view->decoded(std::move(image));
            });
        });
    }
    ~PinImageView() override {
        const std::lock_guard lock(handoff_->mutex);
        handoff_->view = nullptr;
    }

    bool isDecoding() const { return decoding_; }

private:
    void decoded(QImage image) {
        decoding_ = false;
        setPlaceholder(text(L10nKey::floatingWindowNoImageData));
        setImage(std::move(image));
    }

    // What the decoding worker posts its picture to.
    struct Handoff {
        std::mutex mutex;
        PinImageView* view = nullptr;
        // The view's child: announces the hand-over of the picture to the main thread.
        QtJobReceiver* jobs = nullptr;
    };

    std::shared_ptr<Handoff> handoff_ = std::make_shared<Handoff>();
    bool decoding_;
};

// A block that goes on the line of the block before it: the editor holds a long line cut into pieces, so
// that it lays out and retypes one piece at a time (a 1 MB line laid out whole stops the program for over a
// second, on showing and on every key). The cuts are no characters of the text.
constexpr int kContinuesLine = QTextFormat::UserProperty + 1;

bool continuesLine(const QTextBlock& block) {
    return block.blockFormat().boolProperty(kContinuesLine);
}

// The text between two positions of `document`, without the cuts.
QString textBetween(const QTextDocument& document, int start, int end) {
    QString text;
    for (QTextBlock block = document.findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.position() > start && !continuesLine(block)) text += u'\n';
        const int from = std::max(start, block.position());
        const int to = std::min(end, block.position() + block.length() - 1);
        if (to > from) text += block.text().mid(from - block.position(), to - from);
    }
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

// Puts `text` into the empty `document`, its long lines cut as the detail pane cuts them.
void fillDocument(QTextDocument& document, const std::string& text) {
    const ClipboardDetailPreparedText prepared = ClipboardDetailPreparedText::plain(text, u"");
    if (prepared.addedBreaks.empty()) {
        document.setPlainText(QString::fromStdString(text));
        return;
    }
    const std::u16string& shown = prepared.displayText;
    QTextBlockFormat continues;
    continues.setProperty(kContinuesLine, true);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    auto cut = prepared.addedBreaks.begin();
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i <= shown.size(); ++i) {
        if (i < shown.size() && shown[i] != u'\n') continue;
        cursor.insertText(QString(reinterpret_cast<const QChar*>(shown.data() + lineStart),
                                  static_cast<qsizetype>(i - lineStart)));
        if (i == shown.size()) break;
        while (cut != prepared.addedBreaks.end() && *cut < i) ++cut;
        const bool isCut = cut != prepared.addedBreaks.end() && *cut == i;
        cursor.insertBlock(isCut ? continues : QTextBlockFormat());
        lineStart = i + 1;
    }
    cursor.endEditBlock();
}

// Plain text in, plain text out: rich text pasted from the clipboard arrives without its formatting. A long
// text's document is built on a worker (a megabyte takes tens of milliseconds), the view read-only and saying
// "Loading..." meanwhile. A line break typed or pasted is always a line break, never a cut: a new block takes
// no format from the one it splits.
class PinPlainTextView final : public QPlainTextEdit {
public:
    // Texts up to this size are put in at once.
    static constexpr std::size_t loadedAtOnceBytes = 65'536;

    explicit PinPlainTextView(QWidget* parent) : QPlainTextEdit(parent) {
        handoff_->view = this;
        handoff_->jobs = new QtJobReceiver(this);
    }
    ~PinPlainTextView() override {
        const std::lock_guard lock(handoff_->mutex);
        handoff_->view = nullptr;
    }

    // Shows `text` in the view's font, then calls `loaded` (at once for a short text). Loading the text is no
    // edit: undo starts from the loaded text.
    void load(const std::string& text, std::function<void()> loaded) {
        if (text.size() <= loadedAtOnceBytes) {
            document()->setUndoRedoEnabled(false);
            fillDocument(*document(), text);
            document()->setUndoRedoEnabled(true);
            loaded();
            return;
        }
        loading_ = true;
        loaded_ = std::move(loaded);
        setReadOnly(true);
        setPlaceholderText(QString::fromStdString(L10n::text(L10nKey::detailLoading)));
        auto shared = std::make_shared<const std::string>(text);
        const QFont shownFont = font();
        const qreal margin = document()->documentMargin();
        QThread* mainThread = QThread::currentThread();
        startOnPool([handoff = handoff_, shared, shownFont, margin, mainThread] {
            thread_hand_over::received(&poolJobs);
            auto built = std::make_unique<QTextDocument>();
            built->setUndoRedoEnabled(false);
            built->setDocumentLayout(new QPlainTextDocumentLayout(built.get()));
            built->setDefaultFont(shownFont);
            built->setDocumentMargin(margin);
            fillDocument(*built, *shared);
            // Posted only while the view exists (it clears `view` under the lock as it goes); the event, and
            // the document with it, dies with the view if it goes before it runs.
            const std::lock_guard lock(handoff->mutex);
            if (!handoff->view) return;
            built->moveToThread(mainThread);
            auto held = std::make_shared<std::unique_ptr<QTextDocument>>(std::move(built));
            handoff->jobs->post([view = handoff->view, held] { view->documentBuilt(std::move(*held)); });
        });
    }

    bool isLoading() const { return loading_; }
    // All the text the view holds, without the cuts of its long lines.
    QString wholeText() const { return textBetween(*document(), 0, document()->characterCount() - 1); }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override { return source->hasText(); }
    void insertFromMimeData(const QMimeData* source) override {
        if (!source->hasText()) return;
        QTextCursor cursor = textCursor();
        cursor.beginEditBlock();
        const QStringList lines = source->text().split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) cursor.insertBlock(QTextBlockFormat());
            cursor.insertText(lines[i]);
        }
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
    }
    // Copy, cut and drag take the text without the cuts.
    QMimeData* createMimeDataFromSelection() const override {
        const QTextCursor cursor = textCursor();
        auto* data = new QMimeData;
        data->setText(textBetween(*document(), cursor.selectionStart(), cursor.selectionEnd()));
        return data;
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!isReadOnly() && editAtACut(*event)) return;
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    // Return, and Backspace, Delete, Left or Right next to a cut, act as in the text the user sees: Return
    // starts a new line, and a cut, being no character, is stepped over to the character beyond it.
    bool editAtACut(const QKeyEvent& event) {
        const auto modifiers = event.modifiers() & ~Qt::KeypadModifier;
        QTextCursor cursor = textCursor();
        const bool arrow = modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
        const auto moveMode =
            modifiers == Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        if (event.key() == Qt::Key_Left && arrow && cursor.atBlockStart() && continuesLine(cursor.block())) {
            cursor.movePosition(QTextCursor::PreviousCharacter, moveMode, 2);
        } else if (event.key() == Qt::Key_Right && arrow && cursor.atBlockEnd() &&
                   continuesLine(cursor.block().next())) {
            cursor.movePosition(QTextCursor::NextCharacter, moveMode, 2);
        } else if ((event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
                   modifiers == Qt::NoModifier) {
            cursor.beginEditBlock();
            cursor.removeSelectedText();
            cursor.insertBlock(QTextBlockFormat());
            cursor.endEditBlock();
        } else if (event.key() == Qt::Key_Backspace && modifiers == Qt::NoModifier &&
                   !cursor.hasSelection() && cursor.atBlockStart() && continuesLine(cursor.block())) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
            cursor.deletePreviousChar();
        } else if (event.key() == Qt::Key_Delete && modifiers == Qt::NoModifier && !cursor.hasSelection() &&
                   cursor.atBlockEnd() && continuesLine(cursor.block().next())) {
            cursor.movePosition(QTextCursor::NextCharacter);
            cursor.deleteChar();
        } else {
            return false;
        }
        setTextCursor(cursor);
        ensureCursorVisible();
        return true;
    }

    void documentBuilt(std::unique_ptr<QTextDocument> built) {
        // The view deletes the empty document it made itself.
        built->setParent(this);
        setDocument(built.release());
        document()->setUndoRedoEnabled(true);
        setPlaceholderText(QString());
        setReadOnly(false);
        loading_ = false;
        if (auto loaded = std::move(loaded_)) loaded();
    }

    // What the loading worker posts its document to.
    struct Handoff {
        std::mutex mutex;
        PinPlainTextView* view = nullptr;
        // The view's child: announces the hand-over of the document to the main thread.
        QtJobReceiver* jobs = nullptr;
    };

    std::shared_ptr<Handoff> handoff_ = std::make_shared<Handoff>();
    std::function<void()> loaded_;
    bool loading_ = false;
};

}  // namespace

PinWindowServices PinWindowServices::desktop(Pasteboard& pasteboard) {
    return PinWindowServices{
        [](QWidget* window) { return std::make_unique<SystemClipboardSavePanelPresenter>(window); },
        [](QWidget* window) { return std::make_unique<QtAlertPresenter>(window); }, pasteboard};
}

PinWindow* PinWindow::make(const ClipboardHistoryIndexSnapshot& entry,
                           std::shared_ptr<const ClipboardHistoryContentSnapshot> content,
                           PinCopyHandler copyHandler, const PinWindowServices& services) {
    return new PinWindow(entry, std::move(content), std::move(copyHandler), services);
}

PinWindow* PinWindow::make(const ClipboardHistoryIndexSnapshot& entry,
                           const ClipboardHistoryContentSnapshot& content, PinCopyHandler copyHandler,
                           const PinWindowServices& services) {
    return make(entry, std::make_shared<const ClipboardHistoryContentSnapshot>(content),
                std::move(copyHandler), services);
}

PinWindowFactory PinWindow::factory(PinWindowServices services) {
    return [services](const ClipboardHistoryIndexSnapshot& entry,
                      std::shared_ptr<const ClipboardHistoryContentSnapshot> content,
                      PinCopyHandler copyHandler) -> PinWindowPresenting* {
        return make(entry, std::move(content), std::move(copyHandler), services);
    };
}

PinWindow::PinWindow(const ClipboardHistoryIndexSnapshot& entry,
                     std::shared_ptr<const ClipboardHistoryContentSnapshot> content,
                     PinCopyHandler copyHandler, const PinWindowServices& services)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      state_(entry, std::move(content)),
      copyHandler_(std::move(copyHandler)),
      services_(services),
      savePanelPresenter_(services.makeSavePanelPresenter(this)),
      alertPresenter_(services.makeAlertPresenter(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(text(L10nKey::floatingWindowTitle));
    setMinimumSize(200, 150);
    setMaximumSize(1000, 800);
    resize(defaultWidth, defaultHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    copyButton_ = new QPushButton(text(L10nKey::itemActionCopy), this);
    saveButton_ = new QPushButton(text(L10nKey::save), this);
    copyButton_->setFocusPolicy(Qt::NoFocus);
    saveButton_->setFocusPolicy(Qt::NoFocus);
    connect(copyButton_, &QPushButton::clicked, this, [this] { copy(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 8, 10, 8);
    bar->setSpacing(8);
    bar->addStretch(1);
    bar->addWidget(copyButton_);
    bar->addWidget(saveButton_);
    bar->addStretch(1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(bar);
    column->addWidget(divider);
    if (state_.isText()) {
        editor_ = new PinPlainTextView(this);
        editor_->setFrameShape(QFrame::NoFrame);
        editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // A word longer than the window (a JSON line has few blanks) wraps as in the detail pane.
        editor_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        editor_->document()->setDocumentMargin(8);
        // The size the detail pane shows the same text at.
        QFont font = editor_->font();
        font.setPointSizeF(ClipboardDetailView::textPointSize);
        editor_->setFont(font);
        TransientScrollBars::apply(*editor_);
        static_cast<PinPlainTextView*>(editor_)->load(state_.editorText(), [this] {
            connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
                state_.textChanged(static_cast<PinPlainTextView*>(editor_)->wholeText().toStdString());
            });
        });
        column->addWidget(editor_, 1);
        setFocusProxy(editor_);
        // Of a big text the editor holds the head; the notice says so, apart from the text.
        auto* notice = new LeftOutTextNotice(this);
        notice->setNotice(QString::fromStdString(state_.leftOutNotice(AppLanguage::current())));
        auto* noticeRow = new QHBoxLayout;
        noticeRow->setContentsMargins(8, 4, 8, 8);
        noticeRow->addWidget(notice);
        column->addLayout(noticeRow);
        leftOutNotice_ = notice;
    } else {
        imageView_ = new PinImageView(state_.content().imageData, maximumSize(), this);
        column->addWidget(imageView_, 1);
    }
}

void PinWindow::present() {
    show();
    raise();
    activateWindow();
}

void PinWindow::copy() {
    QPointer<PinWindow> self(this);
    auto completion = [self](bool copied) {
        if (!self || copied) return;
        self->showAlert(L10nKey::floatingWindowCopyFailedTitle,
                        L10n::text(L10nKey::floatingWindowCopyFailedMessage));
    };
    auto overrideText = state_.copyOverrideText();
    if (copyHandler_) {
        copyHandler_(std::move(overrideText), completion);
        return;
    }
    completion(PinWindowState::writeToPasteboard(services_.pasteboard, state_.contentType(),
                                                 state_.sharedContent(), std::move(overrideText)));
}

void PinWindow::save(std::function<void(bool)> completion) {
    if (state_.isText()) {
        saveText(std::move(completion));
    } else {
        saveImage(std::move(completion));
    }
}

void PinWindow::saveText(std::function<void(bool)> completion) {
    QPointer<PinWindow> self(this);
    savePanelPresenter_->present(state_.saveRequest(),
                                 [self, completion](std::optional<std::filesystem::path> destination) {
                                     if (!self || !destination) {
                                         if (completion) completion(false);
                                         return;
                                     }
                                     try {
                                         writeUserFileAtomically(*destination, self->state_.currentText());
                                     } catch (const std::system_error& error) {
                                         self->showAlert(L10nKey::saveFailedTitle, error.what());
                                         if (completion) completion(false);
                                         return;
                                     }
                                     self->state_.textSaved();
                                     if (completion) completion(true);
                                 });
}

QSize PinWindow::shownImagePixels() const {
    return imageView_ ? static_cast<const PinImageView*>(imageView_)->imagePixels() : QSize();
}

bool PinWindow::isLoadingText() const {
    return editor_ && static_cast<const PinPlainTextView*>(editor_)->isLoading();
}

bool PinWindow::isDecodingImage() const {
    return imageView_ && static_cast<const PinImageView*>(imageView_)->isDecoding();
}

void PinWindow::saveImage(std::function<void(bool)> completion) {
    const auto& imageData = state_.content().imageData;
    if (!imageData) {
        showAlert(L10nKey::saveFailedTitle, L10n::text(L10nKey::floatingWindowNoImageToSave));
        if (completion) completion(false);
        return;
    }
    QPointer<PinWindow> self(this);
    savePanelPresenter_->present(
        state_.saveRequest(), [self, completion](std::optional<std::filesystem::path> destination) {
            if (!self || !destination) {
                if (completion) completion(false);
                return;
            }
            const Data& data = *self->state_.content().imageData;
            try {
                writeUserFileAtomically(
                    *destination, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
            } catch (const std::system_error& error) {
                self->showAlert(L10nKey::saveFailedTitle, error.what());
                if (completion) completion(false);
                return;
            }
            if (completion) completion(true);
        });
}

void PinWindow::showAlert(L10nKey message, const std::string& informative) {
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.messageText = L10n::text(message);
    alert.informativeText = informative;
    alert.buttonTitles = {L10n::text(L10nKey::ok)};
    alertPresenter_->present(alert, [](std::optional<std::size_t>) {});
}

void PinWindow::closeEvent(QCloseEvent* event) {
    if (closeConfirmed_ || state_.closesWithoutAsking()) {
        event->accept();
        return;
    }
    event->ignore();
    askToSaveBeforeClosing();
}

void PinWindow::askToSaveBeforeClosing() {
    // One question at a time: a second Escape while it is open changes nothing.
    if (askingToSave_) return;
    askingToSave_ = true;
    Alert alert;
    alert.style = AlertStyle::warning;
    alert.messageText = L10n::text(L10nKey::floatingWindowSaveChangesTitle);
    alert.informativeText = L10n::text(L10nKey::floatingWindowSaveChangesMessage);
    alert.buttonTitles = {L10n::text(L10nKey::save), L10n::text(L10nKey::dontSave),
                          L10n::text(L10nKey::cancel)};
    QPointer<PinWindow> self(this);
    alertPresenter_->presentWithEscapeButton(alert, 2, [self](std::optional<std::size_t> pressed) {
        if (!self) return;
        self->askingToSave_ = false;
        if (pressed == 0u) {
            self->save([self](bool saved) {
                if (!self || !saved) return;
                self->closeConfirmed_ = true;
                self->close();
            });
        } else if (pressed == 1u) {
            self->closeConfirmed_ = true;
            self->close();
        }
    });
}

void PinWindow::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int key = letterKey(*event);
    if (event->key() == Qt::Key_Escape || (control && key == Qt::Key_W)) {
        close();
        return;
    }
    if (control && key == Qt::Key_S) {
        save();
        return;
    }
    if (control && key == Qt::Key_C && !state_.isText()) {
        copy();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace quorvane
