// Colours as the program gives them: Windows colour references, red in the low byte, then
// green, then blue (32896 is olive: red 128, green 128, blue 0). This is the only place where
// they become Qt colours.
#pragma once

#include <cstdint>

#include <QColor>

namespace cf::ui {

using ColourRef = uint32_t;

inline constexpr ColourRef kBlack = 0;
inline constexpr ColourRef kRed = 255;
inline constexpr ColourRef kOlive = 32896;
inline constexpr ColourRef kGreen = 65280;
inline constexpr ColourRef kYellow = 65535;
inline constexpr ColourRef kCyan = 16776960;
inline constexpr ColourRef kWhite = 16777215;

// The high byte (palette and system-colour flags of the original platform) is ignored.
QColor colourFromRef(ColourRef ref);

}  // namespace cf::ui
