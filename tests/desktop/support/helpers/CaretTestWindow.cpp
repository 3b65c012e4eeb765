// A small window with one text field, for the caret tests and measurements: a line edit, or a text editor
// when started with "multiline". It prints one line per event on standard output: "focus x y w h" once
// the field has focus in the active window and "text <text> x y w h" after every change (newlines in the
// text written as "\n"), with the field's rectangle on screen, followed by "caret x y w h", the caret's
// rectangle on screen as the field draws it (after any scrolling), and "blur" when the field loses the focus
// with its window; "copy N" makes it only own the clipboard instead. Rectangles are in the X server's pixels,
// whatever QT_SCALE_FACTOR says. With "kde" the text editor answers the accessibility bus as KDE's editor
// view does: beside a margin of line numbers, inside a view that is marked focused with it, its characters'
// boxes have no height and stand right of where they are drawn by the margin's width. With "orphan" the
// window answers the bus with no parent, as a LibreOffice window may: its elements' chain ends without the
// program. With "leading" the line edit shows an action's icon before its text, and with "clear" its clear
// button, as search fields do; with "left" the window stands at the screen's left edge.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTextEdit>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int kLineNumberMargin = 36;

// The editor's text on the bus as KDE's editor view answers it.
class FlatBoxesAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit FlatBoxesAccessible(QTextEdit* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override {
        const QTextCursor cursor = editor()->textCursor();
        *start = index == 0 && cursor.hasSelection() ? cursor.selectionStart() : 0;
        *end = index == 0 && cursor.hasSelection() ? cursor.selectionEnd() : 0;
    }
    int selectionCount() const override { return editor()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { setCursorPosition(cursorPosition()); }
    void setSelection(int, int start, int end) override {
        QTextCursor cursor = editor()->textCursor();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        editor()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return editor()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor cursor = editor()->textCursor();
        cursor.setPosition(position);
        editor()->setTextCursor(cursor);
    }
    QString text(int start, int end) const override {
        return editor()->toPlainText().mid(start, end - start);
    }
    int characterCount() const override { return int(editor()->toPlainText().size()); }
    QRect characterRect(int offset) const override {
        const QRect at = cursorRectAt(offset);
        // The next place on the same line gives the width; past the text's end there is none.
        const QRect next = offset < characterCount() ? cursorRectAt(offset + 1) : QRect(-1, -1, 0, 0);
        const QPoint corner = editor()->viewport()->mapToGlobal(at.topLeft());
        // Its position counted from the view that holds the margin, then placed from the text's own corner.
        return QRect(corner + QPoint(kLineNumberMargin, 0), QSize(next.x() - at.x(), 0));
    }
    int offsetAtPoint(const QPoint& point) const override {
        return editor()->cursorForPosition(editor()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = offset;
        *end = offset;
        return {};
    }

private:
    QTextEdit* editor() const { return static_cast<QTextEdit*>(widget()); }
    QRect cursorRectAt(int offset) const {
        QTextCursor cursor(editor()->document());
        cursor.setPosition(offset);
        return editor()->cursorRect(cursor);
    }
};

// The window on the bus with no parent, not even the program (which still lists it among its windows).
class OrphanWindowAccessible final : public QAccessibleWidget {
public:
    explicit OrphanWindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
    QAccessibleInterface* parent() const override { return nullptr; }
};

QAccessibleInterface* orphanWindowFactory(const QString&, QObject* object) {
    if (object && object->objectName() == "orphan-window") {
        return new OrphanWindowAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

// A magnifier of our own: the test display has no icon theme.
QIcon searchIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 4));
    painter.drawEllipse(QRectF(4, 4, 16, 16));
    painter.drawLine(QPointF(18, 18), QPointF(28, 28));
    return QIcon(pixmap);
}

QAccessibleInterface* flatBoxesFactory(const QString&, QObject* object) {
    if (object && object->objectName() == "kde-editor") {
        return new FlatBoxesAccessible(static_cast<QTextEdit*>(object));
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("caret-test-window");
    QTextStream out(stdout);
    // "copy N": owns the clipboard with N bytes of text and shows nothing, as a Qt program that copied.
    if (const qsizetype copy = QApplication::arguments().indexOf("copy");
        copy >= 0 && copy + 1 < QApplication::arguments().size()) {
        QApplication::clipboard()->setText(QString(QApplication::arguments()[copy + 1].toInt(), u'q'));
        out << "copied" << Qt::endl;
        return application.exec();
    }
    const bool multiLine = QApplication::arguments().contains("multiline");
    // "once": stop asking for activation after the first grant, so another window can take the focus.
    const bool activateOnce = QApplication::arguments().contains("once");

    QWidget window;
    if (QApplication::arguments().contains("orphan")) {
        window.setObjectName("orphan-window");
        QAccessible::installFactory(orphanWindowFactory);
    }
    window.setWindowTitle("Caret test window");
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Type here:"));
    const bool kde = multiLine && QApplication::arguments().contains("kde");
    if (kde) QAccessible::installFactory(flatBoxesFactory);
    QWidget* field = nullptr;
    // In the X server's pixels: at QT_SCALE_FACTOR the program's own are that many times larger.
    auto device = [&](QRect rect) {
        const qreal ratio = field->devicePixelRatioF();
        return QString("%1 %2 %3 %4")
            .arg(qRound(rect.x() * ratio))
            .arg(qRound(rect.y() * ratio))
            .arg(qRound(rect.width() * ratio))
            .arg(qRound(rect.height() * ratio));
    };
    auto where = [&] { return device(QRect(field->mapToGlobal(QPoint(0, 0)), field->size())); };
    auto report = [&](QString text) {
        out << "text " << text.replace('\n', "\\n") << ' ' << where() << Qt::endl;
        // The field scrolls when it paints next: report the caret once it has.
        QTimer::singleShot(100, field, [&] {
            QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            // A line edit answers a box round its caret, as wide on either side of the line it draws.
            if (!multiLine) caret = QRect(caret.x() + caret.width() / 2, caret.y(), 1, caret.height());
            out << "caret " << device(QRect(field->mapToGlobal(caret.topLeft()), caret.size())) << Qt::endl;
        });
    };
    if (multiLine) {
        // A text edit rather than a plain-text edit: the latter reports every line's characters at its top.
        auto* editor = new QTextEdit;
        editor->setAcceptRichText(false);
        // Named before anything asks for its accessible interface.
        if (kde) editor->setObjectName("kde-editor");
        QObject::connect(editor, &QTextEdit::textChanged, [&, editor] { report(editor->toPlainText()); });
        field = editor;
    } else {
        auto* line = new QLineEdit;
        if (QApplication::arguments().contains("leading"))
            line->addAction(searchIcon(), QLineEdit::LeadingPosition);
        line->setClearButtonEnabled(QApplication::arguments().contains("clear"));
        QObject::connect(line, &QLineEdit::textChanged, report);
        field = line;
    }
    field->setAccessibleName("Caret test field");
    if (kde) {
        // The view: the margin of line numbers beside the text, focused along with it.
        auto* editor = static_cast<QTextEdit*>(field);
        editor->setFrameShape(QFrame::NoFrame);
        editor->document()->setDocumentMargin(0);
        auto* view = new QWidget;
        auto* row = new QHBoxLayout(view);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* numbers = new QLabel("1");
        numbers->setFixedWidth(kLineNumberMargin);
        row->addWidget(numbers);
        row->addWidget(editor);
        view->setFocusPolicy(Qt::StrongFocus);
        view->setFocusProxy(editor);
        layout->addWidget(view);
    } else {
        layout->addWidget(field);
    }
    window.resize(420, multiLine ? 260 : 120);
    // "left": at the screen's left edge, where a panel by its caret has room at a scale of 2 too.
    window.move(QApplication::arguments().contains("left") ? 0 : 220, 160);

    // Asks for activation until the window manager grants it: a window mapped while the manager is still
    // settling may be passed over.
    bool reported = false;
    QTimer activation;
    QObject::connect(&activation, &QTimer::timeout, [&] {
        if (window.isActiveWindow() && field->hasFocus()) {
            if (!reported) out << "focus " << where() << Qt::endl;
            reported = true;
            if (activateOnce) activation.stop();
            return;
        }
        window.raise();
        window.activateWindow();
        field->setFocus();
    });
    activation.start(200);
    // "blur" once the field's focus has gone with its window's activation, as under another program's grab.
    QObject::connect(&application, &QApplication::focusChanged, [&](QWidget* old, QWidget* now) {
        if (reported && old == field && !now) out << "blur" << Qt::endl;
    });

    window.show();
    window.activateWindow();
    field->setFocus();
    return application.exec();
}
