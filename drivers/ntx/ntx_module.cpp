#include "drivers/ntx/ntx_module.h"

#include "engine/driver_module.h"

namespace cf {

MethodTable __dtxSuper;

Status __dtxSysName(Area*, char* name) {
    writeSysName(name, "DBFNTX");
    return kSuccess;
}

const MethodTable& __dtxOwnTable() {
    static const MethodTable own = [] {
        MethodTable t;
        t.set<Slot::SysName>(&__dtxSysName);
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
