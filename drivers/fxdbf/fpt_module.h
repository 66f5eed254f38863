// The FXDBF driver's module: its own method table (the twelve entries it replaces; everything
// else is DBF's), its super table (DBF's complete table, for calling inherited behaviour), its
// entry points and its operations.
#pragma once

#include "engine/area.h"
#include "engine/method_table.h"
#include "engine/registry.h"

namespace cf {

extern MethodTable __fptSuper;
const MethodTable& __fptOwnTable();

int _FPTINIT(const ModuleRecord* module);
Status __FPTGETFUNCTABLE(uint16_t* count, MethodTable* table);
int __FPTWEP(int);

// Life of a work area; the table file is DBF's, in the FXDBF dialect.
Status __fptOpen(Area* area, const OpenInfo* info);
Status __fptCreate(Area* area, const OpenInfo* info);
Status __fptFlush(Area* area);
Status __fptClose(Area* area);
Status __fptZap(Area* area);
Status __fptStructSize(Area* area, uint16_t* size);
Status __fptAddField(Area* area, const FieldInfo* field);
Status __fptInfo(Area* area, uint16_t kind, Value* value);
Status __fptSysName(Area* area, char* name);

// Memo values in the ".fpt" file; other fields go to DBF's operations.
Status __fptGetValue(Area* area, uint16_t fieldIndex, Value* value);
Status __fptGetVarLen(Area* area, uint16_t fieldIndex, uint32_t* length);
Status __fptPutValue(Area* area, uint16_t fieldIndex, const Value& value);

}  // namespace cf
