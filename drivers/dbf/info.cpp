// Information kinds that the DBF driver answers itself; the others go to the inherited Info.
#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "engine/date.h"

namespace cf {

using namespace dbf;

namespace {

// Callers pass these numbers as kind, so changing one changes the answer they get. A kind without
// a case in __dbfInfo falls through to the inherited driver.
enum InfoKind : uint16_t {
    kInfoCanPutRec = 1,
    kInfoCanGetRec = 2,
    kInfoHeaderLength = 3,
    kInfoLastUpdate = 4,
    kInfoRecordLength = 7,
    kInfoLockList = 8,
    kInfoTableExtension = 9,
    kInfoFileLocked = 20,
    kInfoTableHandle = 23,
    kInfoLockCount = 31,
    kInfoBufferValid = 32,
    kInfoShared = 36,
    kInfoVersion = 101,
};

// Only the first lockedCount entries of lockedRecords are in use. Without record locks the result
// is an empty array.
Value lockList(const DBFAREA* a) {
    Array list;
    for (uint16_t i = 0; i < a->lockedCount; ++i)
        list.push_back(Value::integer(a->lockedRecords[i]));
    return Value::array(std::move(list));
}

// The three bytes are the year less 1900, the month and the day, as buildHeaderCounting fills
// them: 124, 5, 17 is 17 May 2024. They come from the header image this work area last read or
// wrote, with no new read of the file.
Value lastUpdate(const DBFAREA* a) {
    const uint8_t* date = a->headerImage + kDateOffset;
    return Value::date(julianFromCivil(1900 + date[0], date[1], date[2]));
}

}  // namespace

Status __dbfInfo(Area* area, uint16_t kind, Value* value) {
    // Without a work area only what the driver knows of itself.
    if (kind == kInfoTableExtension) {
        *value = Value::string(dbf::kTableExtension);
        return kSuccess;
    }
    // Must come before dbfArea and every case below, which all need the work area's fields.
    if (!area) return kFailure;
    const DBFAREA* a = dbfArea(area);
    switch (kind) {
        case kInfoCanPutRec:
        case kInfoCanGetRec:
            *value = Value::logical(true);
            return kSuccess;
        case kInfoHeaderLength:
            *value = Value::integer(a->headerLength);
            return kSuccess;
        case kInfoLastUpdate:
            *value = lastUpdate(a);
            return kSuccess;
        case kInfoRecordLength:
            *value = Value::integer(a->recordLength);
            return kSuccess;
        case kInfoLockList:
            *value = lockList(a);
            return kSuccess;
        case kInfoFileLocked:
            *value = Value::logical(a->fileLocked);
            return kSuccess;
        // The work area goes on using this handle for its own reads and writes.
        case kInfoTableHandle:
            *value = Value::integer(a->tableFile);
            return kSuccess;
        // Equals the length of the array that kInfoLockList gives. A file lock is reported
        // separately, by kInfoFileLocked.
        case kInfoLockCount:
            *value = Value::integer(a->lockedCount);
            return kSuccess;
        case kInfoBufferValid:
            *value = Value::logical(a->bufferValid);
            return kSuccess;
        case kInfoShared:
            *value = Value::logical(a->shared);
            return kSuccess;
        case kInfoVersion:
            *value = Value::string("3.19");
            return kSuccess;
        default:
            // Taken from the super table, because a call through the work area's own Info slot
            // could lead straight back here without end.
            return __dbfSuper.get<Slot::Info>()(area, kind, value);
    }
}

}  // namespace cf
