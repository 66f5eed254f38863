// Record and file locks of a DBF work area. In exclusive use every request succeeds at once
// and no operating-system lock is taken. A work area never holds the file lock and record
// locks at once; its record locks are kept in the order they were taken.
#include <algorithm>
#include <cstdlib>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/dbf/table_journal.h"
#include "engine/net_locks.h"

namespace cf {

using namespace dbf;

namespace dbf {

bool holdsRecordLock(const DBFAREA* a, uint32_t recNo) {
    return std::find(a->lockedRecords, a->lockedRecords + a->lockedCount, recNo) !=
           a->lockedRecords + a->lockedCount;
}

bool addLockedRecord(DBFAREA* a, uint32_t recNo) {
    if (a->lockedCount == a->lockedCapacity) {
        if (a->lockedCapacity == UINT16_MAX) return false;
        const uint32_t grown = std::min<uint32_t>(UINT16_MAX, a->lockedCapacity * 2u + 8u);
        auto* list =
            static_cast<uint32_t*>(std::realloc(a->lockedRecords, grown * sizeof(uint32_t)));
        if (!list) return false;
        a->lockedRecords = list;
        a->lockedCapacity = static_cast<uint16_t>(grown);
    }
    a->lockedRecords[a->lockedCount++] = recNo;
    return true;
}

void dropLockedRecord(DBFAREA* a, uint32_t recNo) {
    uint32_t* end = std::remove(a->lockedRecords, a->lockedRecords + a->lockedCount, recNo);
    a->lockedCount = static_cast<uint16_t>(end - a->lockedRecords);
}

bool lockAndList(DBFAREA* a, uint32_t recNo) {
    if (!__netrlck(a->tableFile, recNo)) return false;
    // A writer that died holding this lock may have left the record half changed.
    playBackDeadWriters(a);
    if (addLockedRecord(a, recNo)) return true;
    __netrunl(a->tableFile, recNo);
    return false;
}

void releaseAllLocks(DBFAREA* a) {
    // What was changed under the locks is whole before another writer may change it.
    if (a->lockedCount > 0 || a->fileLocked) wholeBeforeLocking(a);
    for (uint16_t i = 0; i < a->lockedCount; ++i)
        __netrunl(a->tableFile, a->lockedRecords[i]);
    a->lockedCount = 0;
    if (a->fileLocked) __netfunl(a->tableFile);
    a->fileLocked = false;
}

}  // namespace dbf

namespace {

// A granted lock may end another holder's change: the record is read again.
Status refresh(DBFAREA* a) {
    if (a->positioned) {
        a->bufferValid = false;
        return kSuccess;
    }
    return call<Slot::Goto>(a, a->currentRecord);
}

Status lockRecord(DBFAREA* a, LockInfo* info) {
    const uint32_t recNo = info->recNo ? info->recNo : a->currentRecord;
    if (info->recNo != 0) {
        if (a->shared && recNo > a->recordCount) recountFromFile(a);
        if (recNo > a->recordCount) {
            info->result = 0;
            return kSuccess;
        }
    }
    if (!a->shared || holdsRecordLock(a, recNo)) {
        info->result = 1;
        return kSuccess;
    }
    // A changed record is written while the locks that allowed the change are still held.
    const Status cold = call<Slot::GoCold>(a);
    if (cold != kSuccess) {
        info->result = 0;
        return cold;
    }
    if (info->method == 1 && a->fileLocked) releaseAllLocks(a);
    bool granted = false;
    if (info->method == 1) {
        granted = __netrlck(a->tableFile, recNo) != 0;
        if (granted) {
            releaseAllLocks(a);
            if (!addLockedRecord(a, recNo)) {
                __netrunl(a->tableFile, recNo);
                granted = false;
            }
        }
    } else {
        granted = lockAndList(a, recNo);
    }
    info->result = granted ? 1 : 0;
    return refresh(a);
}

Status lockFile(DBFAREA* a, LockInfo* info) {
    if (!a->shared || a->fileLocked) {
        info->result = 1;
        return kSuccess;
    }
    const Status cold = call<Slot::GoCold>(a);
    if (cold != kSuccess) {
        info->result = 0;
        return cold;
    }
    releaseAllLocks(a);
    a->fileLocked = __netflck(a->tableFile) != 0;
    if (a->fileLocked) playBackDeadWriters(a);
    info->result = a->fileLocked ? 1 : 0;
    return refresh(a);
}

}  // namespace

Status __dbfLock(Area* area, LockInfo* info) {
    DBFAREA* a = dbfArea(area);
    if (info->method < 1 || info->method > 3) return kSuccess;
    const Status s = catchUp(a);
    if (s != kSuccess) return s;
    return info->method == 3 ? lockFile(a, info) : lockRecord(a, info);
}

Status __dbfUnlock(Area* area, uint32_t recNo) {
    DBFAREA* a = dbfArea(area);
    if (!a->shared || (a->lockedCount == 0 && !a->fileLocked)) return kSuccess;
    // Written back first, under the lock it was changed under; kept locked when that fails.
    const Status s = call<Slot::GoCold>(area);
    if (s != kSuccess) return s;
    if (a->lockedCount > 0 && recNo != 0) {
        if (holdsRecordLock(a, recNo)) {
            wholeBeforeLocking(a);
            __netrunl(a->tableFile, recNo);
            dropLockedRecord(a, recNo);
        }
    } else {
        releaseAllLocks(a);
    }
    return kSuccess;
}

}  // namespace cf
