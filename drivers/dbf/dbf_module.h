// The DBF driver's module: its own method table (the entries it replaces), its super
// table (the parent's complete table, for calling inherited behaviour) and its entry points.
#pragma once

#include "engine/method_table.h"
#include "engine/registry.h"

namespace cf {

extern MethodTable __dbfSuper;
const MethodTable& __dbfOwnTable();

Status __dbfSysName(Area* area, char* name);

int _DBFINIT(const ModuleRecord* module);
Status __DBFGETFUNCTABLE(uint16_t* count, MethodTable* table);

}  // namespace cf
