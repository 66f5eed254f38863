// The FXDBF driver's module: its own method table (the entries it replaces), its super
// table (the parent's complete table, for calling inherited behaviour) and its entry points.
#pragma once

#include "engine/method_table.h"
#include "engine/registry.h"

namespace cf {

extern MethodTable __fptSuper;
const MethodTable& __fptOwnTable();

Status __fptSysName(Area* area, char* name);

int _FPTINIT(const ModuleRecord* module);
Status __FPTGETFUNCTABLE(uint16_t* count, MethodTable* table);
int __FPTWEP(int);

}  // namespace cf
