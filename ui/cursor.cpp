/*
 * Looks up a Qt cursor for a code and puts it on a widget, or takes the widget's own cursor away
 * when the lookup gives none.
 */
#include "ui/cursor.h"

#include <QPixmap>
#include <QWidget>

#include "ui/resources.h"

namespace cf::ui {

std::optional<QCursor> cursorFor(int code) {
    switch (code) {
        case kCursorArrow:
            return QCursor(Qt::ArrowCursor);
        case kCursorCross:
            return QCursor(Qt::CrossCursor);
        case kCursorIBeam:
            return QCursor(Qt::IBeamCursor);
        case kCursorHourGlass:
            return QCursor(Qt::WaitCursor);
        case kCursorHandPoint: {
            const CursorPicture hand = cursorResource(QStringLiteral("CRHANDPOINT"));
            // Without the resource the platform's pointing hand stands in. The hot spot is passed
            // on because QCursor would otherwise take the pixmap's centre.
            if (hand.image.isNull()) return QCursor(Qt::PointingHandCursor);
            return QCursor(QPixmap::fromImage(hand.image), hand.hotSpot.x(), hand.hotSpot.y());
        }
        default:
            return std::nullopt;
    }
}

void applyCursor(QWidget* widget, int code) {
    if (auto cursor = cursorFor(code))
        widget->setCursor(*cursor);
    else
        widget->unsetCursor();
}

}  // namespace cf::ui
