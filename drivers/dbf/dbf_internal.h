// What the DBF driver's operations share, and what the drivers that inherit from it reuse:
// raising failures, opening files with retries, reading and writing the current record,
// the record count from the file size, the lock list and the work area's buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "drivers/dbf/dbf_area.h"
#include "engine/error_launch.h"

namespace cf::dbf {

inline constexpr const char* kTableExtension = ".dbf";
inline constexpr const char* kMemoExtension = ".dbt";

// Sub-codes of the driver's failures.
inline constexpr uint16_t kSubOpenTable = 1001;
inline constexpr uint16_t kSubOpenMemo = 1002;
inline constexpr uint16_t kSubCreateTable = 1004;
inline constexpr uint16_t kSubCreateMemo = 1005;
inline constexpr uint16_t kSubRead = 1010;
inline constexpr uint16_t kSubWrite = 1011;
inline constexpr uint16_t kSubCorrupt = 1012;
inline constexpr uint16_t kSubDataType = 1020;
inline constexpr uint16_t kSubDataWidth = 1021;
inline constexpr uint16_t kSubUnlocked = 1022;
inline constexpr uint16_t kSubExclusive = 1023;
inline constexpr uint16_t kSubAppendLock = 1024;
inline constexpr uint16_t kSubReadOnly = 1025;

struct Failure {
    uint16_t genCode = 0;
    uint16_t subCode = 0;
    uint16_t flags = 0;
    uint16_t osCode = 0;
    std::string fileName;
    uint16_t tries = 0;
};

// Raises through the work area's Error operation (SEVERITY 2) and answers the outcome:
// E_RETRY, E_DEFAULT or E_BREAK.
int16_t raise(Area* area, const Failure& failure);
// The failures that carry only their codes.
void raiseSimple(Area* area, uint16_t genCode, uint16_t subCode, uint16_t flags = 0);
// A short transfer of the table file: GENCODE 23 or 24 with the code of the failed call.
void raiseReadFailure(DBFAREA* area);
void raiseWriteFailure(DBFAREA* area, const std::string& fileName = {});
void raiseCorruption(DBFAREA* area, bool withFileName);
// Operations that need the table to themselves: in shared use GENCODE 37, read-only 39.
Status refuseUnlessExclusiveWritable(Area* area);

// Opens or creates a file of the table, raising GENCODE 21 (opening) or 20 (creating) with
// the sub-code while the handler answers retry. kInvalidHandle when the handler gave up.
// A memo file is looked for beside its table only, never along the search path.
// Runs attempt until it gives a handle, raising genCode with the sub-code and the path that
// attempt left in *path while the handler answers retry. kInvalidHandle when it gave up.
platform::Handle withRetry(Area* area, uint16_t genCode, uint16_t subCode, const std::string* path,
                           const std::function<platform::Handle()>& attempt);
platform::Handle openWithRetry(Area* area, std::string_view name, std::string_view extension,
                               platform::Access access, platform::Share share, uint16_t subCode,
                               std::string* path, bool searchPath = true);
platform::Handle createWithRetry(Area* area, std::string_view name, std::string_view extension,
                                 uint16_t subCode, std::string* path);

// The header as it is written now: today's date, the work area's count and lengths.
void buildCurrentHeader(const DBFAREA* area, uint8_t* bytes);
// The same header with another record count.
void buildHeaderCounting(const DBFAREA* area, uint32_t count, uint8_t* bytes);
// Builds the field list from the descriptors (SetFieldExtent, then AddField for each) and
// restores the header's record length; raises the corruption failure for descriptors that
// cannot be used.
Status readFields(DBFAREA* area);
// At open, after the fields: a header whose records would lie past the end of the file is
// corruption (raised with the file's name; nothing is changed); whole records beyond the
// count are counted.
Status checkAgainstFileSize(DBFAREA* area);

uint64_t recordOffset(const DBFAREA* area, uint32_t recNo);
// Repositions through the pending relation, when one is set.
Status catchUp(DBFAREA* area);
// Reads the current record into the buffer unless the buffer holds it already.
Status readCurrent(DBFAREA* area);
// Writes the buffer as the current record; withEndOfFile when it is the last record of the
// file (under the append lock in shared use), followed by the 0x1A in the same write.
Status writeCurrent(DBFAREA* area, bool withEndOfFile = false);
// Writes the records appended in exclusive use that wait in the append run. Every operation
// that reads the table file, cuts it, rewrites its header or commits it comes here first. A
// failed write is raised and the records that did not reach the file stay in the run for the
// next try, as a hot record stays hot. Once the run is in the file, the header counts it
// (unless the caller writes the header itself next).
Status settleAppends(DBFAREA* area, bool countInHeaderToo = true);
// Whether appended records wait in the run to be written.
bool appendsToSettle(const DBFAREA* area);
// After the table's journal put the file back as the last whole change left it: the records
// held are dropped and the count follows the file (and what still waits in memory).
void followTableAfterRollBack(DBFAREA* area);
// Gives up the records of the run (the table is closing and they cannot be written): they
// are no longer counted.
void abandonAppends(DBFAREA* area);
// Gives up the change of the hot record (it could not be written, or it is taken back): an
// appended record of exclusive use is no longer counted, nor kept in the append run.
void giveUpHotRecord(DBFAREA* area);
// The work area on no existing record: record count + 1, blanks, BOF and EOF.
void setEmptyRecord(DBFAREA* area);
// The record count taken from the file size (shared use: others may have appended).
// With `fileSize`, the size the count was taken from goes there too; false when the size
// could not be had.
bool recountFromFile(DBFAREA* area, uint64_t* fileSize = nullptr);

bool holdsRecordLock(const DBFAREA* area, uint32_t recNo);
// False when the list cannot grow.
bool addLockedRecord(DBFAREA* area, uint32_t recNo);
void dropLockedRecord(DBFAREA* area, uint32_t recNo);
// Takes record n's lock and lists it; false when not granted or the list cannot grow.
bool lockAndList(DBFAREA* area, uint32_t recNo);
// Releases every record lock and the file lock, without writing anything back.
void releaseAllLocks(DBFAREA* area);

// Writes the header after a change: in shared use under the append lock with the record
// count taken again from the file size; when endOfFile is set (always in exclusive use
// at flush, and at close), with the 0x1A after the last record and the file cut there.
Status rewriteHeader(DBFAREA* area, bool endOfFile);
// In exclusive use, or in shared use under the append lock: the header, the 0x1A right after
// the last record, and the file cut after it, in the order that keeps every record the
// header counts in the file at every moment.
Status writeHeaderAndEnd(DBFAREA* area);
Status commitFiles(DBFAREA* area);

bool makeRecordBuffer(DBFAREA* area);
// Frees the record buffer, the field offsets, the lock list, the events and the names.
void freeMembers(DBFAREA* area);

}  // namespace cf::dbf
