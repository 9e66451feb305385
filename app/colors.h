// The named system colours of the window design, mapped onto the Qt palette.
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace colors {
inline QColor gradientActiveCaption() {
    return QColor(0xB9, 0xD1, 0xEA);
}
inline QColor grayText() {
    return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
}
inline QColor buttonHighlight() {
    return QApplication::palette().color(QPalette::Light);
}
inline QColor highlight() {
    return QApplication::palette().color(QPalette::Highlight);
}
inline QColor menuText() {
    return QApplication::palette().color(QPalette::WindowText);
}
inline QColor yellow() {
    return QColor(255, 255, 0);
}
inline QColor grey() {
    return QColor(128, 128, 128);
}
inline QColor red() {
    return QColor(255, 0, 0);
}

// The contrast ratio of two colours by their relative luminance (sRGB), from 1:1 to 21:1; 4.5:1
// is what small text needs to be read easily.
inline double contrastRatio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace colors
