// The table file and its memo file checked byte by byte, straight from the files (read-only,
// whatever the driver would make of them): the header against the file's size, the field
// descriptors and their 0x0D, the deletion flags, the byte after the last record, and every
// memo pointer against the memo file (the value's block inside the file, its length inside
// it). Records beyond the header's count are reported, not counted.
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
};

TableFindings checkTableFiles(const std::string& tablePath);

}  // namespace cf::dbfutil
