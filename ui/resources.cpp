/*
 * Turns a type and a name into a resource path and loads the picture found there.
 */
#include "ui/resources.h"

#include <QFile>

namespace cf::ui {

QString resourcePath(const QString& type, const QString& name) {
    return QStringLiteral(":/cinefolio/%1/%2.png").arg(type, name.trimmed().toUpper());
}

QImage bitmapResource(const QString& name) {
    return QImage(resourcePath(QStringLiteral("bitmaps"), name));
}

QIcon iconResource(const QString& name) {
    const QString path = resourcePath(QStringLiteral("icons"), name);
    // An icon made from a missing file is not null, so existence is checked first.
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

CursorPicture cursorResource(const QString& name) {
    CursorPicture cursor;
    cursor.image = QImage(resourcePath(QStringLiteral("cursors"), name));
    // A missing text key reads as 0.
    cursor.hotSpot = QPoint(cursor.image.text(QStringLiteral("HotSpotX")).toInt(),
                            cursor.image.text(QStringLiteral("HotSpotY")).toInt());
    return cursor;
}

}  // namespace cf::ui
