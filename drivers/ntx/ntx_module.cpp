/*
 * Builds the method table through which the engine reaches this driver's operations and hands it
 * to driverGetFuncTable with the parent's name, "DBF". The entries set here take the place of the
 * parent's, whose versions stay callable through __dtxSuper. Navigation and key maintenance pass
 * work on that way, so both tables have to go into the same call.
 */
#include "drivers/ntx/ntx_module.h"

#include "engine/driver_module.h"

namespace cf {

MethodTable __dtxSuper;

Status __dtxSysName(Area*, char* name) {
    writeSysName(name, "DBFNTX");
    return kSuccess;
}

const MethodTable& __dtxOwnTable() {
    // Built on the first call and shared by later ones. An operation declared in the header
    // replaces the parent's only once it is also set here.
    static const MethodTable own = [] {
        MethodTable t;
        t.set<Slot::GoBottom>(&__dtxGoBottom);
        t.set<Slot::Goto>(&__dtxGoto);
        t.set<Slot::GotoId>(&__dtxGotoId);
        t.set<Slot::GoTop>(&__dtxGoTop);
        t.set<Slot::Seek>(&__dtxSeek);
        t.set<Slot::SkipRaw>(&__dtxSkipRaw);
        t.set<Slot::Flush>(&__dtxFlush);
        t.set<Slot::GoCold>(&__dtxGoCold);
        t.set<Slot::GoHot>(&__dtxGoHot);
        t.set<Slot::Close>(&__dtxClose);
        t.set<Slot::New>(&__dtxNew);
        t.set<Slot::SysName>(&__dtxSysName);
        t.set<Slot::Pack>(&__dtxPack);
        t.set<Slot::Sort>(&__dtxSort);
        t.set<Slot::Zap>(&__dtxZap);
        t.set<Slot::ForceRel>(&__dtxForceRel);
        t.set<Slot::OrderListAdd>(&__dtxOrderListAdd);
        t.set<Slot::OrderListClear>(&__dtxOrderListClear);
        t.set<Slot::OrderListFocus>(&__dtxOrderListFocus);
        t.set<Slot::OrderListRebuild>(&__dtxOrderListRebuild);
        t.set<Slot::OrderCondition>(&__dtxOrderCondition);
        t.set<Slot::OrderCreate>(&__dtxOrderCreate);
        t.set<Slot::OrderInfo>(&__dtxOrderInfo);
        return t;
    }();
    return own;
}

int _DTXINIT(const ModuleRecord*) {
    return 1;
}

Status __DTXGETFUNCTABLE(uint16_t* count, MethodTable* table) {
    return driverGetFuncTable(count, table, __dtxOwnTable(), __dtxSuper, "DBF");
}

int __DTXWEP(int) {
    return driverWep("DBF");
}

}  // namespace cf
