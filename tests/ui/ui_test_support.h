// Helpers shared by the component layer's tests.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace cf::ui::test {

// The widget as it paints itself, children included, at one image pixel per widget pixel.
inline QImage snapshot(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor pixelAt(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y));
}

}  // namespace cf::ui::test
