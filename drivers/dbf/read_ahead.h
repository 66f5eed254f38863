// Reading ahead while a visit goes through the table's records in ascending order (the
// bulk build of an index order). Reading each record on its own costs a system call per
// record; while a SequentialScan is open on a work area, readCurrent serves the records from
// a window of consecutive records read in one piece through the table's read routine, and
// reads the next window when the visit passes the end of this one.
//
// The window never holds bytes that differ from the file as this work area left it: every
// write of a record, settled append run, pack and zap empties it (held_records.h is where the
// record routines report those), a change of the record count empties it before it is used
// again, and closing the table ends the scan. A window read that fails or comes up short is
// not used: the records are read one by one again, so that a failure is reported exactly as
// without the scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/dbf/dbf_area.h"

namespace cf::dbf {

// The size of one window read: as many whole records as fit, at least one.
inline constexpr size_t kReadAheadBytes = 256 * 1024;

struct ReadAhead {
    DBFAREA* area = nullptr;  // nullptr once the table closed under the scan
    std::vector<uint8_t> bytes;
    uint32_t firstRecord = 0;
    uint32_t records = 0;      // in the window; 0 when empty
    uint32_t recordCount = 0;  // the table's count when the window was read
    // After a window read that failed: records up to this one are read one by one.
    uint32_t singlyUntil = 0;
};

// Records per window for records of this length.
uint32_t readAheadRecords(uint32_t recordLength);

// Reads ahead on the work area while it lives. Scans do not nest: a scan opened while
// another is open on the same work area does nothing.
class SequentialScan {
public:
    explicit SequentialScan(DBFAREA* area);
    ~SequentialScan();
    SequentialScan(const SequentialScan&) = delete;
    SequentialScan& operator=(const SequentialScan&) = delete;

private:
    ReadAhead state_;
    bool owner_ = false;
};

// Copies the current record into the record buffer from the window, reading the next window
// first when the visit has reached its end. False when the record must be read on its own
// (no scan, a record out of the window's way, a window read that failed).
bool serveFromReadAhead(DBFAREA* area);

// The current record's bytes for a visit that only looks at them (the key of an order
// build): the record buffer when it holds the record (with any changes made to it), else the
// record's place in the window, which saves copying every record into the buffer. nullptr
// when the record must be read through readCurrent: no scan, appends still to be written, a
// read event to run, a record out of the window's way or a window read that failed.
const uint8_t* peekCurrentRecord(DBFAREA* area);
// The current record's bytes for such a visit: peeked where they can be, else read into the
// record buffer; nullptr when the read fails.
const uint8_t* currentRecordBytes(DBFAREA* area);

// Empties the window: the table's records are about to change.
void forgetReadAhead(DBFAREA* area);

// Ends the scan from the table's side: the table is closing.
void endReadAhead(DBFAREA* area);

}  // namespace cf::dbf
