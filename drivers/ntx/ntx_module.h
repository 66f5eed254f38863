// The DBFNTX driver's module: its own method table (the entries it replaces), its super
// table (the parent's complete table, for calling inherited behaviour), its entry points and
// its operations.
#pragma once

#include "engine/area.h"
#include "engine/method_table.h"
#include "engine/registry.h"

namespace cf {

extern MethodTable __dtxSuper;
const MethodTable& __dtxOwnTable();

Status __dtxSysName(Area* area, char* name);
Status __dtxNew(Area* area);
Status __dtxClose(Area* area);
Status __dtxFlush(Area* area);

Status __dtxGoto(Area* area, uint32_t recNo);
Status __dtxGotoId(Area* area, const Value& id);
Status __dtxGoTop(Area* area);
Status __dtxGoBottom(Area* area);
Status __dtxSkipRaw(Area* area, int32_t count);
Status __dtxSeek(Area* area, bool softSeek, const Value& key, bool findLast);
Status __dtxForceRel(Area* area);

Status __dtxGoHot(Area* area);
Status __dtxGoCold(Area* area);
Status __dtxPack(Area* area);
Status __dtxSort(Area* area, const SortInfo* info);
Status __dtxZap(Area* area);

Status __dtxOrderListAdd(Area* area, OrderInfo* info);
Status __dtxOrderListClear(Area* area);
Status __dtxOrderListFocus(Area* area, OrderInfo* info);
Status __dtxOrderListRebuild(Area* area);
Status __dtxOrderCondition(Area* area, OrderCondInfo* info);
Status __dtxOrderCreate(Area* area, OrderCreateInfo* info);
Status __dtxOrderInfo(Area* area, uint16_t kind, OrderInfo* info);

int _DTXINIT(const ModuleRecord* module);
Status __DTXGETFUNCTABLE(uint16_t* count, MethodTable* table);
int __DTXWEP(int);

}  // namespace cf
