// What a driver that inherits DBF reads and writes differently in the table file and beside
// it: the version byte of a table with a memo file, the memo file's extension and header, the
// "F" field type, and the lock taken for a header rewrite in shared use. Everything else of
// the table file is DBF's.
//
// A work area points to the dialect of the driver that opened or created it; New installs
// DBF's own (".dbt", version 0x83), and a driver with another memo file installs its own
// before its Open or Create reaches DBF's.
#pragma once

#include <cstdint>

#include "engine/status.h"
#include "platform/env.h"

namespace cf {

struct DBFAREA;

namespace dbf {

struct TableDialect {
    uint8_t versionWithMemo;    // byte 0 of a table that has a memo file
    const char* memoExtension;  // the memo file beside the table
    // A field of no known type with the sub-type "F" or "f" is created as an "F" field (else
    // "U"). Reading knows "F" descriptors in every dialect: numeric fields of sub-type "F".
    bool floatFields;
    // Takes the table's append lock before the header is rewritten in shared use; 0 when it
    // was not obtained, and the header is then left as it is.
    int (*lockForHeader)(platform::Handle table);
    // Reads what the driver needs from a memo file just opened; raises and fails when the file
    // cannot be used. Null when there is nothing to read.
    Status (*memoOpened)(DBFAREA* area);
    // Writes the header of a memo file just created; false when the write came up short.
    bool (*writeCreatedMemo)(DBFAREA* area);
    // Writes the header of the memo file emptied with the table and cuts the file after it.
    bool (*emptyMemo)(DBFAREA* area);
};

extern const TableDialect kDbfDialect;

// The work area's dialect (DBF's for a record that New has not seen).
const TableDialect& dialectOf(const DBFAREA* area);

}  // namespace dbf
}  // namespace cf
