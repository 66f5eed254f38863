// Record and file locks of the current table.
#include "engine/command_support.h"
#include "engine/commands.h"

namespace cf {
namespace {

bool lock(const char* command, uint32_t record, uint16_t method) {
    Area* area = tableOrRaise(command);
    if (!area) return false;
    LockInfo info;
    info.recNo = record;
    info.method = method;
    // True needs both a successful call and a result set by the driver, so a refused lock and a
    // failed call look the same to the caller.
    if (call<Slot::Lock>(area, &info) != kSuccess) return false;
    return info.result != 0;
}

uint32_t recordNumber(const Value& v) {
    // Limits the number where a plain cast would wrap it: -3 gives 0, and 5000000000 gives
    // 4294967295.
    const int64_t n = v.asInteger();
    return n < 0 ? 0 : n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

void unlock(const char* command, const Value& record) {
    if (Area* area = tableOrRaise(command)) call<Slot::Unlock>(area, recordNumber(record));
}

}  // namespace

bool DBRLOCK(const Value& record) {
    CF_COMMAND("DBRLOCK");
    if (record.isNumber()) return lock("DBRLOCK", recordNumber(record), 2);
    // Any argument that is not a number makes the same request as __LOCK: record 0 with method 1.
    return lock("DBRLOCK", 0, 1);
}

bool __LOCK() {
    CF_COMMAND("__LOCK");
    return lock("__LOCK", 0, 1);
}

bool __FLOCK() {
    CF_COMMAND("__FLOCK");
    return lock("__FLOCK", 0, 3);
}

void DBRUNLOCK(const Value& record) {
    CF_COMMAND("DBRUNLOCK");
    unlock("DBRUNLOCK", record);
}

void DBUNLOCK(const Value& record) {
    CF_COMMAND("DBUNLOCK");
    unlock("DBUNLOCK", record);
}

void DBUNLOCKALL() {
    CF_COMMAND("DBUNLOCKALL");
    // Goes through the work areas by number, so the selected one does not change and empty ones
    // raise nothing.
    for (uint16_t n = 1; n <= kMaxAreas; ++n)
        if (Area* area = areaByNumber(n)) call<Slot::Unlock>(area, uint32_t{0});
}

Value DBRLOCKLIST() {
    CF_COMMAND("DBRLOCKLIST");
    // Made before the table is looked up, so the caller gets an array even without a table.
    Value list = Value::array();
    if (Area* area = tableOrRaise("DBRLOCKLIST")) call<Slot::Info>(area, uint16_t{8}, &list);
    return list;
}

}  // namespace cf
