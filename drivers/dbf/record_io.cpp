// Reading and writing the current record, the empty record, and the record count taken from
// the file size.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/held_records.h"
#include "drivers/dbf/journal.h"
#include "drivers/dbf/table_journal.h"
#include "engine/table_events.h"

namespace cf {

// Appending a table in exclusive use writes each record once, as it goes cold; one write per
// record costs a system call per record. Consecutive appended records are therefore kept here
// and written in one piece of up to kAppendRunBytes. No other program reads the file while it
// is held exclusively, and this work area settles the run before anything of its own reads,
// measures, cuts, rewrites the header of or commits the file.
struct AppendRun {
    uint32_t firstRecord = 0;
    uint32_t records = 0;
    std::vector<uint8_t> bytes;
};

}  // namespace cf

namespace cf::dbf {

namespace {

constexpr size_t kAppendRunBytes = 64 * 1024;

}  // namespace

namespace {

// The header's count follows the records that reached the file, run by run, so that a kill
// during a long import leaves a header that counts nearly all of them; the records are always
// written before the count that covers them. The header-update mark stays: the closing
// header and end-of-file byte are still to come.
Status countInHeader(DBFAREA* a, uint32_t count) {
    uint8_t bytes[kHeaderSize];
    buildHeaderCounting(a, count, bytes);
    platform::env().setLastError(0);
    if (platform::env().write(a->tableFile, 0, bytes, kHeaderSize) !=
        static_cast<int64_t>(kHeaderSize)) {
        raiseWriteFailure(a, a->tablePath ? *a->tablePath : std::string());
        return kFailure;
    }
    a->tableCommit = true;
    return kSuccess;
}

}  // namespace

bool appendsToSettle(const DBFAREA* a) {
    return a->appendRun != nullptr && a->appendRun->records != 0;
}

Status settleAppends(DBFAREA* a, bool countInHeaderToo) {
    AppendRun* run = a->appendRun;
    if (!run || run->records == 0) return kSuccess;
    platform::env().setLastError(0);
    const int64_t n = writeTableRecords(a, run->firstRecord, run->bytes.data(), run->bytes.size());
    if (n == static_cast<int64_t>(run->bytes.size())) {
        const uint32_t lastInFile = run->firstRecord + run->records - 1;
        run->records = 0;
        run->bytes.clear();
        return countInHeaderToo ? countInHeader(a, lastInFile) : kSuccess;
    }
    // The records that reached the file leave the run; the others wait for the next try. A
    // journal took back what reached the file: every record waits.
    const uint32_t written =
        n > 0 && !changeRolledBack(a) ? static_cast<uint32_t>(uint64_t(n) / a->recordLength) : 0;
    run->bytes.erase(run->bytes.begin(), run->bytes.begin() + uint64_t{written} * a->recordLength);
    run->firstRecord += written;
    run->records -= written;
    raiseWriteFailure(a);
    return kFailure;
}

void followTableAfterRollBack(DBFAREA* a) {
    forgetHeldRecords(a);
    if (!a->shared) {
        // The file holds the records of the last whole change; those still in memory (the
        // append run, an appended record in the buffer) keep their numbers after them.
        recountFromFile(a);
        const AppendRun* run = a->appendRun;
        if (run && run->records > 0)
            a->recordCount = std::max(a->recordCount, run->firstRecord + run->records - 1);
        if (a->hot && a->appended) a->recordCount = std::max(a->recordCount, a->currentRecord);
    }
    if (!a->hot) {
        a->bufferValid = false;
        if (a->currentRecord > a->recordCount) setEmptyRecord(a);
    }
}

void abandonAppends(DBFAREA* a) {
    AppendRun* run = a->appendRun;
    if (!run || run->records == 0) return;
    // The header must not promise records that are not in the file.
    a->recordCount = run->firstRecord - 1;
    run->records = 0;
    run->bytes.clear();
}

void giveUpHotRecord(DBFAREA* a) {
    if (a->appended && !a->shared && a->recordCount > 0) {
        // A GoCold whose run could not be written leaves the record both hot and at the end
        // of the run: it leaves the run too, or settling would write it past the count.
        AppendRun* run = a->appendRun;
        if (run && run->records > 0 && run->firstRecord + run->records - 1 == a->recordCount) {
            --run->records;
            run->bytes.resize(size_t{run->records} * a->recordLength);
        }
        dropHeldRecords(a, a->recordCount, 1);
        --a->recordCount;
    }
    a->hot = a->appended = false;
}

namespace {

// Keeps an appended record in the run; answers false when it must be written on its own.
bool keepInRun(DBFAREA* a) {
    if (a->shared || !a->appended) return false;
    // A change that reached other files too (a memo value, keys) is written whole now: the
    // run would keep its record from the file while the rest of it is there.
    if (a->journal != nullptr && !a->journal->touchesOnly(a->tableFile)) return false;
    if (!a->appendRun) a->appendRun = new AppendRun();
    AppendRun* run = a->appendRun;
    if (run->records > 0 && run->firstRecord + run->records != a->currentRecord) return false;
    if (run->records == 0) run->firstRecord = a->currentRecord;
    run->bytes.insert(run->bytes.end(), a->recordBuffer, a->recordBuffer + a->recordLength);
    ++run->records;
    return true;
}

}  // namespace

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
    if (settleAppends(a) != kSuccess) return kFailure;
    if (!serveHeldRecord(a)) {
        platform::env().setLastError(0);
        const int64_t n = a->readRecord(a->tableFile, recordOffset(a, a->currentRecord),
                                        a->recordBuffer, a->recordLength);
        if (n != static_cast<int64_t>(a->recordLength)) {
            raiseReadFailure(a);
            return kFailure;
        }
        holdReadRecord(a);
    }
    a->positioned = true;
    a->bufferValid = true;
    a->deleted = a->recordBuffer[0] == kDeletedFlag;
    fireTableEvent(a->events, kEventRead);
    return kSuccess;
}

Status writeCurrent(DBFAREA* a, bool withEndOfFile) {
    // Only an existing record is written: the empty record never reaches the file.
    if (a->currentRecord == 0 || a->currentRecord > a->recordCount || !a->recordBuffer)
        return kFailure;
    if (keepInRun(a)) {
        dropHeldRecords(a, a->currentRecord, 1);
        a->tableCommit = true;
        fireTableEvent(a->events, kEventWritten);
        return a->appendRun->bytes.size() >= kAppendRunBytes ? settleAppends(a) : kSuccess;
    }
    if (settleAppends(a) != kSuccess) return kFailure;
    platform::env().setLastError(0);
    int64_t n = 0;
    size_t length = a->recordLength;
    if (withEndOfFile) {
        // The record and the 0x1A after it in one write, so that the file never ends without.
        std::vector<uint8_t> bytes(a->recordBuffer, a->recordBuffer + a->recordLength);
        bytes.push_back(kEndOfFile);
        length = bytes.size();
        n = writeTableRecords(a, a->currentRecord, bytes.data(), length);
    } else {
        n = writeTableRecords(a, a->currentRecord, a->recordBuffer, length);
    }
    if (n != static_cast<int64_t>(length)) {
        raiseWriteFailure(a);
        return kFailure;
    }
    a->tableCommit = true;
    // An appended record is whole with the count that covers it, in the same change: a
    // record beyond the count is damage, never a record.
    if (a->appended && !a->shared && countInHeader(a, a->currentRecord) != kSuccess)
        return kFailure;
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

bool recountFromFile(DBFAREA* a, uint64_t* fileSize) {
    uint64_t size = 0;
    if (!platform::env().size(a->tableFile, &size)) return false;
    if (fileSize) *fileSize = size;
    if (a->recordLength == 0) return true;
    const uint64_t records =
        size > a->headerLength ? (size - a->headerLength) / a->recordLength : 0;
    a->recordCount = records > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(records);
    return true;
}

bool makeRecordBuffer(DBFAREA* a) {
    std::free(a->recordBuffer);
    a->recordBuffer = static_cast<uint8_t*>(std::calloc(a->recordLength, 1));
    a->bufferValid = false;
    return a->recordBuffer != nullptr;
}

void freeMembers(DBFAREA* a) {
    endHeldRecords(a);
    delete a->appendRun;
    a->appendRun = nullptr;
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
