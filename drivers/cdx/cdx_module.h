// The DBFCDX driver's module: its own method table (the entries it replaces), its super
// table (the parent's complete table, for calling inherited behaviour) and its entry points.
#pragma once

#include "engine/area.h"
#include "engine/method_table.h"
#include "engine/registry.h"

namespace cf {

extern MethodTable __cdxSuper;
const MethodTable& __cdxOwnTable();

Status __cdxSysName(Area* area, char* name);
Status __cdxStructSize(Area* area, uint16_t* size);
Status __cdxClose(Area* area);
Status __cdxFlush(Area* area);

Status __cdxGoto(Area* area, uint32_t recNo);
Status __cdxGoTop(Area* area);
Status __cdxGoBottom(Area* area);
Status __cdxSkipRaw(Area* area, int32_t count);
Status __cdxSeek(Area* area, bool softSeek, const Value& key, bool findLast);
Status __cdxForceRel(Area* area);

Status __cdxPack(Area* area);
Status __cdxZap(Area* area);
Status __cdxSort(Area* area, const SortInfo* info);

Status __cdxGoHot(Area* area);
Status __cdxGoCold(Area* area);

Status __cdxOrderListAdd(Area* area, OrderInfo* info);
Status __cdxOrderListClear(Area* area);
Status __cdxOrderListFocus(Area* area, OrderInfo* info);
Status __cdxOrderInfo(Area* area, uint16_t kind, OrderInfo* info);
Status __cdxOrderDestroy(Area* area, OrderInfo* info);
Status __cdxOrderCondition(Area* area, OrderCondInfo* info);
Status __cdxOrderCreate(Area* area, OrderCreateInfo* info);
Status __cdxOrderListRebuild(Area* area);

int _CDXINIT(const ModuleRecord* module);
Status __CDXGETFUNCTABLE(uint16_t* count, MethodTable* table);
int __CDXWEP(int);

}  // namespace cf
