// The bodies of the default table that every driver inherits unless it replaces them.
#pragma once

#include "engine/area.h"
#include "engine/method_table.h"

namespace cf {

// Raises GENCODE 30 through the work area's Error operation and answers failure.
Status _waUnsupported(Area* area);
// Does nothing and succeeds: order queries on a driver without orders answer empty.
Status _waNull(Area* area, uint16_t kind, OrderInfo* info);
// Launches the report; without SUBSYSTEM the driver's name is lent for the launch.
Status _waError(Area* area, ErrorReport* report);

// The entry that the default table holds in a slot that has no default body: an adapter of
// the slot's type that calls _waUnsupported.
AnyOperation unsupportedEntry(int slot);
bool isUnsupportedEntry(int slot, AnyOperation op);

}  // namespace cf
