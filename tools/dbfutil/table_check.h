// The table file and its memo file checked byte by byte, straight from the files (read-only,
// whatever the driver would make of them): the header against the file's size, the field
// descriptors and their 0x0D, the deletion flags, the byte after the last record, and every
// memo pointer against the memo file (the value's block inside the file, its length inside
// it), and an ".fpt" memo file's next free block against its values. Records beyond the
// header's count are reported, not counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cf::dbfutil {

struct TableFindings {
    std::vector<std::string> faults;    // what breaks the format
    std::vector<std::string> warnings;  // valid, but worth knowing
    uint32_t headerCount = 0;           // the record count the header gives
    uint64_t wholeRecords = 0;          // the whole records the file holds after the header
    bool headerReadable = false;        // the header and descriptors could be read
    // The header's length is what its descriptors and their 0x0D take (with the zero byte
    // or the 263-byte area that writers put after it): only then can the records' place,
    // and so their count, be told from it.
    bool headerAgrees = false;
    // An ".fpt" memo file whose next free block does not fit it (inside its values, or far
    // past its end): where repair puts it, after the last value in use and the file's end.
    std::string memoPath;
    uint32_t memoNextFree = 0;  // as its header gives it
    uint32_t memoNextFreeMended = 0;
};

// With `locked` the table's append lock is held while the files are read, as appenders hold
// it while they add records and rewrite the header's count, so that the count and the file's
// size are seen together; a lock that cannot be had is a fault.
TableFindings checkTableFiles(const std::string& tablePath, bool locked = false);

}  // namespace cf::dbfutil
