/*
 * Masks out each byte: 16776960 (0xFFFF00) gives 0, 255, 255.
 */
#include "ui/colour.h"

namespace cf::ui {

QColor colourFromRef(ColourRef ref) {
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                  static_cast<int>((ref >> 16) & 0xFF));
}

}  // namespace cf::ui
