// What every driver module shares: the GETFUNCTABLE protocol (report 92 slots; when a table
// is given, build it by inheritance from the parent) and the WEP that gives the parent's use
// back when the module is unloaded.
#pragma once

#include <cstdint>

#include "engine/method_table.h"
#include "engine/status.h"

namespace cf {

Status driverGetFuncTable(uint16_t* count, MethodTable* table, const MethodTable& own,
                          MethodTable& super, const char* parentName);
int driverWep(const char* parentName);
// Writes a driver's name into SysName's buffer of 59 characters.
void writeSysName(char* buffer, const char* name);

}  // namespace cf
