// Cursor codes as the program gives them (0 the default, -21 the hand pointer, ...).
#pragma once

#include <optional>

#include <QCursor>

namespace cf::ui {

inline constexpr int kCursorDefault = 0;
inline constexpr int kCursorArrow = -2;
inline constexpr int kCursorCross = -3;
inline constexpr int kCursorIBeam = -4;
inline constexpr int kCursorHourGlass = -11;
inline constexpr int kCursorHandPoint = -21;

// No cursor for the default code (the control then shows its parent's) and for codes this
// program does not use. The hand pointer is the program's own cursor CRHANDPOINT.
std::optional<QCursor> cursorFor(int code);

// Gives a widget the cursor of a code; the default code removes the widget's own cursor.
void applyCursor(QWidget* widget, int code);

}  // namespace cf::ui
