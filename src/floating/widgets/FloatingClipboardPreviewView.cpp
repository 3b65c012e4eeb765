/*
 * Shows a clipboard entry in a bubble whose arrow points to one side: a decoded image in a scroll
 * area, or selectable text that may be syntax-highlighted. apply() sets the arrow from the
 * request's placement, chooses image or text, and lays the content out. Text is kept as
 * shownPlainText_ or formattingState_, and recolorText() rebuilds the document from whichever is
 * active, again on every palette change. updateFade() shows a gradient over the bottom edge while
 * the visible view can scroll. updateFormatButton() shows a format button only while formatting
 * would change more than surrounding whitespace.
 */
#include "floating/widgets/FloatingClipboardPreviewView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cmath>

#include "base/WhitespaceTrimming.h"
#include "classification/formatting/SyntaxHighlighting.h"
#include "l10n/L10n.h"
#include "ui/ShownImageDecoding.h"
#include "ui/TransientScrollBars.h"
#include "ui/UiColors.h"

namespace quorvane {

namespace {

using Side = FloatingClipboardPreviewArrowSide;
using Rules = FloatingClipboardPreviewContentRules;

// Height of the gradient strip that layoutContent lays over the bottom of the scroll region.
constexpr int kFadeHeight = 28;
// Half the arrow's vertical extent; outline() also uses it to keep the arrow tip clear of the
// bottom corner.
constexpr int kArrowHalfHeight = 12;

// Application font at 13 points, used for prose text.
QFont regularFont() {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(13);
    return font;
}

// System fixed-pitch font at 12.5 points, used for formatted text and for text the rules mark as
// monospaced.
QFont monospacedFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(12.5);
    return font;
}

// The bubble's fill and strokes: the window colour, lightened a little in light mode; no blur on X11.
struct ChromeColors {
    QColor fill, border, highlight, shadow;
};
// Dark mode lightens the fill by 8% and light mode by 3%. The other three colours are translucent
// white or black, with alpha truncated from a fraction: 0.18 * 255 gives 45.
ChromeColors chromeColors(const QPalette& palette) {
    const bool dark = UiColors::isDark(palette);
    QColor fill = palette.color(QPalette::Window);
    fill = dark ? fill.lighter(108) : fill.lighter(103);
    return {fill, dark ? QColor(255, 255, 255, int(0.18 * 255)) : QColor(0, 0, 0, int(0.12 * 255)),
            dark ? QColor(255, 255, 255, int(0.08 * 255)) : QColor(255, 255, 255, int(0.2 * 255)),
            dark ? QColor(0, 0, 0, int(0.12 * 255)) : QColor(0, 0, 0, int(0.045 * 255))};
}

// Gradient from fully transparent at the top to 92% opaque bubble fill at the bottom, so content
// seems to sink under the edge. It ignores the mouse, so selecting and scrolling reach the view
// beneath.
class FadeView final : public QWidget {
public:
    explicit FadeView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        QColor base = chromeColors(palette()).fill;
        base.setAlphaF(0);
        gradient.setColorAt(0, base);
        base.setAlphaF(0.92);
        gradient.setColorAt(1, base);
        painter.fillRect(rect(), gradient);
    }
};

}  // namespace

// Wraps at the widget width and breaks inside a word only when the word is wider than a line, so
// no horizontal scroll bar is needed. The transparent viewport and style sheet let the bubble's
// fill show through.
FloatingClipboardPreviewTextView::FloatingClipboardPreviewTextView(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent;"));
    document()->setDocumentMargin(4);
    TransientScrollBars::apply(*this);
    // The search field keeps the keyboard; the bubble is only read and selected with the mouse.
    setFocusPolicy(Qt::NoFocus);
}

// Returns nullopt when nothing is selected. selectedText() marks breaks with U+2029 and U+2028,
// and both become '\n' so copied text has ordinary newlines. The result is UTF-8.
std::optional<std::string> FloatingClipboardPreviewTextView::selectedString() const {
    QString selected = textCursor().selectedText();
    if (selected.isEmpty()) return std::nullopt;
    selected.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    selected.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return selected.toStdString();
}

// Builds a new menu parented to this view. Copy is enabled only while a selection exists and reads
// the selection again when triggered. Select All appears only when the document has content.
QMenu* FloatingClipboardPreviewTextView::makeContextMenu() {
    auto* menu = new QMenu(this);
    QAction* copy = menu->addAction(QString::fromStdString(L10n::text(L10nKey::editMenuCopy)));
    const auto selected = selectedString();
    copy->setEnabled(selected.has_value());
    connect(copy, &QAction::triggered, this, [this] {
        if (const auto text = selectedString())
            QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
    });
    if (!document()->isEmpty()) {
        QAction* all = menu->addAction(QString::fromStdString(L10n::text(L10nKey::editMenuSelectAll)));
        connect(all, &QAction::triggered, this, [this] { selectAll(); });
    }
    return menu;
}

void FloatingClipboardPreviewTextView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu();
    // Deletes the menu once it closes, so repeated right-clicks do not pile up menus under the
    // view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// The text view and the scroll area share one rectangle and only one of them is shown at a time.
// imageLabel_ has no parent until setWidget() reparents it into the scroll area.
FloatingClipboardPreviewView::FloatingClipboardPreviewView(QWidget* parent)
    : QWidget(parent),
      content_(new QWidget(this)),
      textView_(new FloatingClipboardPreviewTextView(content_)),
      scrollArea_(new QScrollArea(content_)),
      imageLabel_(new QLabel),
      fade_(new FadeView(content_)),
      formatButton_(new QPushButton(content_)) {
    setAttribute(Qt::WA_TranslucentBackground);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    // Not resizable, so layoutImage() alone decides the label's size.
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->viewport()->setAutoFillBackground(false);
    scrollArea_->setStyleSheet(QStringLiteral("background: transparent;"));
    TransientScrollBars::apply(*scrollArea_);
    imageLabel_->setAlignment(Qt::AlignCenter);
    scrollArea_->setWidget(imageLabel_);
    scrollArea_->hide();
    fade_->hide();

    formatButton_->setFlat(true);
    formatButton_->setFocusPolicy(Qt::NoFocus);
    formatButton_->setCursor(Qt::ArrowCursor);
    QFont buttonFont = formatButton_->font();
    buttonFont.setPointSizeF(11);
    buttonFont.setWeight(QFont::Medium);
    formatButton_->setFont(buttonFont);
    const QString format = QString::fromStdString(L10n::text(L10nKey::itemActionFormat));
    formatButton_->setText(QStringLiteral("Ctrl+F ") + format);
    formatButton_->setToolTip(format + QStringLiteral(" (Ctrl+F)"));
    formatButton_->hide();
    connect(formatButton_, &QPushButton::clicked, this, [this] {
        if (onFormatRequested) onFormatRequested();
    });
    // The filter reports the text scroll bar appearing or disappearing. Together with rangeChanged
    // on both bars, this keeps the fade in step with whether the content overflows.
    textView_->verticalScrollBar()->installEventFilter(this);
    connect(textView_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateFade(); });
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { updateFade(); });
    // Starting size of 420 by 280 for the chrome, plus the insets left around it for the shadows.
    resize(420 + insetLeft + insetRight, 280 + insetTop + insetBottom);
}

QRectF FloatingClipboardPreviewView::chromeRect() const {
    return QRectF(rect()).adjusted(insetLeft, insetTop, -insetRight, -insetBottom);
}

// The negated comparisons return an empty path for empty, negative or NaN sizes. arrowY is
// relative to r.top() and is clamped to at least 32 and at most height − radius − 12; when the
// height is too small the upper bound wins. The triangle's base reaches 1 px into the body so the
// union has no seam, and simplified() merges the two into one outline.
QPainterPath FloatingClipboardPreviewView::outline(const QRectF& r, Side side, double arrowY) {
    QPainterPath path;
    if (!(r.width() > 0) || !(r.height() > 0)) return path;
    const double radius = cornerRadius;
    const double a = r.top() + std::min(std::max(arrowY, 32.0), r.height() - radius - kArrowHalfHeight);
    const QRectF body =
        side == Side::leading ? r.adjusted(arrowWidth, 0, 0, 0) : r.adjusted(0, 0, -arrowWidth, 0);
    path.addRoundedRect(body, radius, radius);
    QPainterPath arrow;
    if (side == Side::leading) {
        arrow.moveTo(body.left() + 1, a - kArrowHalfHeight);
        arrow.lineTo(r.left(), a);
        arrow.lineTo(body.left() + 1, a + kArrowHalfHeight);
    } else {
        arrow.moveTo(body.right() - 1, a - kArrowHalfHeight);
        arrow.lineTo(r.right(), a);
        arrow.lineTo(body.right() - 1, a + kArrowHalfHeight);
    }
    arrow.closeSubpath();
    return path.united(arrow).simplified();
}

QRegion FloatingClipboardPreviewView::outlineRegion() const {
    // Filled polygon regions leave out the outline's right and bottom pixel rows; one more keeps the border.
    const QPainterPath shape = outline(chromeRect().adjusted(0, 0, 1, 1), arrowSide_, arrowCenterY_);
    return QRegion(shape.toFillPolygon().toPolygon());
}

// Painted in order: shadow strokes, fill, border, then the top highlight.
void FloatingClipboardPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ChromeColors colors = chromeColors(palette());
    const QRectF chrome = chromeRect();
    const QPainterPath shape = outline(chrome, arrowSide_, arrowCenterY_);
    // Two soft shadows below the body, drawn as a few widening translucent outlines.
    for (int i = 1; i <= 4; ++i) {
        QColor shadow = colors.shadow;
        // For i = 1..4 the pen widens from 2 to 8 while alpha falls to 100%, 75%, 50% and 25% of
        // the shadow colour. The path is shifted 1.5 px down, so the wider strokes are the fainter
        // ones.
        shadow.setAlphaF(colors.shadow.alphaF() * (5 - i) / 4.0);
        painter.setPen(QPen(shadow, 2.0 * i));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape.translated(0, 1.5));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.fill);
    painter.drawPath(shape);
    // The border is one device pixel wide and its path is inset by half a device pixel, so the
    // stroke lies inside the chrome. arrowCenterY_ is reduced by the same inset because the
    // rectangle's top moved down by it.
    const qreal scale = std::max<qreal>(devicePixelRatioF(), 1);
    painter.setPen(QPen(colors.border, 1 / scale));
    painter.setBrush(Qt::NoBrush);
    const double inset = 0.5 / scale;
    painter.drawPath(
        outline(chrome.adjusted(inset, inset, -inset, -inset), arrowSide_, arrowCenterY_ - inset));
    // The inner highlight along the top edge of the body.
    const double highlightInset = std::max(2 / scale, 1.0);
    // The line runs only along the straight top edge, between the corner radii and away from the
    // arrow's side, and is skipped when the body is too narrow for one.
    const double bodyLeft = chrome.left() + (arrowSide_ == Side::leading ? arrowWidth : 0) + cornerRadius;
    const double bodyRight = chrome.right() - (arrowSide_ == Side::trailing ? arrowWidth : 0) - cornerRadius;
    if (bodyLeft < bodyRight) {
        painter.setPen(QPen(colors.highlight, 1 / scale));
        const double y = chrome.top() + highlightInset;
        painter.drawLine(QPointF(bodyLeft, y), QPointF(bodyRight, y));
    }
}

void FloatingClipboardPreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void FloatingClipboardPreviewView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Colours are baked into the document's character formats, so a palette change rebuilds the
    // text rather than only repainting.
    if (event->type() == QEvent::PaletteChange) {
        recolorText();
        update();
    }
}

bool FloatingClipboardPreviewView::eventFilter(QObject* watched, QEvent* event) {
    // Reacts to any Show or Hide of the watched scroll bar and still passes the event on.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide) updateFade();
    return QWidget::eventFilter(watched, event);
}

// Content is padded by contentPadding, plus arrowWidth on the arrow's side. A visible button
// reserves its height plus 12 px at the bottom, and the scroll height never drops below 1. Since
// scroll.bottom() is y + h − 1, adding 1 and subtracting kFadeHeight puts the fade's bottom on the
// scroll region's edge. The button sits 6 px from the bottom-right corner and is 12 px wider than
// its size hint.
void FloatingClipboardPreviewView::layoutContent() {
    const QRect chrome = chromeRect().toRect();
    const int leading = contentPadding + (arrowSide_ == Side::leading ? arrowWidth : 0);
    const int trailing = contentPadding + (arrowSide_ == Side::trailing ? arrowWidth : 0);
    content_->setGeometry(chrome.adjusted(leading, contentPadding, -trailing, -contentPadding));
    const QSize size = content_->size();
    const int buttonHeight = formatButton_->sizeHint().height();
    const int bottom = formatButton_->isVisibleTo(this) ? buttonHeight + 12 : 0;
    const QRect scroll(0, 0, size.width(), std::max(size.height() - bottom, 1));
    textView_->setGeometry(scroll);
    scrollArea_->setGeometry(scroll);
    fade_->setGeometry(0, scroll.bottom() + 1 - kFadeHeight, size.width(), kFadeHeight);
    const QSize buttonSize = formatButton_->sizeHint() + QSize(12, 0);
    formatButton_->setGeometry(size.width() - 6 - buttonSize.width(), size.height() - 6 - buttonHeight,
                               buttonSize.width(), buttonHeight);
    layoutImage();
    updateFade();
}

void FloatingClipboardPreviewView::apply(const FloatingClipboardPreviewRequest& request) {
    arrowSide_ = request.placement.arrowSide;
    arrowCenterY_ = request.placement.arrowCenterY;
    const auto classification = Rules::formattableClassification(request.item, request.content);
    QImage image;
    // Only image entries with image data are decoded, no wider than the widest screen. A failed
    // decode leaves image null and the entry falls through to the text path.
    if (request.item.contentType == ClipboardContentType::image && request.content.imageData) {
        image = decodeImageNoWiderThan(*request.content.imageData, widestScreenPixels());
    }
    if (!image.isNull()) {
        showImage(image);
    } else {
        showText(request.content.content, classification, request.isFormattingEnabled, request.mode);
    }
    layoutContent();
    update();
}

// Resets the cursor before clearing the document. Dropping formattingState_ makes
// updateFormatButton() hide the button.
void FloatingClipboardPreviewView::showImage(const QImage& image) {
    textView_->setTextCursor(QTextCursor(textView_->document()));
    formattingState_.reset();
    isShowingFormattedText_ = false;
    textView_->clear();
    shownPlainText_.clear();
    image_ = image;
    textView_->hide();
    scrollArea_->show();
    updateFormatButton();
    scrollArea_->verticalScrollBar()->setValue(0);
}

// Works in logical pixels, i.e. pixel size divided by the image's own ratio. For example, a
// 1600×800 image in a 400 px viewport is shown at 400×200. On a 2x screen it is scaled to 800×400
// pixels with pixmap ratio 2. The label is at least as tall as the viewport, so a short image is
// centred vertically.
void FloatingClipboardPreviewView::layoutImage() {
    if (image_.isNull()) return;
    const int width = std::max(scrollArea_->viewport()->width(), 1);
    const qreal dpr = devicePixelRatioF();
    const double w = image_.width() / image_.devicePixelRatio();
    const double h = image_.height() / image_.devicePixelRatio();
    if (!(w > 0) || !(h > 0)) return;
    // Narrower images at their own size, centred; wider ones scaled down to the bubble's width.
    const double shownWidth = std::min(w, double(width));
    const double shownHeight = std::max(h / w * shownWidth, 1.0);
    QPixmap pixmap = QPixmap::fromImage(
        image_.scaled(QSize(int(std::lround(shownWidth * dpr)), int(std::lround(shownHeight * dpr))),
                      Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(dpr);
    imageLabel_->setPixmap(pixmap);
    imageLabel_->resize(width, std::max(int(std::ceil(shownHeight)), scrollArea_->viewport()->height()));
}

void FloatingClipboardPreviewView::showText(const std::string& text,
                                            std::optional<ClipboardSystemClassification> classification,
                                            bool formattingEnabled, FloatingClipboardPreviewMode mode) {
    image_ = QImage();
    imageLabel_->clear();
    scrollArea_->hide();
    textView_->show();
    // A formatting state exists only when the display rules allow formatting. Formatted text is
    // shown when the request enables formatting or the rules prefer it, and a state exists.
    const auto display = Rules::displayText(text, classification, mode, AppLanguage::current());
    formattingState_ =
        display.allowsFormatting ? Rules::formattingState(display.text, classification) : std::nullopt;
    if ((formattingEnabled || display.prefersFormatted) && formattingState_) {
        isShowingFormattedText_ = true;
        setHighlightedText(*formattingState_);
    } else {
        isShowingFormattedText_ = false;
        setPlainText(display.text, classification);
    }
    updateFormatButton();
}

void FloatingClipboardPreviewView::setPlainText(const std::string& text,
                                                std::optional<ClipboardSystemClassification> classification) {
    // Text and classification are kept so recolorText() can rebuild the plain document after a
    // palette change.
    shownPlainText_ = text;
    shownClassification_ = classification;
    textView_->setCurrentFont(Rules::usesMonospacedFont(text, classification) ? monospacedFont()
                                                                              : regularFont());
    recolorText();
}

// The caller must set isShowingFormattedText_ to true first. Otherwise recolorText() would insert
// the just-cleared plain text.
void FloatingClipboardPreviewView::setHighlightedText(const FloatingClipboardPreviewFormattingState& state) {
    shownPlainText_.clear();
    shownClassification_ = state.classification;
    recolorText();
}

// Writes the shown text into the view in the palette's colours: the highlighter's colours for formatted text.
void FloatingClipboardPreviewView::recolorText() {
    const bool dark = UiColors::isDark(palette());
    const QColor label = UiColors::label(palette());
    auto* document = textView_->document();
    document->clear();
    QTextCursor cursor(document);
    QTextBlockFormat block;
    // Puts 2 px between lines in every block inserted after this.
    block.setLineHeight(2, QTextBlockFormat::LineDistanceHeight);
    cursor.setBlockFormat(block);
    QTextCharFormat plain;
    plain.setForeground(label);
    if (isShowingFormattedText_ && formattingState_) {
        plain.setFont(monospacedFont());
        const auto highlighter = SyntaxHighlighting::makeHighlighter(formattingState_->classification);
        if (!highlighter) {
            cursor.insertText(QString::fromStdString(formattingState_->formattedText), plain);
        } else {
            // Range offsets are byte offsets into the UTF-8 text. Gaps between ranges are written
            // in the plain format, and insert writes nothing when end <= start. For example, "a=1"
            // with one range {2, 1} gives "a=" plain, then "1" coloured, and nothing after.
            const ColoredText colored = highlighter->highlight(formattingState_->formattedText);
            std::size_t at = 0;
            const auto insert = [&](std::size_t start, std::size_t end, const QTextCharFormat& format) {
                if (end > start) {
                    cursor.insertText(QString::fromUtf8(colored.text.data() + start, qsizetype(end - start)),
                                      format);
                }
            };
            for (const auto& range : colored.ranges) {
                insert(at, range.start, plain);
                QTextCharFormat format = plain;
                format.setForeground(UiColors::syntax(colored.colorOf(range), dark));
                insert(range.start, range.start + range.length, format);
                at = range.start + range.length;
            }
            insert(at, colored.text.size(), plain);
        }
    } else {
        plain.setFont(Rules::usesMonospacedFont(shownPlainText_, shownClassification_) ? monospacedFont()
                                                                                       : regularFont());
        cursor.insertText(QString::fromStdString(shownPlainText_), plain);
    }
    // Every rebuild puts the cursor at the start and scrolls to the top, including rebuilds caused
    // by a palette change.
    textView_->setTextCursor(QTextCursor(document));
    textView_->verticalScrollBar()->setValue(0);
    updateFade();
}

bool FloatingClipboardPreviewView::setShowsFormattedText(bool formatted) {
    // Leaves the view as it is and returns false when there is no formatting state or an image is
    // showing, but still refreshes the button.
    if (!formattingState_ || !textView_->isVisibleTo(this)) {
        updateFormatButton();
        return false;
    }
    isShowingFormattedText_ = formatted;
    if (formatted) {
        setHighlightedText(*formattingState_);
    } else {
        setPlainText(formattingState_->rawText, formattingState_->classification);
    }
    updateFormatButton();
    return true;
}

void FloatingClipboardPreviewView::updateFormatButton() {
    // The style sheet is rebuilt on each call so the button follows the current palette.
    // layoutContent() then reserves or frees the button's space.
    const bool shown = formattingState_ && !isShowingFormattedText_ &&
                       trimmedWhitespaceAndNewlines(formattingState_->rawText) !=
                           trimmedWhitespaceAndNewlines(formattingState_->formattedText);
    const QPalette palette = this->palette();
    formatButton_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 6px; padding: 2px 6px; background: %1; "
                       "color: %2; } QPushButton:hover { background: %3; color: %4; } "
                       "QPushButton:pressed { background: %5; color: %6; }")
            .arg(UiColors::tertiaryLabel(palette, 0.1).name(QColor::HexArgb),
                 UiColors::secondaryLabel(palette).name(QColor::HexArgb),
                 UiColors::tertiaryLabel(palette, 0.14).name(QColor::HexArgb),
                 UiColors::label(palette, 0.9).name(QColor::HexArgb),
                 UiColors::accent(palette, 0.18).name(QColor::HexArgb),
                 UiColors::accent(palette).name(QColor::HexArgb)));
    formatButton_->setVisible(shown);
    layoutContent();
}

void FloatingClipboardPreviewView::updateFade() {
    const QScrollBar* bar =
        textView_->isVisibleTo(this) ? textView_->verticalScrollBar() : scrollArea_->verticalScrollBar();
    // A maximum above 1 means the active view can scroll by more than one pixel. The raise calls
    // keep the fade above the content and the button above the fade.
    const bool overflows =
        (textView_->isVisibleTo(this) || scrollArea_->isVisibleTo(this)) && bar->maximum() > 1;
    fade_->setVisible(overflows);
    fade_->raise();
    formatButton_->raise();
}

}  // namespace quorvane
