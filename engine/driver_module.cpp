#include "engine/driver_module.h"

#include <cstring>

#include "engine/registry.h"

namespace cf {

Status driverGetFuncTable(uint16_t* count, MethodTable* table, const MethodTable& own,
                          MethodTable& super, const char* parentName) {
    *count = kSlotCount;
    if (!table) return 0;
    return __rddInherit(table, &own, &super, parentName);
}

int driverWep(const char* parentName) {
    __rddDisinherit(parentName);
    return 1;
}

void writeSysName(char* buffer, const char* name) {
    std::strncpy(buffer, name, kMaxDriverName);
    buffer[kMaxDriverName] = '\0';
}

}  // namespace cf
