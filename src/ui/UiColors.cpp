/*
 * Derives the panels' colours from a QPalette: plain helpers fade or pick theme colours, and a
 * WCAG-style contrast ratio built from relative luminance drives two searches. `selection` walks a
 * 201-step lightness scale of the accent's hue to find a fill and a text colour that reach the
 * wanted ratios. `controlOutline` fades the text colour toward the window while both backgrounds
 * keep 3.3:1.
 */
#include "ui/UiColors.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace quorvane {
namespace {

// Scales the colour's own alpha rather than replacing it, so a half-transparent palette colour at
// 0.5 ends at a quarter.
QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

double relativeLuminance(const QColor& color) {
    // Undoes the sRGB transfer curve per channel before weighting, so luminance is linear in
    // light.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double share) {
    // Straight per-channel interpolation: share 0 gives `from`, share 1 gives `to`. Alpha is not
    // carried, so the result is opaque.
    const auto channel = [share](double a, double b) { return a + (b - a) * share; };
    return QColor::fromRgbF(float(channel(from.redF(), to.redF())),
                            float(channel(from.greenF(), to.greenF())),
                            float(channel(from.blueF(), to.blueF())));
}

}  // namespace

bool UiColors::isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor UiColors::label(const QPalette& palette, qreal alpha) {
    return withAlpha(palette.color(QPalette::WindowText), alpha);
}

QColor UiColors::secondaryLabel(const QPalette& palette) {
    return label(palette, 0.62);
}

QColor UiColors::tertiaryLabel(const QPalette& palette, qreal alpha) {
    return label(palette, 0.4 * alpha);
}

QColor UiColors::separator(const QPalette& palette) {
    return isDark(palette) ? QColor(255, 255, 255, 38) : QColor(0, 0, 0, 30);
}

QColor UiColors::accent(const QPalette& palette, qreal alpha) {
    return withAlpha(palette.color(QPalette::Highlight), alpha);
}

QColor UiColors::systemBlue(const QPalette& palette, qreal alpha) {
    return withAlpha(isDark(palette) ? QColor(10, 132, 255) : QColor(0, 122, 255), alpha);
}

QColor UiColors::systemRed(const QPalette& palette) {
    return isDark(palette) ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

QColor UiColors::syntax(const SyntaxColor& color, bool dark) {
    const RgbColor& rgb = dark ? color.dark : color.light;
    return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green),
                            static_cast<float>(rgb.blue));
}

double UiColors::contrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The 0.05 offsets keep black against black at 1 and cap black against white at 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

UiColors::Selection UiColors::selection(const QPalette& palette, std::initializer_list<QColor> grounds,
                                        const QColor& preferredText) {
    // A little above the wanted 3:1 and 4.5:1, so softened edges and rounded corners still reach them.
    constexpr double fillWanted = 3.2;
    constexpr double textWanted = 4.6;
    const QColor themed = palette.color(QPalette::Highlight);
    const QColor accent = themed.toHsl();
    // An achromatic accent reports hue -1; clamping to 0 keeps fromHslF valid, and zero saturation
    // makes the hue irrelevant.
    const float hue = std::max(0.0f, accent.hslHueF());
    const float saturation = accent.hslSaturationF();
    const auto fillRatio = [&](const QColor& fill) {
        // Starts at 21, the highest ratio possible, so with no grounds every fill passes the fill
        // test.
        double worst = 21;
        for (const QColor& ground : grounds) worst = std::min(worst, contrastRatio(fill, ground));
        return worst;
    };
    constexpr int steps = 200;
    // The scale runs in 0.005 lightness steps; an accent at lightness 0.47 sits on step 94.
    const int accentStep = int(std::lround(accent.lightnessF() * steps));
    // The accent itself where it does: the theme's colour unchanged.
    const auto fillAt = [&](int step) {
        return step == accentStep ? themed : QColor::fromHslF(hue, saturation, float(step) / steps);
    };

    const QColor texts[] = {preferredText, palette.color(QPalette::HighlightedText), Qt::black, Qt::white};
    std::optional<std::pair<QColor, QColor>> chosen;
    for (const QColor& text : texts) {
        // Outward from the accent's own lightness: the first fill that does both.
        for (int distance = 0; distance <= steps && !chosen; ++distance) {
            // At a given distance the darker step is tried before the lighter one, so at distance
            // 3 from step 94 it tries 91, then 97. Distance 0 tries the same step twice.
            for (const int step : {accentStep - distance, accentStep + distance}) {
                if (step < 0 || step > steps) continue;
                const QColor fill = fillAt(step);
                if (fillRatio(fill) >= fillWanted && contrastRatio(text, fill) >= textWanted) {
                    chosen = {fill, text};
                    break;
                }
            }
        }
        // Text candidates are strictly ordered: a later text is used only if no fill on the whole
        // scale works for the earlier one.
        if (chosen) break;
    }
    if (!chosen) {
        // Grounds in the middle of the scale leave no fill that does both: the best balance of the two.
        double best = 0;
        for (const QColor& text : texts) {
            for (int step = 0; step <= steps; ++step) {
                const QColor fill = fillAt(step);
                // Each ratio is divided by its target, so 1.0 means that target is just met. The
                // weaker of the two decides the score. Since every ratio is at least 1, the score
                // is above 0, and this loop always sets `chosen`.
                const double score =
                    std::min(fillRatio(fill) / fillWanted, contrastRatio(text, fill) / textWanted);
                if (score > best) {
                    best = score;
                    chosen = {fill, text};
                }
            }
        }
    }
    const auto [fill, text] = *chosen;
    QColor secondary = text;
    // Eight steps reach at most 38% of the way toward the fill. The loop stops at the first step
    // below 4.6, so the last passing step is kept, and `text` itself if none passes.
    for (int step = 1; step <= 8; ++step) {
        const QColor candidate = mixed(text, fill, step * 0.38 / 8);
        if (contrastRatio(candidate, fill) < textWanted) break;
        secondary = candidate;
    }
    return {fill.toRgb(), text.toRgb(), secondary};
}

QColor UiColors::controlOutline(const QPalette& palette) {
    // A little above 3:1, so the softened pixels of a rounded corner still reach it.
    constexpr double wanted = 3.3;
    const QColor text = palette.color(QPalette::Text);
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    QColor outline = text;
    // Goes up to 19/20 of the way toward the window. The first step that falls below the wanted
    // ratio against either background ends the search. If step 1 already fails, the full text
    // colour is used.
    for (int step = 1; step < 20; ++step) {
        const QColor candidate = mixed(text, window, step / 20.0);
        if (contrastRatio(candidate, window) < wanted || contrastRatio(candidate, base) < wanted) break;
        outline = candidate;
    }
    return outline;
}

}  // namespace quorvane
