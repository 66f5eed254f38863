// The table of files open through the POSIX environment. A Handle is an id into this table,
// never a descriptor: a handle that was closed stays unknown forever (ids are not reused
// until the 32-bit range wraps), so a stale handle fails instead of reaching whatever file
// the system later gave the same descriptor. Ids start at 1, so the zero of a zero-filled
// work-area record is no live handle either.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/env.h"
#include "platform/file_map.h"

namespace cf::platform {

struct ByteRange {
    uint64_t offset = 0;
    uint64_t length = 0;

    bool overlaps(const ByteRange& other) const {
        return offset < other.offset + other.length && other.offset < offset + length;
    }
    bool operator==(const ByteRange&) const = default;
};

struct OpenFile {
    int fd = -1;
    Access access = Access::ReadOnly;
    // The descriptor was opened for writing (true also for an exclusive read-only open that
    // could take its share lock through a writable descriptor). Decides the kind of
    // byte-range lock: the system grants write locks only through writable descriptors.
    bool fdWritable = false;
    // The byte ranges this handle has locked; they never overlap one another.
    std::vector<ByteRange> held;
    // Answers the reads it can from a map of the file; released when the handle closes.
    FileMap readMap;
};

class HandleTable {
public:
    Handle add(const OpenFile& file);
    // nullptr for a handle that is not open.
    OpenFile* find(Handle h);
    void erase(Handle h);

private:
    std::unordered_map<Handle, OpenFile> files_;
    Handle next_ = 1;
};

}  // namespace cf::platform
