/*
 * Puts this driver's operations into a table of method slots and offers that table to the engine.
 * __CDXGETFUNCTABLE hands it to driverGetFuncTable together with __cdxSuper and the parent's name
 * "FXDBF", and __CDXWEP passes the same name on at the end.
 */
#include "drivers/cdx/cdx_module.h"

#include "engine/driver_module.h"

namespace cf {

MethodTable __cdxSuper;

Status __cdxSysName(Area*, char* name) {
    writeSysName(name, "DBFCDX");
    return kSuccess;
}

const MethodTable& __cdxOwnTable() {
    // The lambda runs on the first call only, even when several threads make it, and later calls
    // get the same table. A new override needs its line here; defining the function alone leaves
    // its slot unset.
    static const MethodTable own = [] {
        MethodTable t;
        t.set<Slot::SysName>(&__cdxSysName);
        t.set<Slot::StructSize>(&__cdxStructSize);
        t.set<Slot::Close>(&__cdxClose);
        t.set<Slot::Flush>(&__cdxFlush);
        t.set<Slot::Goto>(&__cdxGoto);
        t.set<Slot::GoTop>(&__cdxGoTop);
        t.set<Slot::GoBottom>(&__cdxGoBottom);
        t.set<Slot::SkipRaw>(&__cdxSkipRaw);
        t.set<Slot::Seek>(&__cdxSeek);
        t.set<Slot::ForceRel>(&__cdxForceRel);
        t.set<Slot::Pack>(&__cdxPack);
        t.set<Slot::Zap>(&__cdxZap);
        t.set<Slot::Sort>(&__cdxSort);
        t.set<Slot::GoHot>(&__cdxGoHot);
        t.set<Slot::GoCold>(&__cdxGoCold);
        t.set<Slot::OrderListAdd>(&__cdxOrderListAdd);
        t.set<Slot::OrderListClear>(&__cdxOrderListClear);
        t.set<Slot::OrderListFocus>(&__cdxOrderListFocus);
        t.set<Slot::OrderInfo>(&__cdxOrderInfo);
        t.set<Slot::OrderDestroy>(&__cdxOrderDestroy);
        t.set<Slot::OrderCondition>(&__cdxOrderCondition);
        t.set<Slot::OrderCreate>(&__cdxOrderCreate);
        t.set<Slot::OrderListRebuild>(&__cdxOrderListRebuild);
        return t;
    }();
    return own;
}

// There is nothing to prepare, as the own table is made when it is first asked for.
int _CDXINIT(const ModuleRecord*) {
    return 1;
}

Status __CDXGETFUNCTABLE(uint16_t* count, MethodTable* table) {
    return driverGetFuncTable(count, table, __cdxOwnTable(), __cdxSuper, "FXDBF");
}

int __CDXWEP(int) {
    return driverWep("FXDBF");
}

}  // namespace cf
