#include "drivers/cdx/cdx_module.h"

#include "engine/driver_module.h"

namespace cf {

MethodTable __cdxSuper;

Status __cdxSysName(Area*, char* name) {
    writeSysName(name, "DBFCDX");
    return kSuccess;
}

const MethodTable& __cdxOwnTable() {
    static const MethodTable own = [] {
        MethodTable t;
        t.set<Slot::SysName>(&__cdxSysName);
        return t;
    }();
    return own;
}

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
