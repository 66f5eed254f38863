// Where a window stands on the screen. A window's frame (title bar and borders, which the
// platform draws outside the window's own area) always stays on the screen's available area,
// the part that panels and task bars leave free: moved onto it, and made smaller when it is
// larger and the window may be resized. A window too large for the area that may not be resized
// keeps its title bar on the area.
#pragma once

#include <QMargins>
#include <QRect>

class QScreen;
class QWidget;

namespace cf::ui {

// The frame rectangle kept on the area.
QRect keptOnArea(QRect frame, const QRect& area, bool mayResize);

// The frame of a top-level window around its own area, as far as the platform has told it: a
// window not yet shown takes the frame of the given window of the same program (which the
// platform draws alike), or none.
QMargins frameMarginsOf(const QWidget* window, const QWidget* alike = nullptr);

// Places a top-level window with the given frame: centred over the frame of `over`, or on the
// available area of the screen when there is none, and kept on that area.
void centreOnScreen(QWidget& window, const QWidget* over, const QMargins& frame, bool mayResize);
// Keeps a top-level window where it is, moved or resized only as far as needed to keep its
// frame on the available area of its screen.
void keepOnScreen(QWidget& window, const QMargins& frame, bool mayResize);

}  // namespace cf::ui
