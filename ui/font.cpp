/*
 * Builds fonts from a face name and a size in points, listing a substitute family after the
 * requested one.
 */
#include "ui/font.h"

#include <QApplication>

namespace cf::ui {

int pointsToPixels(int points) {
    // Adding 36, half of 72, rounds to the nearest pixel: 8 points give (768 + 36) / 72 = 11,
    // where plain division would give 10.
    return (points * kScreenPixelsPerInch + 36) / 72;
}

QStringList familiesFor(const QString& face) {
    const QString key = face.trimmed().toCaseFolded();
    if (key == u"arial" || key == u"arial black") return {face, QStringLiteral("Liberation Sans")};
    return {face};
}

QFont defaultFont() {
    QFont font;
    font.setFamilies(familiesFor(QStringLiteral("Arial")));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pointsToPixels(8));
    return font;
}

QFont screenFont(const QString& face, std::optional<int> points, bool bold) {
    QFont font = QApplication::font();
    if (!face.trimmed().isEmpty()) {
        font.setFamilies(familiesFor(face));
        font.setStyleHint(QFont::SansSerif);
    }
    if (points && *points > 0) font.setPixelSize(pointsToPixels(*points));
    const bool black = face.trimmed().compare(u"Arial Black", Qt::CaseInsensitive) == 0;
    // Set on every call, so the application font's weight never carries over; for Arial Black the
    // bold argument has no effect.
    font.setWeight(black ? QFont::Black : (bold ? QFont::Bold : QFont::Normal));
    return font;
}

}  // namespace cf::ui
