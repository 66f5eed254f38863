// The DBF driver's work area: the common part followed by the members of the table driver.
// Drivers that inherit from DBF append their own members after these.
//
// The engine allocates the record zero-filled, so it holds only plain data; the buffers,
// lists and texts behind its pointers are made by the driver and freed in Close or Release.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "drivers/dbf/table_format.h"
#include "engine/area.h"
#include "platform/env.h"

namespace cf {

namespace dbf {
struct TableDialect;
struct ReadAhead;
class RecordCache;
class Journal;
}  // namespace dbf

// Reads or writes a number of bytes at a file position; answers the bytes moved or -1.
using RecordReader = int64_t (*)(platform::Handle h, uint64_t offset, void* buffer, size_t length);
using RecordWriter = int64_t (*)(platform::Handle h, uint64_t offset, const void* data,
                                 size_t length);

struct DBFAREA : Area {
    uint8_t headerImage[dbf::kHeaderSize];  // the table header as read or last written
    uint16_t* fieldOffsets;                 // each field's offset in the record
    uint32_t headerLength;                  // offset of record 1
    uint32_t recordLength;                  // while fields are being added: the running length
    uint32_t recordCount;
    uint32_t currentRecord;  // record count + 1 on the empty record
    platform::Handle tableFile;
    bool hasMemo;  // the table has a ".dbt" memo file
    platform::Handle memoFile;
    bool shared;
    bool readOnly;
    bool positioned;  // the current record exists (false on the empty record)
    bool deleted;
    bool fileLocked;
    // The append lock is held across a whole operation (a shared index build): a header
    // rewrite inside it must not take the lock a second time, which the platform refuses.
    bool appendLockHeld;
    uint32_t* lockedRecords;  // record locks held, in the order they were taken
    uint16_t lockedCount;
    bool headerUpdate;  // the header must be rewritten at the next flush or close
    bool hot;           // the record buffer holds changes not yet written
    bool appended;      // the hot record is a newly appended one
    // The hot record's last write failed and was taken back, and nothing was assigned since:
    // the failure was reported, so the closing gives the change up instead of making it.
    bool hotTakenBack;
    uint8_t* recordBuffer;
    bool bufferValid;
    Relation* pendingRelation;  // the relation to catch up with before the next use
    bool tableCommit;
    bool memoCommit;
    RecordReader readRecord;
    RecordWriter writeRecord;
    Value* events;  // the eight table events, or nullptr

    // Beyond the members above, for the reports and the list.
    uint16_t lockedCapacity;
    std::string* tablePath;  // the table file's full name as opened or created
    std::string* memoPath;
    // In exclusive use, records appended one after the other that have not reached the file
    // yet: they are written in one piece (see record_io.cpp).
    struct AppendRun* appendRun;
    const dbf::TableDialect* dialect;  // what the work area's driver writes differently
    // While a sequential scan is open: the window of records read ahead (see read_ahead.h).
    dbf::ReadAhead* readAhead;
    // In exclusive use for reading and writing: the records read lately (see record_cache.h),
    // made at the first read.
    dbf::RecordCache* recordCache;
    // Opened for writing: the undo journal that every change of the table's files goes
    // through (see table_journal.h).
    dbf::Journal* journal;
    // Set by a driver with orders for the length of a pack: rebuilds every open order from the
    // packed records (the work area reading the packed copy) before the copy takes the table's
    // place, so that the rename makes the packed table and its orders whole at once.
    Status (*ordersForPackedTable)(Area* area);
    // Set by a driver with orders (with the work area or its list of orders): removes from
    // every open order the keys of records past `count`, answering false when an order could
    // not give them up (its lock not had, a damaged page, a failed write). Used when a record
    // that reached the file with its keys is taken back.
    bool (*withdrawKeysPast)(Area* area, uint32_t count);
    // In shared use: the record this work area appended last, which reached the file blank
    // and marked deleted (0 when none): it may be taken back while it is the last one.
    uint32_t sharedAppended;
    // Left to the drivers that inherit from DBF without a work area of their own: what they
    // make here they free in their Close.
    void* descendantPart;
};

inline DBFAREA* dbfArea(Area* area) {
    return static_cast<DBFAREA*>(area);
}

}  // namespace cf
