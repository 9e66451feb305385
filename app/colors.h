// The named system colours of the window design, mapped onto the Qt palette.
#pragma once

#include <QApplication>
#include <QColor>
#include <QPalette>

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
} // namespace colors
