// Removing the deleted records, and emptying the table. Both need exclusive use. The table
// file keeps its length until the next flush or close, which write the header with the new
// count and cut the file after the end-of-file byte.
#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/dbf/held_records.h"
#include "drivers/dbf/table_dialect.h"
#include "engine/error_codes.h"

namespace cf {

using namespace dbf;

namespace {

Status refuseUnlessExclusiveWritable(Area* area) {
    const DBFAREA* a = dbfArea(area);
    if (a->shared) {
        raiseSimple(area, EG_SHARED, kSubExclusive);
        return kFailure;
    }
    if (a->readOnly) {
        raiseSimple(area, EG_READONLY, kSubReadOnly);
        return kFailure;
    }
    return kSuccess;
}

// After a failed move the slots from `first` to `last` hold deleted records, copies of
// records already moved lower, or a half-written record: marking them deleted leaves every
// live record exactly once. The count stays as it was.
void markSlotsDeleted(DBFAREA* a, uint32_t first, uint32_t last) {
    const uint8_t flag = kDeletedFlag;
    for (uint32_t slot = first; slot <= last && slot >= 1; ++slot)
        writeTableRecords(a, slot, &flag, 1);
}

// Moves every live record down over the deleted ones; answers the number of live records,
// or fails with the record count unchanged.
Status compact(DBFAREA* a, uint32_t* kept) {
    *kept = 0;
    for (uint32_t j = 1; j <= a->recordCount; ++j) {
        a->currentRecord = j;
        a->bufferValid = false;
        if (readCurrent(a) != kSuccess) {
            markSlotsDeleted(a, *kept + 1, j - 1);
            return kFailure;
        }
        if (a->deleted) continue;
        if (++*kept == j) continue;
        a->currentRecord = *kept;
        if (writeCurrent(a) != kSuccess) {
            markSlotsDeleted(a, *kept, j - 1);
            return kFailure;
        }
    }
    return kSuccess;
}

}  // namespace

Status __dbfPack(Area* area) {
    DBFAREA* a = dbfArea(area);
    Status s = refuseUnlessExclusiveWritable(area);
    if (s == kSuccess) s = call<Slot::GoCold>(area);
    if (s == kSuccess) s = settleAppends(a);
    if (s != kSuccess) return s;
    // The records to be moved are taken from the file itself, not from what is held.
    forgetHeldRecords(a);
    a->headerUpdate = true;
    uint32_t kept = 0;
    s = compact(a, &kept);
    // Every record may have moved.
    forgetHeldRecords(a);
    if (s == kSuccess) a->recordCount = kept;
    const Status positioned = __dbfGoto(area, 1);
    return s != kSuccess ? s : positioned;
}

Status __dbfZap(Area* area) {
    DBFAREA* a = dbfArea(area);
    Status s = refuseUnlessExclusiveWritable(area);
    if (s == kSuccess) s = call<Slot::GoCold>(area);
    if (s == kSuccess) s = settleAppends(a);
    if (s != kSuccess) return s;
    forgetHeldRecords(a);
    a->recordCount = 0;
    a->headerUpdate = true;
    s = __dbfGoto(area, 0);
    if (!a->hasMemo || a->memoFile == platform::kInvalidHandle) return s;
    platform::env().setLastError(0);
    if (!dialectOf(a).emptyMemo(a)) {
        raiseWriteFailure(a, a->memoPath ? *a->memoPath : std::string());
        return kFailure;
    }
    a->memoCommit = true;
    return s;
}

}  // namespace cf
