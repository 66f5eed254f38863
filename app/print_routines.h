// The two drawing routines of printed cards and lists, on the program's printer object.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "ui/printer.h"

namespace cf::app {

// Notes lines: at most 90 columns, the first at 224 mm on the card's page and every next one
// 4 mm lower, each in a rectangle from 20 mm to the frame's inner edge.
inline constexpr int kMemoColumns = 90;
inline constexpr double kMemoLeft = 20;
inline constexpr double kMemoRight = 190;
inline constexpr double kMemoFirstTop = 220;  // line n stands at kMemoFirstTop + 4 n
inline constexpr double kMemoLineStep = 4;
inline constexpr double kMemoClipHeight = 10;
// The lowest top a notes line may have: a 12-point line below it would reach the frame's
// bottom edge at 278 mm.
inline constexpr double kMemoLastTop = 272;

// Writes the text clipped to the rectangle (millimetres) in the font; alignment 0 left,
// 2 right, anything else centred. The printer's font is left not bold.
void PRINTTEXTO(const QString& text, const QString& face, int size, bool bold, double left,
                double top, double right, double bottom, int alignment);

// The notes broken into lines: a line feed ends a line, carriage returns are ignored, a tab
// advances to the next multiple of 4 columns, and a line that would grow past 90 columns, or
// past widthMm in the font, breaks after its last space (the word that does not fit starts the
// next line); a line without a space breaks before the character that does not fit.
QStringList memoLines(const QString& text, const ui::PrintFont& font, double widthMm);

// Writes the notes wrapped into lines from 224 mm down, left aligned, leading spaces removed
// (a line left empty draws nothing but keeps its place). When the page is full,
// continuePage() begins a new page and answers the top at which its first line goes.
void PRINTMEMO(const QString& text, const QString& face, int size, bool bold,
               const std::function<double()>& continuePage);

}  // namespace cf::app
