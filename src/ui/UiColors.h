#pragma once

// The panels' colours from the palette, so they follow light and dark themes: label greys are the window
// text at lower alpha, the separator is Mid, the accent is Highlight. Fixed pairs only where a colour is a
// named system colour (blue, red) or a syntax colour with its light and dark values. Main thread only.

#include <QColor>
#include <QPalette>
#include <initializer_list>

#include "classification/formatting/SyntaxColorTheme.h"

namespace quorvane {

class UiColors {
public:
    UiColors() = delete;

    static bool isDark(const QPalette& palette);
    static QColor label(const QPalette& palette, qreal alpha = 1.0);
    static QColor secondaryLabel(const QPalette& palette);
    static QColor tertiaryLabel(const QPalette& palette, qreal alpha = 1.0);
    static QColor separator(const QPalette& palette);
    static QColor accent(const QPalette& palette, qreal alpha = 1.0);
    static QColor systemBlue(const QPalette& palette, qreal alpha = 1.0);
    static QColor systemRed(const QPalette& palette);
    // The light or dark value of a syntax colour, as the palette is.
    static QColor syntax(const SyntaxColor& color, bool dark);

    // The contrast ratio of two opaque colours by their relative luminance (1 to 21).
    static double contrastRatio(const QColor& first, const QColor& second);
    // The border of a control that must stand out from the window and field backgrounds (check boxes, tab
    // segments): the text colour faded toward the window as far as it can go while it keeps 3:1 against
    // both. Styles darken the window colour for borders, which dark palettes leave next to invisible.
    static QColor controlOutline(const QPalette& palette);

    // How a selected row or tab is drawn: a fill of the accent's hue and saturation at the lightness
    // nearest the accent's own that stands out at 3:1 from each of `grounds` (what its unselected neighbours
    // show) and carries text at 4.5:1. The text is `preferredText` where some such fill allows it, then the
    // palette's highlighted text, then black or white. A dim accent at alpha, as styles draw it, is close to
    // invisible next to the rows around it.
    struct Selection {
        QColor fill;
        QColor text;
        // Subtitles and symbols: the text faded toward the fill as far as it keeps 4.5:1.
        QColor secondaryText;
    };
    static Selection selection(const QPalette& palette, std::initializer_list<QColor> grounds,
                               const QColor& preferredText);
};

}  // namespace quorvane
