// Reading and assigning fields by index and by name, as commands, expressions and record
// transfer do.
#pragma once

#include <string_view>

#include "engine/area.h"

namespace cf {

// Prepares a value of the field's type (a text of the field's length, a memo of the length
// the driver gives, a number with the field's width and decimals, a date, a logical) and lets
// the driver fill it.
Status readFieldValue(Area* area, uint16_t index, Value* out);

// The field of that name in the current work area (alias empty) or in the work area bearing
// the alias. A name that no such field bears raises "no such variable" (GENCODE 14,
// SUBSYSTEM "BASE", SUBCODE 1003, CANRETRY) and is looked up again while the handler answers
// retry.
Status readFieldByName(std::string_view alias, std::string_view name, Value* out);
Status assignFieldByName(std::string_view alias, std::string_view name, const Value& value);

}  // namespace cf
