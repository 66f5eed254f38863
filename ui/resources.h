// The program's own resources, found by type and name. Names match without regard to case
// ("FonMenu" finds FONMENU), as resource names do on the original platform. The pictures are
// compiled into the program under ":/cinefolio/<type>/<NAME>.png".
#pragma once

#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QString>

namespace cf::ui {

// A null image when there is no such bitmap.
QImage bitmapResource(const QString& name);
QIcon iconResource(const QString& name);

struct CursorPicture {
    QImage image;
    QPoint hotSpot;
};
// A null image when there is no such cursor. The hot spot is kept in the picture's text keys
// "HotSpotX" and "HotSpotY".
CursorPicture cursorResource(const QString& name);

// The resource path of a name of one type ("bitmaps", "icons", "cursors").
QString resourcePath(const QString& type, const QString& name);

}  // namespace cf::ui
