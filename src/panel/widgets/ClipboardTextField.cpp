/*
 * A single-line search field that keeps a ClipboardSearchAutoCompleteManager told of every edit,
 * caret move, selection change, input-method composition and focus loss. It paints the manager's
 * ghost suffix in a pale colour just after the caret. An edit the manager reports as changed, or
 * an accepted ghost, passes the field's text to onSearchRequested. Text the field sets itself goes
 * through replaceText, whose settingText_ flag keeps the resulting cursor and selection signals
 * from reaching the manager.
 */
#include "panel/widgets/ClipboardTextField.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "l10n/L10n.h"
#include "ui/SearchFocusKeeper.h"
#include "ui/UiColors.h"

namespace quorvane {
namespace {

// Both helpers copy UTF-16 code units as they are, so the positions the manager sees count the
// same units as QLineEdit's cursor.
std::u16string u16(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

QString qstring(const std::u16string& text) {
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

ClipboardTextField::ClipboardTextField(const ClipboardSearchAutoCompleteManager& manager, QWidget* parent)
    : QLineEdit(parent), completion_(manager) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // textEdited fires only for user edits and not for setText, so replaceText never re-enters
    // edited().
    connect(this, &QLineEdit::textEdited, this, [this] { edited(); });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
        if (settingText_) return;
        completion_.selectionChanged(fieldState(composing_));
        update();
    });
    connect(this, &QLineEdit::selectionChanged, this, [this] {
        if (settingText_) return;
        completion_.selectionChanged(fieldState(composing_));
        update();
    });
}

void ClipboardTextField::retranslate() {
    setPlaceholderText(QString::fromStdString(L10n::text(L10nKey::panelSearchPlaceholder)));
    // Readers announce the placeholder as the field's description.
    setAccessibleName(QString::fromStdString(L10n::text(L10nKey::panelSearchImageDescription)));
}

QString ClipboardTextField::ghostSuffix() const {
    return qstring(completion_.ghostSuffix());
}

// Nothing happens when the manager accepts nothing. Otherwise the field takes the accepted text
// with the caret at its end, and a search is requested.
void ClipboardTextField::acceptGhost() {
    const auto accepted = completion_.acceptGhost(u16(text()));
    if (!accepted) return;
    replaceText(qstring(*accepted));
    if (onSearchRequested) onSearchRequested(text());
}

void ClipboardTextField::replaceText(const QString& newText) {
    settingText_ = true;
    setText(newText);
    setCursorPosition(static_cast<int>(newText.size()));
    settingText_ = false;
    update();
}

ClipboardSearchFieldState ClipboardTextField::fieldState(bool composing) const {
    ClipboardSearchFieldState state;
    state.text = u16(text());
    // With a selection, the cursor reported is the selection's end: a selection from 3 to 7
    // reports cursor 7 and length 4.
    state.cursor = static_cast<std::size_t>(hasSelectedText() ? selectionEnd() : cursorPosition());
    state.selectionLength = static_cast<std::size_t>(selectedText().size());
    state.hasMarkedText = composing;
    return state;
}

void ClipboardTextField::edited() {
    // A search is requested only when textChanged returns true and a callback is set; the repaint
    // always happens so the ghost follows the text.
    if (completion_.textChanged(fieldState(composing_)) && onSearchRequested) onSearchRequested(text());
    update();
}

void ClipboardTextField::keyPressEvent(QKeyEvent* event) {
    // Right never accepts the ghost: only Tab does.
    if (SearchFocusKeeper::movesLineCaret(*event))
        completion_.caretMoved();
    else if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        completion_.deleteCommand();
    QLineEdit::keyPressEvent(event);
    update();
}

void ClipboardTextField::inputMethodEvent(QInputMethodEvent* event) {
    // While a preedit string is present, the manager sees the field as holding marked text.
    // composing_ is cleared only after the base class has handled the event, so the signals
    // emitted inside it still report composing.
    composing_ = !event->preeditString().isEmpty();
    if (composing_) completion_.textChanged(fieldState(true));
    QLineEdit::inputMethodEvent(event);
    composing_ = false;
    update();
}

void ClipboardTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    QPalette textPalette = palette();
    // The text colour is set to the label colour each time the field gains focus.
    textPalette.setColor(QPalette::Text, UiColors::label(palette()));
    setPalette(textPalette);
}

void ClipboardTextField::focusOutEvent(QFocusEvent* event) {
    completion_.focusLost();
    QLineEdit::focusOutEvent(event);
}

void ClipboardTextField::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (completion_.ghostSuffix().empty()) return;
    QPainter painter(this);
    painter.setPen(UiColors::tertiaryLabel(palette()));
    painter.setFont(font());
    const QRect caret = cursorRect();
    const QString suffix = ghostSuffix();
    const QFontMetrics metrics(font());
    // The ghost starts one pixel to the right of the caret's centre and spans the full height,
    // centred vertically like the field's own text.
    const int x = caret.center().x() + 1;
    const QRect area(x, 0, metrics.horizontalAdvance(suffix) + 2, height());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, suffix);
}

}  // namespace quorvane
