/*
 * Assembles the FXDBF driver's method table and offers it to the engine together with the name of
 * the driver it builds on. The own table, __fptSuper and "DBF" meet in driverGetFuncTable, and
 * operations that need inherited behaviour call it through __fptSuper.
 */
#include "drivers/fxdbf/fpt_module.h"

#include "engine/driver_module.h"

namespace cf {

MethodTable __fptSuper;

Status __fptSysName(Area*, char* name) {
    writeSysName(name, "FXDBF");
    return kSuccess;
}

const MethodTable& __fptOwnTable() {
    // Built on the first call; later calls return the same table.
    static const MethodTable own = [] {
        MethodTable t;
        t.set<Slot::AddField>(&__fptAddField);
        t.set<Slot::Flush>(&__fptFlush);
        t.set<Slot::GetValue>(&__fptGetValue);
        t.set<Slot::GetVarLen>(&__fptGetVarLen);
        t.set<Slot::PutValue>(&__fptPutValue);
        t.set<Slot::Close>(&__fptClose);
        t.set<Slot::Create>(&__fptCreate);
        t.set<Slot::Info>(&__fptInfo);
        t.set<Slot::Open>(&__fptOpen);
        t.set<Slot::StructSize>(&__fptStructSize);
        t.set<Slot::SysName>(&__fptSysName);
        t.set<Slot::Zap>(&__fptZap);
        return t;
    }();
    return own;
}

int _FPTINIT(const ModuleRecord*) {
    return 1;
}

Status __FPTGETFUNCTABLE(uint16_t* count, MethodTable* table) {
    return driverGetFuncTable(count, table, __fptOwnTable(), __fptSuper, "DBF");
}

int __FPTWEP(int) {
    return driverWep("DBF");
}

}  // namespace cf
