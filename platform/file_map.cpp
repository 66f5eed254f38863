#include "platform/file_map.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "platform/file_system_kind.h"
#include "platform/map_fault.h"

namespace cf::platform {

namespace {

// Reads of a handle before its file is mapped.
constexpr uint32_t kReadsBeforeMap = 8;
// The smallest map, and the largest file mapped: beyond it the map would take more than a
// fair share of the address space.
constexpr uint64_t kSmallestMap = uint64_t{1} << 20;
constexpr uint64_t kLargestMappedFile = uint64_t{1} << 40;
// Reads longer than this go to the system: its call costs little beside the copy of so many
// bytes, and its copy needs no page tables of this process (a scan reading ahead would map
// the whole file into the process's resident memory for nothing).
constexpr size_t kLargestCopiedRead = 64 * 1024;

uint64_t pageSize() {
    static const uint64_t size = [] {
        const long n = ::sysconf(_SC_PAGESIZE);
        return n > 0 ? static_cast<uint64_t>(n) : uint64_t{4096};
    }();
    return size;
}

uint64_t roundUp(uint64_t n, uint64_t page) {
    return (n + page - 1) / page * page;
}

// Room for the file to double before the map must grow.
uint64_t capacityFor(uint64_t size) {
    return roundUp(std::max(kSmallestMap, size * 2), pageSize());
}

}  // namespace

bool FileMap::refreshSize(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return false;
    knownSize_ = static_cast<uint64_t>(status.st_size);
    return true;
}

bool FileMap::start(int fd) {
    // A file whose file system cannot be told is treated as a network one: never mapped.
    if (isOnNetworkFileSystem(fd, true) || !refreshSize(fd)) {
        refused_ = true;
        return false;
    }
    // An empty or tiny file is asked again after the next few reads.
    if (knownSize_ < pageSize()) {
        reads_ = 0;
        return false;
    }
    return cover(fd, knownSize_);
}

// Makes the map reach past end.
bool FileMap::cover(int fd, uint64_t end) {
    if (end > kLargestMappedFile || end > std::numeric_limits<size_t>::max() / 4) {
        release();
        refused_ = true;
        return false;
    }
    const size_t capacity = static_cast<size_t>(capacityFor(end));
    void* at = base_ == nullptr
                   ? ::mmap(nullptr, capacity, PROT_READ, MAP_SHARED, fd, 0)
                   : ::mremap(const_cast<uint8_t*>(base_), capacity_, capacity, MREMAP_MAYMOVE);
    if (at == MAP_FAILED) {
        release();
        refused_ = true;
        return false;
    }
    base_ = static_cast<const uint8_t*>(at);
    capacity_ = capacity;
    return true;
}

bool FileMap::read(int fd, uint64_t offset, void* buffer, size_t length) {
    if (refused_ || length == 0 || length > kLargestCopiedRead) return false;
    if (base_ == nullptr && (++reads_ < kReadsBeforeMap || !start(fd))) return false;
    const uint64_t page = pageSize();
    if (offset > kLargestMappedFile || length > kLargestMappedFile - offset) return false;
    // The page after the bytes, which the copy touches to prove that they are in the file.
    const uint64_t probe = roundUp(offset + length, page);
    // Bytes in the last page of the file as known are read (one call, as a read past the size
    // would need anyway); only bytes past the known size ask whether the file grew.
    if (probe >= knownSize_ &&
        (offset + length <= knownSize_ || !refreshSize(fd) || probe >= knownSize_))
        return false;
    if (probe >= capacity_ && !cover(fd, knownSize_)) return false;
    if (!copyFromMap(buffer, base_ + offset, length, base_ + probe)) {
        // Cut short by another program: the read that follows reports what is left, and the
        // size is asked again before the next copy.
        knownSize_ = 0;
        return false;
    }
    return true;
}

void FileMap::release() {
    if (base_ != nullptr) ::munmap(const_cast<uint8_t*>(base_), capacity_);
    base_ = nullptr;
    capacity_ = 0;
}

}  // namespace cf::platform
