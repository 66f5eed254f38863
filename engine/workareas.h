// The work-area table: 255 numbered work areas, each empty or holding one open table, and the
// current work area.
#pragma once

#include <cstdint>

#include "engine/area.h"

namespace cf {

inline constexpr uint16_t kMaxAreas = 255;

// The current work area's table, or nullptr when it is empty.
Area* currentArea();
uint16_t currentAreaNumber();
// The table in work area n (1 to 255), or nullptr.
Area* areaByNumber(uint16_t n);
// Enters a table into the table under its number (nullptr empties the entry).
void setAreaEntry(uint16_t n, Area* area);
// Selects work area n; 0 means the lowest empty one. None left, or n above 255: unrecoverable
// internal error 1101. Answers the previous number.
uint16_t __xselect(uint16_t n);
// The number of the work area that bears this alias, 0 when none.
uint16_t areaOfAlias(std::string_view alias);

// Makes the table with all work areas empty and work area 1 current (engine start), and
// forgets it (engine stop, after every table was closed).
void workAreasReset();

}  // namespace cf
