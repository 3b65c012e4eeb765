/*
 * A top-level window that deletes itself on close. It shows an image on the left and, on the
 * right, an editable copy of the OCRViewModel's recognised text. refresh() runs once at
 * construction and again on each model notification. It sets the Copy button's label and enabled
 * state, and swaps the editor for a red error label while the model reports an error. Recognition
 * starts each time the window is shown. Edits go back to the model through setResult, and each
 * resize splits the width with OCRViewModel::paneWidths.
 */
#include "panel/widgets/OCRWindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/L10n.h"
#include "panel/widgets/LetterKey.h"
#include "ui/ScaledImageView.h"
#include "ui/TransientScrollBars.h"
#include "ui/UiColors.h"
#include "ui/UiSymbols.h"

namespace quorvane {
OCRWindow::OCRWindow(std::unique_ptr<OCRViewModel> viewModel, QImage image, QWidget* parent)
    : QWidget(parent, Qt::Window), viewModel_(std::move(viewModel)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(L10n::text(L10nKey::ocrWindowTitle)));

    // The picture on a faint grey; "No Image" without one.
    auto* imagePane = new ScaledImageView(this);
    imagePane->setImage(std::move(image));
    imagePane->setPlaceholder(QString::fromStdString(L10n::text(L10nKey::ocrNoImage)));
    imagePane->setBackgroundShade(0.08);
    // Kept as a plain widget pointer; shownImagePixels() casts it back to ScaledImageView.
    imagePane_ = imagePane;
    textPane_ = new QWidget(this);
    textPane_->setAutoFillBackground(true);
    textPane_->setBackgroundRole(QPalette::Base);

    copyButton_ = new QToolButton(textPane_);
    copyButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    copyButton_->setAutoRaise(true);
    copyButton_->setFocusPolicy(Qt::StrongFocus);
    QFont small = copyButton_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    copyButton_->setFont(small);
    // The button asks the model to copy; its label then follows the model's buttonLabel on the
    // next refresh.
    connect(copyButton_, &QToolButton::clicked, this, [this] { viewModel_->copy(); });

    editor_ = new QPlainTextEdit(textPane_);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->document()->setDocumentMargin(12);
    // Tab moves on to the Copy button instead of typing a tab into the recognised text.
    editor_->setTabChangesFocus(true);
    TransientScrollBars::apply(*editor_);
    // Every change writes the whole text back to the model.
    connect(editor_, &QPlainTextEdit::textChanged, this,
            [this] { viewModel_->setResult(editor_->toPlainText().toStdString()); });

    errorLabel_ = new QLabel(textPane_);
    errorLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    errorLabel_->setWordWrap(true);
    errorLabel_->setContentsMargins(12, 12, 12, 12);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* column = new QVBoxLayout(textPane_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 10, 10, 0);
    buttonRow->addStretch(1);
    buttonRow->addWidget(copyButton_);
    column->addLayout(buttonRow);
    column->addWidget(editor_, 1);
    // The editor and the error label share the space below the button row; refresh() shows only
    // one of them.
    column->addWidget(errorLabel_, 1);

    // The subscription is held in a member so the model's notifications reach refresh(). The
    // direct call shows the first state before any notification arrives.
    subscription_ = viewModel_->observe([this] { refresh(); });
    refresh();
}

OCRWindow::~OCRWindow() = default;

void OCRWindow::refresh() {
    const auto& model = *viewModel_;
    const bool copied = model.buttonLabel() == OCRViewModel::ButtonLabel::copied;
    copyButton_->setText(
        QString::fromStdString(L10n::text(copied ? L10nKey::ocrCopied : L10nKey::itemActionCopy)));
    // The icon is re-tinted on every refresh, which is how a palette change reaches it.
    copyButton_->setIcon(UiSymbols::tinted(UiSymbol::clipboard, QSize(14, 14), UiColors::label(palette()),
                                           devicePixelRatioF()));
    copyButton_->setEnabled(model.canCopy());

    const bool failed = model.errorMessage().has_value();
    errorLabel_->setVisible(failed);
    editor_->setVisible(!failed);
    if (failed) {
        errorLabel_->setText(QString::fromStdString(*model.errorMessage()));
        errorLabel_->setStyleSheet(QStringLiteral("color: %1").arg(UiColors::systemRed(palette()).name()));
    }
    const QString text = QString::fromStdString(model.result());
    // Only a different text replaces the editor's content, so an edit that comes back through the
    // model leaves the caret where it is.
    if (editor_->toPlainText() != text) {
        // The model's own text coming back must not count as an edit.
        const QSignalBlocker blocker(editor_);
        editor_->setPlainText(text);
    }
}

QSize OCRWindow::shownImagePixels() const {
    return static_cast<const ScaledImageView*>(imagePane_)->imagePixels();
}

void OCRWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every show, so hiding and showing the window recognises again.
    viewModel_->recognize();
}

void OCRWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanes();
}

void OCRWindow::layoutPanes() {
    const auto widths = OCRViewModel::paneWidths(width());
    // Rounded to the nearest pixel; the text pane takes the rest, so the two panes always fill the
    // width: width 801 with an image width of 400.5 gives 401 and 400.
    const int imageWidth = static_cast<int>(widths.image + 0.5);
    imagePane_->setGeometry(0, 0, imageWidth, height());
    textPane_->setGeometry(imageWidth, 0, width() - imageWidth, height());
}

void OCRWindow::keyPressEvent(QKeyEvent* event) {
    const int key = letterKey(*event);
    if ((event->modifiers() & Qt::ControlModifier) && key == Qt::Key_W) {
        close();
        return;
    }
    // Ctrl+C copies the editor's selection only while the editor is visible; otherwise the key
    // goes to the base class.
    if ((event->modifiers() & Qt::ControlModifier) && key == Qt::Key_C && editor_->isVisible()) {
        editor_->copy();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OCRWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

}  // namespace quorvane
