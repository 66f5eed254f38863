// A read-only map of an open file, through which reads are answered by copying the bytes out
// of the system's file cache in place, without one system call per read. Every write still
// goes through pwrite into the same file cache, so the map sees each write at once, whoever
// made it, and the order of the writes is untouched.
//
// Only reads that lie inside the file now are answered from the map (see map_fault.h: each
// copy proves that the page after it is still in the file); any other read, and every read of
// a file that is not mapped, goes to the system as before, with the same results:
//   - files on network file systems are never mapped (their clients' caches and another
//     machine's writes meet only at the coherence points of the locks, which act on reads);
//   - a file is mapped after a few reads, so files read once or twice cost no map;
//   - a failed map (no address space left, a file too large) leaves the file unmapped;
//   - reads near the file's end, where the page after them is not in the file, are read;
//   - long reads (a scan reading ahead) are read: the call costs little beside their copy.
// The map reaches well past the file's size and is made larger (as it grows, by doubling) only
// when a read falls past it, not at every append. The pages that reads touched stay mapped
// until the handle closes: they are the system's file cache, which the reads filled before as
// well, shared and given back by the system when it needs the room; the process counts them
// as resident, but they are none of its own memory. Letting them go early would make every
// read of a page after that a page fault, dearer than the read it replaces.
//
// Not thread-safe, as the environment that owns it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cf::platform {

class FileMap {
public:
    // Copies length bytes at offset into buffer when they lie inside the file now; false
    // when the caller must read them from the file itself.
    bool read(int fd, uint64_t offset, void* buffer, size_t length);
    // The file was cut by this handle: its size is asked again before the next copy.
    void forgetSize() { knownSize_ = 0; }
    // Unmaps; before the descriptor closes.
    void release();

    bool mapped() const { return base_ != nullptr; }

private:
    bool start(int fd);
    bool refreshSize(int fd);
    bool cover(int fd, uint64_t end);

    const uint8_t* base_ = nullptr;
    size_t capacity_ = 0;
    // The file's size when last asked: a copy whose probe falls before it needs no question.
    uint64_t knownSize_ = 0;
    uint32_t reads_ = 0;
    bool refused_ = false;
};

}  // namespace cf::platform
