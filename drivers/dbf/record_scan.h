// A visit of every record in record-number order for the index drivers: the record that
// should hold a unique order's key once the record holding it has taken another value.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/area.h"

namespace cf::dbf {

// Visits the records from 1 on with the table's own positioning, all but `except`, and
// answers the first for which `matches` answers true (0 for none). The work area comes back
// to the record it was on. Call it only on a work area that is not hot.
uint32_t firstRecordWhere(Area* area, uint32_t except, const std::function<bool()>& matches);

}  // namespace cf::dbf
