// The DBFCDX driver's module: its own method table (the entries it replaces), its super
// table (the parent's complete table, for calling inherited behaviour) and its entry points.
#pragma once

#include "engine/method_table.h"
#include "engine/registry.h"

namespace cf {

extern MethodTable __cdxSuper;
const MethodTable& __cdxOwnTable();

Status __cdxSysName(Area* area, char* name);

int _CDXINIT(const ModuleRecord* module);
Status __CDXGETFUNCTABLE(uint16_t* count, MethodTable* table);
int __CDXWEP(int);

}  // namespace cf
