// Helpers shared by the component layer's tests.
#pragma once

#include <array>
#include <cstdlib>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "ui/colour.h"
#include "ui/form.h"
#include "ui/tool_bar.h"

namespace cf::ui::test {

// The widget as it paints itself, children included, at one image pixel per widget pixel.
inline QImage snapshot(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor pixelAt(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y));
}

// The colours of a quadrants picture: top left, top right, bottom left, bottom right.
inline constexpr std::array<QRgb, 4> kQuadrantColours = {0xFFD01010, 0xFF10B010, 0xFF1010D0,
                                                         0xFFE0E010};

// A picture of the size in four quadrants of the colours above, so that a picture shown or
// printed at any scale tells whether it was painted, whole and the right way round.
inline QImage quadrants(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    const int halfWidth = size.width() / 2;
    const int halfHeight = size.height() / 2;
    painter.fillRect(0, 0, halfWidth, halfHeight, QColor(kQuadrantColours[0]));
    painter.fillRect(halfWidth, 0, size.width() - halfWidth, halfHeight,
                     QColor(kQuadrantColours[1]));
    painter.fillRect(0, halfHeight, halfWidth, size.height() - halfHeight,
                     QColor(kQuadrantColours[2]));
    painter.fillRect(halfWidth, halfHeight, size.width() - halfWidth, size.height() - halfHeight,
                     QColor(kQuadrantColours[3]));
    return picture;
}

// Whether the area of the image shows a quadrants picture: the middle of each quadrant holds
// its colour (within what lossy compression and smooth scaling change).
inline bool showsQuadrants(const QImage& image, QRect area) {
    if (area.width() < 4 || area.height() < 4) return false;
    const int xs[] = {area.left() + area.width() / 4, area.left() + area.width() * 3 / 4};
    const int ys[] = {area.top() + area.height() / 4, area.top() + area.height() * 3 / 4};
    for (int i = 0; i < 4; ++i) {
        const QRgb shown = image.pixel(xs[i % 2], ys[i / 2]);
        const QRgb wanted = kQuadrantColours[static_cast<size_t>(i)];
        if (std::abs(qRed(shown) - qRed(wanted)) > 24 ||
            std::abs(qGreen(shown) - qGreen(wanted)) > 24 ||
            std::abs(qBlue(shown) - qBlue(wanted)) > 24)
            return false;
    }
    return true;
}

// A tool bar on a form of the main window's size, set up as the main window sets up its own:
// 60 pixels high, red, flat, indented 78 pixels, with a raised inner edge at the bottom.
inline ToolBar* mainWindowToolBar(Form& form) {
    form.setBounds(0, 0, 1024, 736);
    auto* bar = new ToolBar(&form);
    bar->setHeight(60);
    bar->setColour(kRed);
    bar->setIndent(78);
    bar->setFlat(true);
    bar->setEdgeBorders(kEdgeBottom);
    bar->setEdgeInner(kEdgeRaised);
    bar->setEdgeOuter(kEdgeNone);
    return bar;
}

}  // namespace cf::ui::test
