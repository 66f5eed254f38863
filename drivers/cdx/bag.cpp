/*
 * Moves bytes between an order bag and its file, and keeps what the bag remembers of that file in
 * step: its size, its size on disk and its first header page. Transfers go through the bag's own
 * read and write pointers. A write that succeeds updates the remembered values; one that fails
 * records the error and drops them. Inside a cache bracket a header change may wait in memory
 * until writeBackFileHeader, and readDirect lays it over what it reads meanwhile.
 */
#include "drivers/cdx/bag.h"

#include <algorithm>
#include <cstring>

#include "drivers/cdx/cdx_layout.h"
#include "drivers/cdx/page_cache.h"

namespace cf::cdx {
namespace {

int64_t plainRead(platform::Handle h, uint64_t offset, void* buffer, size_t length) {
    return platform::env().read(h, offset, buffer, length);
}

int64_t plainWrite(platform::Handle h, uint64_t offset, const void* data, size_t length) {
    return platform::env().write(h, offset, data, length);
}

}  // namespace

void releaseCachedPages(PageCache& cache);

Bag::Bag() : read(&plainRead), write(&plainWrite) {}

Bag::~Bag() {
    releaseCachedPages(cache);
}

bool readDirect(Bag& bag, uint64_t offset, void* buffer, size_t length) {
    if (bag.read(bag.file, offset, buffer, length) != static_cast<int64_t>(length)) return false;
    // A header change that waits for the cache end is part of what the file holds.
    const HeldFile& held = bag.held;
    if (held.headerChanged && holdsFile(bag) && offset < kPageSize) {
        // Only the part inside the first page is replaced: 100 bytes read at offset 500 take 12
        // from the held header (512 - 500).
        const size_t covered = std::min<uint64_t>(length, kPageSize - offset);
        std::memcpy(buffer, held.header + offset, covered);
    }
    return true;
}

void noteWriteFailure(Bag& bag) {
    if (bag.writeFailed) return;  // the first failure's code is the one reported
    bag.writeFailed = true;
    bag.writeError = platform::env().lastError();
}

static_assert(sizeof(HeldFile::header) == kPageSize);

bool writeDirect(Bag& bag, uint64_t offset, const void* data, size_t length) {
    // Done before the write, since even a failed one may have changed part of the range.
    forgetPages(bag, offset, length);
    // Cleared so that a short write that sets no error is not recorded with an older failure's
    // code.
    platform::env().setLastError(0);
    if (bag.write(bag.file, offset, data, length) != static_cast<int64_t>(length)) {
        noteWriteFailure(bag);
        forgetHeldFile(bag);
        return false;
    }
    noteWrittenTo(bag, offset + length);
    bag.changed = true;
    bag.failureReported = false;
    HeldFile& held = bag.held;
    // The held header takes the bytes written over it: the later write is the file's.
    if (held.headerHeld && offset < kPageSize) {
        const size_t covered = std::min<uint64_t>(length, kPageSize - offset);
        std::memcpy(held.header + offset, data, covered);
    }
    if (held.sizeHeld) held.size = std::max(held.size, offset + length);
    return true;
}

uint64_t bagFileSize(Bag& bag) {
    HeldFile& held = bag.held;
    if (held.sizeHeld && remembersFile(bag)) return held.size;
    uint64_t size = 0;
    if (!platform::env().size(bag.file, &size)) return 0;
    if (remembersFile(bag)) {
        held.size = size;
        held.sizeHeld = true;
    }
    return size;
}

uint64_t bagDiskSize(Bag& bag) {
    HeldFile& held = bag.held;
    if (held.diskSizeHeld && holdsFile(bag)) return held.diskSize;
    // A shared bag writes the pages it adds at once (see allocatePage): the size it took
    // under its lock, kept up to date by its writes, is the size on disk.
    if (!holdsFile(bag) && remembersFile(bag) && held.sizeHeld) return held.size;
    uint64_t size = 0;
    if (!platform::env().size(bag.file, &size)) return UINT64_MAX;
    // In a shared bag the flag stays false, so this answer is not reused.
    held.diskSizeHeld = holdsFile(bag);
    held.diskSize = size;
    return size;
}

void noteWrittenTo(Bag& bag, uint64_t end) {
    HeldFile& held = bag.held;
    if (held.diskSizeHeld) held.diskSize = std::max(held.diskSize, end);
}

void growHeldFile(Bag& bag, uint64_t size) {
    // The disk size stays behind on purpose: grown from 2048 to 2560, the file still counts as
    // 2048 on disk until noteWrittenTo.
    if (bagFileSize(bag) < size) bag.held.size = size;
}

bool truncateBag(Bag& bag, uint64_t size) {
    // This length reaches the end of the offset range without size + length overflowing.
    forgetPages(bag, size, UINT64_MAX - size);
    if (platform::env().truncate(bag.file, size)) {
        if (bag.held.sizeHeld) bag.held.size = size;
        if (bag.held.diskSizeHeld) bag.held.diskSize = size;
        return true;
    }
    noteWriteFailure(bag);
    forgetHeldFile(bag);
    return false;
}

void cutBack(Bag& bag, uint64_t size) {
    const bool failed = bag.writeFailed;
    const uint16_t code = bag.writeError;
    truncateBag(bag, size);
    // Puts back the state from before the cut, so a failed cut is not reported in place of the
    // first failure, nor on its own.
    bag.writeFailed = failed;
    bag.writeError = code;
}

bool readFileHeader(Bag& bag, uint8_t* page) {
    HeldFile& held = bag.held;
    if (held.headerHeld && remembersFile(bag)) {
        std::memcpy(page, held.header, kPageSize);
        return true;
    }
    if (!readDirect(bag, 0, page, kPageSize)) return false;
    if (remembersFile(bag)) {
        std::memcpy(held.header, page, kPageSize);
        held.headerHeld = true;
    }
    return true;
}

bool changeFileHeader(Bag& bag, const uint8_t* page) {
    HeldFile& held = bag.held;
    // Outside a bracket no cache end would follow to write a held header.
    if (!holdsFile(bag) || bag.cache.level == 0) return writeDirect(bag, 0, page, kPageSize);
    std::memcpy(held.header, page, kPageSize);
    held.headerHeld = true;
    held.headerChanged = true;
    return true;
}

bool writeBackFileHeader(Bag& bag) {
    HeldFile& held = bag.held;
    if (!held.headerChanged) return true;
    // Cleared first, so that if the write fails forgetHeldFile drops the header too and the next
    // read goes to the file.
    held.headerChanged = false;
    uint8_t page[kPageSize];
    // A copy, because writeDirect copies its data into held.header and memcpy must not overlap.
    std::memcpy(page, held.header, kPageSize);
    return writeDirect(bag, 0, page, kPageSize);
}

void forgetHeldFile(Bag& bag) {
    HeldFile& held = bag.held;
    held.sizeHeld = false;
    held.diskSizeHeld = false;
    // A changed header is still to be written: the pages of the operation rely on it.
    if (!held.headerChanged) held.headerHeld = false;
}

}  // namespace cf::cdx
