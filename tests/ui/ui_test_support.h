// Helpers shared by the component layer's tests.
#pragma once

#include <QColor>
#include <QImage>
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
