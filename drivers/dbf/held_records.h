// Copies of the table's records that a work area holds in memory, so that reading a record
// again costs no system call: the window of an open sequential scan (read_ahead.h) and, for
// a table opened exclusively for reading and writing, the records read lately
// (record_cache.h).
//
// Neither may ever give bytes that differ from the file as this work area left it, so the
// record routines tell this one place everything that happens to the records in the file:
// - a record read whole from the file is held (by the cache from its second read on); a read
//   that failed is not;
// - every write of record bytes goes through writeTableRecords: the copies of the records it
//   wrote whole take the new bytes, the others it touched are dropped, and a write that did
//   not give every byte drops every record it touched;
// - appended records that wait to be written are dropped when they change;
// - pack, zap and the table sort drop everything, a record count that went down drops the
//   records beyond the end, and closing the table ends both holders.
// A table opened shared or read-only holds no record beyond a scan's window: another program
// may change the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/dbf/dbf_area.h"

namespace cf::dbf {

// Copies the current record into the record buffer from a holder; false when it must be read
// from the file.
bool serveHeldRecord(DBFAREA* area);
// The current record was just read whole from the file into the record buffer.
void holdReadRecord(DBFAREA* area);
// Writes `length` bytes at the start of record `first` (they may run on over the following
// records) with the work area's record writer; answers what the writer answered.
int64_t writeTableRecords(DBFAREA* area, uint32_t first, const void* data, size_t length);
// The records from `first` on, `count` of them, change without being written now.
void dropHeldRecords(DBFAREA* area, uint32_t first, uint32_t count);
// Every record may change: nothing held is kept.
void forgetHeldRecords(DBFAREA* area);
// The table is closing: both holders end.
void endHeldRecords(DBFAREA* area);

}  // namespace cf::dbf
