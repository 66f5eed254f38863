// The DBFNTX driver's module: its own method table (the entries it replaces), its super
// table (the parent's complete table, for calling inherited behaviour) and its entry points.
#pragma once

#include "engine/method_table.h"
#include "engine/registry.h"

namespace cf {

extern MethodTable __dtxSuper;
const MethodTable& __dtxOwnTable();

Status __dtxSysName(Area* area, char* name);

int _DTXINIT(const ModuleRecord* module);
Status __DTXGETFUNCTABLE(uint16_t* count, MethodTable* table);
int __DTXWEP(int);

}  // namespace cf
