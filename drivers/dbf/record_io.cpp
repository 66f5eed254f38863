// Reading and writing the current record, the empty record, and the record count taken from
// the file size.
#include <cstdlib>
#include <cstring>

#include "drivers/dbf/dbf_internal.h"
#include "engine/table_events.h"

namespace cf::dbf {

uint64_t recordOffset(const DBFAREA* a, uint32_t recNo) {
    return uint64_t{a->headerLength} + uint64_t{recNo - 1} * a->recordLength;
}

Status catchUp(DBFAREA* a) {
    return a->pendingRelation ? call<Slot::ForceRel>(a) : kSuccess;
}

Status readCurrent(DBFAREA* a) {
    if (a->bufferValid) return kSuccess;
    if (a->currentRecord == 0 || !a->recordBuffer) {
        setEmptyRecord(a);
        return kSuccess;
    }
    platform::env().setLastError(0);
    const int64_t n = a->readRecord(a->tableFile, recordOffset(a, a->currentRecord),
                                    a->recordBuffer, a->recordLength);
    if (n != static_cast<int64_t>(a->recordLength)) {
        raiseReadFailure(a);
        return kFailure;
    }
    a->positioned = true;
    a->bufferValid = true;
    a->deleted = a->recordBuffer[0] == kDeletedFlag;
    fireTableEvent(a->events, kEventRead);
    return kSuccess;
}

Status writeCurrent(DBFAREA* a) {
    // Only an existing record is written: the empty record never reaches the file.
    if (a->currentRecord == 0 || a->currentRecord > a->recordCount || !a->recordBuffer)
        return kFailure;
    platform::env().setLastError(0);
    const int64_t n = a->writeRecord(a->tableFile, recordOffset(a, a->currentRecord),
                                     a->recordBuffer, a->recordLength);
    if (n != static_cast<int64_t>(a->recordLength)) {
        raiseWriteFailure(a);
        return kFailure;
    }
    a->tableCommit = true;
    fireTableEvent(a->events, kEventWritten);
    return kSuccess;
}

void setEmptyRecord(DBFAREA* a) {
    a->currentRecord = a->recordCount == UINT32_MAX ? UINT32_MAX : a->recordCount + 1;
    a->positioned = false;
    a->deleted = false;
    a->fBof = a->fEof = true;
    if (a->recordBuffer) std::memset(a->recordBuffer, ' ', a->recordLength);
    a->bufferValid = true;
}

void recountFromFile(DBFAREA* a) {
    uint64_t size = 0;
    if (a->recordLength == 0 || !platform::env().size(a->tableFile, &size)) return;
    const uint64_t records =
        size > a->headerLength ? (size - a->headerLength) / a->recordLength : 0;
    a->recordCount = records > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(records);
}

bool makeRecordBuffer(DBFAREA* a) {
    std::free(a->recordBuffer);
    a->recordBuffer = static_cast<uint8_t*>(std::calloc(a->recordLength, 1));
    a->bufferValid = false;
    return a->recordBuffer != nullptr;
}

void freeMembers(DBFAREA* a) {
    std::free(a->recordBuffer);
    std::free(a->fieldOffsets);
    std::free(a->lockedRecords);
    a->recordBuffer = nullptr;
    a->fieldOffsets = nullptr;
    a->lockedRecords = nullptr;
    a->lockedCount = a->lockedCapacity = 0;
    delete[] a->events;
    delete a->tablePath;
    delete a->memoPath;
    a->events = nullptr;
    a->tablePath = a->memoPath = nullptr;
}

}  // namespace cf::dbf
