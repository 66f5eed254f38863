// Fonts by face name and size in points, as the program names them. Sizes become pixels at
// 96 pixels per inch, the resolution the windows' pixel layouts were made for, so a label's
// size does not change with the screen's own resolution. "Arial" is served by Liberation
// Sans, which has Arial's metrics; "Arial Black" falls back to the heaviest weight of that
// face.
#pragma once

#include <optional>

#include <QFont>
#include <QString>

namespace cf::ui {

inline constexpr int kScreenPixelsPerInch = 96;

// Pixel height of the em square for a size in points, rounded as the original platform does.
int pointsToPixels(int points);

// An empty face gives the platform's default face; no size gives its default height.
QFont screenFont(const QString& face, std::optional<int> points, bool bold = false);

// The default face of windows and controls: the original platform's 8-point dialog face, which
// the windows' pixel layouts were made for, served by Liberation Sans.
QFont defaultFont();

// The families tried for a face, in order.
QStringList familiesFor(const QString& face);

}  // namespace cf::ui
