// The failures that the table commands raise themselves (SUBSYSTEM "DBCMD").
#pragma once

#include <cstdint>

#include "engine/value.h"

namespace cf {

// Argument failure n: GENCODE 1, SUBCODE n, no flags, OPERATION the command, ARGS its
// arguments. Answers the launch outcome.
int16_t raiseArgumentError(uint16_t subCode, const char* operation, Array args = {});
// The failure of a command on a work area without a table: GENCODE 35, SUBCODE 2001,
// CANDEFAULT.
int16_t raiseNoTable(const char* operation);

}  // namespace cf
