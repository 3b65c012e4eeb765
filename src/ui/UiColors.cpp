#include "ui/UiColors.h"

#include <algorithm>
#include <cmath>

namespace quorvane {
namespace {

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

double relativeLuminance(const QColor& color) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double share) {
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
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor UiColors::controlOutline(const QPalette& palette) {
    // A little above 3:1, so the softened pixels of a rounded corner still reach it.
    constexpr double wanted = 3.3;
    const QColor text = palette.color(QPalette::Text);
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    QColor outline = text;
    for (int step = 1; step < 20; ++step) {
        const QColor candidate = mixed(text, window, step / 20.0);
        if (contrastRatio(candidate, window) < wanted || contrastRatio(candidate, base) < wanted) break;
        outline = candidate;
    }
    return outline;
}

}  // namespace quorvane
