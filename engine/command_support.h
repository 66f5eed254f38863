// What the table commands share: the call-context record of the running command and the
// no-table check.
#pragma once

#include "engine/area.h"
#include "engine/call_context.h"
#include "engine/error_raise.h"
#include "engine/workareas.h"

namespace cf {

// The command's record among the active operations, as the traces of failures show it.
#define CF_COMMAND(name) ::cf::CallContext cfCommandContext_(name, 0)

// The current work area's table, or nullptr after raising the no-table failure.
inline Area* tableOrRaise(const char* command) {
    Area* area = currentArea();
    if (!area) raiseNoTable(command);
    return area;
}

inline bool isTrue(const Value& v) {
    return v.isLogical() && v.asLogical();
}

// A new work area of the driver whose table this is: the driver's size, zero-filled, its
// table as first member, initialised by New. nullptr (and the use given back) on failure.
Area* makeArea(const MethodTable* table);

// Closes and releases a work area's table; false when either failed.
bool closeAndRelease(Area* area);

}  // namespace cf
