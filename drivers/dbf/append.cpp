// Appending a blank record, taking it back, and marking a record deleted or live.
#include <cstring>
#include <functional>
#include <string>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/dbf/held_records.h"
#include "drivers/dbf/table_journal.h"
#include "engine/error_codes.h"
#include "engine/net_locks.h"
#include "engine/table_events.h"

namespace cf {

using namespace dbf;

namespace {

// The lock of record recNo, when this work area holds it.
void giveUpRecordLock(DBFAREA* a, uint32_t recNo) {
    if (!holdsRecordLock(a, recNo)) return;
    __netrunl(a->tableFile, recNo);
    dropLockedRecord(a, recNo);
}

// In shared use: takes the append lock and the record count from the file size, retrying
// while the handler asks to; `granted` then says whether the lock is kept (false: it is
// given up and tried again). On success the append lock is held.
Status takeAppendLock(DBFAREA* a, const std::function<bool()>& granted) {
    // The change before is whole and its locks given up before the append lock is waited
    // for: a writer holding the append lock may be waiting for one of them.
    wholeBeforeLocking(a);
    for (uint16_t attempt = 1;; ++attempt) {
        if (__netalck(a->tableFile)) {
            // A writer that died appending is taken back before the count is read.
            playBackDeadWriters(a);
            recountFromFile(a);
            if (granted()) return kSuccess;
            __netaunl(a->tableFile);
        }
        const int16_t outcome =
            raise(a, {EG_APPENDLOCK, kSubAppendLock, EF_CANRETRY | EF_CANDEFAULT, 0, {}, attempt});
        if (outcome != E_RETRY) return kFailure;
    }
}

// In shared use: takes the append lock, finds the new record's number from the file size and
// locks that record (unless the file lock covers it). On success the append lock is still
// held.
Status reserveSharedRecord(DBFAREA* a, bool releaseLocks) {
    if (releaseLocks && a->lockedCount > 0) releaseAllLocks(a);
    return takeAppendLock(a, [a] {
        const uint32_t recNo = a->recordCount + 1;
        giveUpRecordLock(a, recNo);
        return a->fileLocked || lockAndList(a, recNo);
    });
}

// In shared use, under the append lock: other programs see the table grow at once, and the
// file keeps its closing 0x1A. The blank record reaches the file marked deleted, with its
// keys in every open order, as one change made whole before the append lock is given up:
// others append after it at once, so it can no longer be cut off, and a writer that dies
// before the record is filled leaves a deleted record that every order agrees with, not a
// blank one that other programs would read as data. A failed write leaves the record hot,
// and locked, so that the next GoCold tries again.
Status writeSharedBlank(Area* area) {
    DBFAREA* a = dbfArea(area);
    a->recordBuffer[0] = kDeletedFlag;
    a->deleted = true;
    // The driver's GoCold writes the keys and then the record (with the 0x1A after it).
    Status s = call<Slot::GoCold>(area);
    // The header counts it at once: a writer that dies before its closing rewrites the header
    // leaves no record beyond the count.
    if (s == kSuccess) s = __dbfWriteHeader(a);
    return s;
}

// Whether record recNo is in the file as a shared append left it: marked deleted and blank.
bool blankInFile(DBFAREA* a, uint32_t recNo) {
    std::string bytes(a->recordLength, ' ');
    platform::env().setLastError(0);
    if (a->readRecord(a->tableFile, recordOffset(a, recNo), bytes.data(), bytes.size()) !=
        static_cast<int64_t>(bytes.size()))
        return false;
    return bytes[0] == static_cast<char>(kDeletedFlag) &&
           bytes.find_first_not_of(' ', 1) == std::string::npos;
}

// Under the append lock, with the table's last record the one to take back: its keys leave
// every open order, the file is cut back to the record before (its 0x1A after it) and the
// header counts one record less, as one change. A failure takes the change back whole.
Status cutOffLastRecord(Area* area) {
    DBFAREA* a = dbfArea(area);
    const uint32_t recNo = a->recordCount;
    ChangeScope change(area);
    Status s = a->withdrawKeysPast == nullptr || a->withdrawKeysPast(area, recNo - 1) ? kSuccess
                                                                                      : kFailure;
    if (s == kSuccess) {
        a->recordCount = recNo - 1;
        s = writeHeaderAndEnd(a);
    }
    if (s != kSuccess) {
        // Keys of the orders before, the header: they go back with the count.
        rollBackChange(area);
        a->recordCount = recNo;
    }
    s = change.end(s);
    if (s != kSuccess) recountFromFile(a);
    return s;
}

// The blank record is then changed as any record is: live, and filled by what follows.
Status fillSharedBlank(Area* area) {
    DBFAREA* a = dbfArea(area);
    const Status s = call<Slot::GoHot>(area);
    if (s != kSuccess) return s;
    a->recordBuffer[0] = kLiveFlag;
    a->deleted = false;
    return kSuccess;
}

// Marks the current record deleted or live; the change reaches the file when it goes cold.
Status markRecord(Area* area, bool deleted) {
    DBFAREA* a = dbfArea(area);
    Status s = catchUp(a);
    if (s == kSuccess) s = readCurrent(a);
    if (s != kSuccess || !a->positioned) return s;
    if (!a->hot && (s = call<Slot::GoHot>(area)) != kSuccess) return s;
    a->recordBuffer[0] = deleted ? kDeletedFlag : kLiveFlag;
    a->hotTakenBack = false;
    a->deleted = deleted;
    return kSuccess;
}

}  // namespace

Status __dbfAppend(Area* area, bool releaseLocks) {
    DBFAREA* a = dbfArea(area);
    Status s = call<Slot::GoCold>(area);
    if (s != kSuccess) return s;
    // The record left is a change of its own, whole by now; the blank record that follows
    // reaches the file with the first change made to it (in shared use at once).
    ChangeScope change(area);
    if (a->readOnly) {
        raiseSimple(area, EG_READONLY, kSubReadOnly);
        return kFailure;
    }
    a->pendingRelation = nullptr;
    a->sharedAppended = 0;
    if (a->shared && reserveSharedRecord(a, releaseLocks) != kSuccess) return kFailure;
    if (a->recordCount == UINT32_MAX) {
        if (a->shared) __netaunl(a->tableFile);
        raiseSimple(area, EG_LIMIT, 0);
        return kFailure;
    }
    std::memset(a->recordBuffer, ' ', a->recordLength);
    a->bufferValid = true;
    a->currentRecord = ++a->recordCount;
    a->headerUpdate = a->hot = a->appended = a->positioned = true;
    a->deleted = a->fBof = a->fEof = a->fFound = false;
    if (a->shared) {
        s = writeSharedBlank(area);
        if (s == kSuccess) a->sharedAppended = a->currentRecord;
        // Made live while the orders are still locked from its keys: the old keys it is
        // changed from are the ones just written, and need no second look at the orders.
        wholeKeepingLocks(area);
        if (s == kSuccess) s = fillSharedBlank(area);
        wholeBeforeLocking(area);
        __netaunl(a->tableFile);
    }
    fireTableEvent(a->events, kEventAppended);
    return s;
}

bool __dbfHoldsAppended(Area* area) {
    const DBFAREA* a = dbfArea(area);
    return !a->shared && !a->readOnly && a->hot && a->appended &&
           a->currentRecord == a->recordCount;
}

Status __dbfDropAppended(Area* area) {
    DBFAREA* a = dbfArea(area);
    if (refuseUnlessExclusiveWritable(area) != kSuccess) return kFailure;
    if (!__dbfHoldsAppended(area)) {
        raiseSimple(area, EG_UNSUPPORTED, 0);
        return kFailure;
    }
    // The header-update mark stays: the next flush or close writes the lower count before it
    // cuts whatever of the record reached the file, so that the count never covers bytes
    // that are not a whole record.
    giveUpHotRecord(a);
    return call<Slot::Goto>(area, uint32_t{0});
}

Status __dbfTakeBackSharedAppend(Area* area) {
    DBFAREA* a = dbfArea(area);
    const uint32_t recNo = a->sharedAppended;
    // Only the record this work area appended, and still holds the lock of: no other program
    // can be changing it.
    if (!a->shared || a->readOnly || recNo == 0 || a->currentRecord != recNo ||
        !(a->fileLocked || holdsRecordLock(a, recNo)))
        return kFailure;
    if (takeAppendLock(a, [] { return true; }) != kSuccess) return kFailure;
    // Another program that appended after it has the number after it: the record stays, as
    // deleted as it reached the file.
    Status s = kFailure;
    if (a->recordCount == recNo && blankInFile(a, recNo)) {
        // The values held for it go with it: their write failed and was taken back.
        if (a->hot) giveUpHotRecord(a);
        a->hotTakenBack = false;
        a->bufferValid = false;
        s = cutOffLastRecord(area);
    }
    if (s == kSuccess) {
        dropHeldRecords(a, recNo, 1);
        giveUpRecordLock(a, recNo);
        a->sharedAppended = 0;
    }
    wholeBeforeLocking(area);
    __netaunl(a->tableFile);
    return s == kSuccess ? call<Slot::Goto>(area, uint32_t{0}) : kFailure;
}

Status __dbfDelete(Area* area) {
    const Status s = markRecord(area, true);
    if (s == kSuccess && dbfArea(area)->positioned)
        fireTableEvent(dbfArea(area)->events, kEventDeleted);
    return s;
}

Status __dbfRecAll(Area* area) {
    return markRecord(area, false);
}

}  // namespace cf
