// The life of a DBF work area: made, opened, flushed, closed and released.
#include <cstring>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"
#include "drivers/dbf/file_names.h"
#include "drivers/dbf/journal.h"
#include "drivers/dbf/table_dialect.h"
#include "drivers/dbf/table_journal.h"
#include "engine/net_locks.h"
#include "engine/table_events.h"

namespace cf {

using namespace dbf;

namespace {

int64_t plainRead(platform::Handle h, uint64_t offset, void* buffer, size_t length) {
    return platform::env().read(h, offset, buffer, length);
}

int64_t plainWrite(platform::Handle h, uint64_t offset, const void* data, size_t length) {
    return platform::env().write(h, offset, data, length);
}

void closeHandle(platform::Handle* h) {
    if (*h == platform::kInvalidHandle) return;
    platform::env().close(*h);
    *h = platform::kInvalidHandle;
}

void takeTableEvents(DBFAREA* a) {
    const std::array<Value, kTableEventCount> pending = takePendingTableEvents();
    a->events = new Value[kTableEventCount];
    for (int i = 0; i < kTableEventCount; ++i)
        a->events[i] = pending[static_cast<size_t>(i)];
}

// Opens the files and reads the header and fields; the work area is bound last.
Status openFiles(DBFAREA* a, const OpenInfo& info) {
    const auto access = a->readOnly ? platform::Access::ReadOnly : platform::Access::ReadWrite;
    const auto share = a->shared ? platform::Share::Shared : platform::Share::Exclusive;
    a->tablePath = new std::string();
    a->tableFile = openWithRetry(a, info.fileName, kTableExtension, access, share, kSubOpenTable,
                                 a->tablePath);
    if (a->tableFile == platform::kInvalidHandle) return kFailure;
    // A change that a killed writer left half made is taken back before anything is read.
    const auto reopen = [&] {
        const std::string opened = *a->tablePath;
        return openWithRetry(a, opened, kTableExtension, access, share, kSubOpenTable,
                             a->tablePath);
    };
    if (!playBackAtOpen(a, reopen)) {
        if (a->tableFile == platform::kInvalidHandle) return kFailure;
        raiseWriteFailure(a, journalPathOf(*a->tablePath));
        return kFailure;
    }
    if (__dbfReadHeader(a) != kSuccess) return kFailure;
    if (a->hasMemo) {
        const TableDialect& dialect = dialectOf(a);
        a->memoPath = new std::string();
        a->memoFile =
            openWithRetry(a, files::replaceExtension(*a->tablePath, dialect.memoExtension),
                          dialect.memoExtension, access, share, kSubOpenMemo, a->memoPath, false);
        if (a->memoFile == platform::kInvalidHandle) return kFailure;
        if (dialect.memoOpened && dialect.memoOpened(a) != kSuccess) return kFailure;
    }
    if (readFields(a) != kSuccess) return kFailure;
    return checkAgainstFileSize(a);
}

}  // namespace

Status __dbfNew(Area* area) {
    const Status s = __dbfSuper.get<Slot::New>()(area);
    DBFAREA* a = dbfArea(area);
    a->tableFile = a->memoFile = platform::kInvalidHandle;
    a->recordLength = 1;
    a->dialect = &kDbfDialect;
    a->readRecord = &plainRead;
    a->writeRecord = &plainWrite;
    return s;
}

Status __dbfStructSize(Area*, uint16_t* size) {
    static_assert(sizeof(DBFAREA) <= UINT16_MAX);
    *size = sizeof(DBFAREA);
    return kSuccess;
}

Status __dbfOpen(Area* area, const OpenInfo* info) {
    DBFAREA* a = dbfArea(area);
    OpenInfo opening = *info;
    if (opening.alias.empty()) opening.alias = files::baseName(info->fileName);
    a->shared = info->shared;
    a->readOnly = info->readOnly;
    Status s = openFiles(a, opening);
    if (s == kSuccess) s = __dbfSuper.get<Slot::Open>()(area, &opening);
    if (s == kSuccess && !makeRecordBuffer(a)) s = kFailure;
    if (s == kSuccess) startJournal(a);
    if (s != kSuccess) {
        call<Slot::Close>(area);
        return kFailure;
    }
    takeTableEvents(a);
    fireTableEvent(a->events, kEventOpened);
    return call<Slot::GoTop>(area);
}

Status __dbfFlush(Area* area) {
    DBFAREA* a = dbfArea(area);
    ChangeScope change(area);
    Status s = call<Slot::GoCold>(area);
    // While the current record could not be written, the header keeps the old count: in
    // exclusive use it would count an appended record that the file does not hold.
    if (s == kSuccess && a->headerUpdate) s = rewriteHeader(a, !a->shared);
    const Status committed = commitFiles(a);
    return change.end(s != kSuccess ? s : committed);
}

Status __dbfClose(Area* area) {
    DBFAREA* a = dbfArea(area);
    closeAfterTakenBackChange(area);
    call<Slot::ClearRel>(area);
    a->pendingRelation = nullptr;
    if (a->tableFile != platform::kInvalidHandle) {
        if (call<Slot::GoCold>(area) != kSuccess) {
            // The failure was raised; the change is given up. A record appended in exclusive
            // use that never reached the file must not be counted, or the header would
            // promise a record that is not there.
            giveUpHotRecord(a);
        }
        call<Slot::Unlock>(area, uint32_t{0});
        if (settleAppends(a) != kSuccess) abandonAppends(a);
        if (a->headerUpdate) rewriteHeader(a, true);
        commitFiles(a);
        closeHandle(&a->tableFile);
    }
    closeHandle(&a->memoFile);
    fireTableEvent(a->events, kEventClosed);
    freeMembers(a);
    // The files are closed whatever failed (each failure was raised), so that the work area
    // can be released.
    return __dbfSuper.get<Slot::Close>()(area);
}

Status __dbfRelease(Area* area) {
    DBFAREA* a = dbfArea(area);
    // The order files close after the table: the journal guards them until here.
    endJournal(a);
    closeHandle(&a->tableFile);
    closeHandle(&a->memoFile);
    freeMembers(a);
    return __dbfSuper.get<Slot::Release>()(area);
}

namespace dbf {

namespace {

uint64_t endOfRecords(const DBFAREA* a) {
    return a->headerLength + uint64_t{a->recordCount} * a->recordLength;
}

Status writeEndOfFileByte(DBFAREA* a, uint64_t at) {
    const uint8_t eof = kEndOfFile;
    platform::env().setLastError(0);
    if (platform::env().write(a->tableFile, at, &eof, 1) != 1) {
        raiseWriteFailure(a, *a->tablePath);
        return kFailure;
    }
    a->tableCommit = true;
    return kSuccess;
}

Status cutAt(DBFAREA* a, uint64_t size) {
    platform::env().setLastError(0);
    if (!platform::env().truncate(a->tableFile, size)) {
        raiseWriteFailure(a, *a->tablePath);
        return kFailure;
    }
    a->tableCommit = true;
    return kSuccess;
}

}  // namespace

// A table that grew gets its end first and its count last; one that shrank (emptied, or
// appended records given up) gets its count first, then loses the records beyond it. The
// header is written even when the end could not be: it is rewritten in place and counts
// only records that are in the file.
Status writeHeaderAndEnd(DBFAREA* a) {
    const uint64_t end = endOfRecords(a);
    uint64_t size = 0;
    if (!platform::env().size(a->tableFile, &size)) size = end + 1;
    if (size > end + 1) {
        // Without the lower count on the file, cutting would leave a count beyond the records.
        Status s = __dbfWriteHeader(a);
        if (s == kSuccess) s = cutAt(a, end);
        if (s == kSuccess) s = writeEndOfFileByte(a, end);
        return s;
    }
    Status s = writeEndOfFileByte(a, end);
    if (s == kSuccess) s = cutAt(a, end + 1);
    const Status header = __dbfWriteHeader(a);
    return s != kSuccess ? s : header;
}

namespace {

// In shared use, under the append lock, with the file's size that the count was just taken
// from: a file that ends right after its last record (an append whose 0x1A could not follow
// it) gets its 0x1A. Bytes after the last whole record (another program's append cut short)
// are left as they are.
void endSharedFile(DBFAREA* a, uint64_t size) {
    if (size == endOfRecords(a)) writeEndOfFileByte(a, size);
}

// In shared use, under the append lock, once the count follows the file: whether the file
// already holds the header that would be written now (a change that appended nothing, on a
// day the header already names), so that rewriting it would only cost a journal entry, a
// write and a commit. The file is looked at only when the header to write is the one last
// read or written; any other is written without a look.
bool headerOnFileIsCurrent(DBFAREA* a) {
    uint8_t bytes[kHeaderSize];
    buildCurrentHeader(a, bytes);
    if (std::memcmp(bytes, a->headerImage, kHeaderSize) != 0) return false;
    uint8_t onFile[kHeaderSize];
    if (platform::env().read(a->tableFile, 0, onFile, kHeaderSize) !=
            static_cast<int64_t>(kHeaderSize) ||
        std::memcmp(onFile, bytes, kHeaderSize) != 0) {
        return false;
    }
    a->headerUpdate = false;
    return true;
}

}  // namespace

Status rewriteHeader(DBFAREA* a, bool endOfFile) {
    // The header counts only records that are in the file.
    if (settleAppends(a, false) != kSuccess) return kFailure;
    if (!a->shared) return endOfFile ? writeHeaderAndEnd(a) : __dbfWriteHeader(a);
    // Without the lock another process may be appending, and the count taken now be stale.
    const bool held = a->appendLockHeld;
    // The change before is whole and its locks given up before the append lock is waited
    // for (its holder may be waiting for them); the header is whole before it is given up.
    if (!held) wholeBeforeLocking(a);
    if (!held && dialectOf(a).lockForHeader(a->tableFile) == 0) return kFailure;
    if (!held) playBackDeadWriters(a);
    uint64_t size = 0;
    if (recountFromFile(a, &size)) endSharedFile(a, size);
    const Status s = headerOnFileIsCurrent(a) ? kSuccess : __dbfWriteHeader(a);
    if (!held) {
        wholeBeforeLocking(a);
        __netaunl(a->tableFile);
    }
    return s;
}

Status commitFiles(DBFAREA* a) {
    // Appended records still in the run are settled by the header's rewrite, which comes
    // first wherever records were appended.
    Status s = kSuccess;
    auto commit = [&](platform::Handle h, bool* mark, const std::string* path) {
        if (!*mark || h == platform::kInvalidHandle) return;
        platform::env().setLastError(0);
        if (platform::env().commit(h)) {
            *mark = false;
        } else {
            raiseWriteFailure(a, path ? *path : std::string());
            s = kFailure;
        }
    };
    commit(a->tableFile, &a->tableCommit, a->tablePath);
    commit(a->memoFile, &a->memoCommit, a->memoPath);
    return s;
}

}  // namespace dbf
}  // namespace cf
