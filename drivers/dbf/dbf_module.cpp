#include "drivers/dbf/dbf_module.h"

#include "engine/driver_module.h"

namespace cf {

MethodTable __dbfSuper;

Status __dbfSysName(Area*, char* name) {
    writeSysName(name, "DBF");
    return kSuccess;
}

const MethodTable& __dbfOwnTable() {
    static const MethodTable own = [] {
        MethodTable t;
        t.set<Slot::SysName>(&__dbfSysName);
        return t;
    }();
    return own;
}

int _DBFINIT(const ModuleRecord*) {
    return 1;
}

Status __DBFGETFUNCTABLE(uint16_t* count, MethodTable* table) {
    // The root driver inherits from the default table, which is always there.
    driverGetFuncTable(count, table, __dbfOwnTable(), __dbfSuper, nullptr);
    return 0;
}

}  // namespace cf
