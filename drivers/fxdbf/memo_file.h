// Values in an open ".fpt" memo file (layout in fpt_format.h): their length, their data, and
// their placement.
//
// Reading checks every value against the file: a value whose data would reach beyond the end
// of the file is corruption, never a length to allocate. A pointer at which no value header
// can be read (fewer than 8 bytes there) holds no value: its length is 0.
//
// Writing places a value in the blocks of the old one when it needs no more of them, else at
// the next free block, which is read from the file header every time (other processes place
// values too) and advanced before the value is written. In shared use both happen under the
// memo file's lock (lock_timeout.h). Whatever fails, the caller keeps the old pointer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "drivers/fxdbf/fpt_format.h"
#include "platform/env.h"

namespace cf::fpt {

struct MemoFile {
    platform::Handle handle = platform::kInvalidHandle;
    uint16_t blockSize = 0;  // never 0 for an open file
    bool shared = false;
};

enum class Result {
    Ok,
    ReadFailed,   // the system failed a read
    Corrupt,      // a value reaches beyond the end of the file, or the file header's next free
                  // block does not fit the file (nothing was written)
    WriteFailed,  // the value was not stored: a short read of the file header, a short write,
                  // a file full
    NotLocked,    // the lock was not obtained and the handler gave up (already reported)
};

// The header of the value at `pointer` and where it starts; *found is false when fewer than
// 8 bytes are there.
Result readValueHeader(const MemoFile& memo, uint64_t pointer, ValueHeader* header,
                       uint64_t* offset, bool* found);

// The length of the value at `pointer`: 0 for pointer 0 or no value there; the stored length
// for text (type 1); 1 for a value of any other type.
Result valueLength(const MemoFile& memo, uint64_t pointer, uint32_t* length);

// Fills the start of `buffer` with the first min(buffer size, stored length) data bytes of the
// value at `pointer`; pointer 0, an empty buffer or no value there leave the buffer as it is.
Result readValue(const MemoFile& memo, uint64_t pointer, std::span<char> buffer);

// Stores a non-empty value for a field whose pointer is `oldPointer` (0: none) and answers
// the pointer to keep.
Result writeValue(const MemoFile& memo, uint64_t oldPointer, std::string_view value,
                  uint32_t* pointer);

// The header of a new file (1024 bytes, with the signature) and of one emptied with its table
// (512 bytes; the file is cut after it).
bool writeCreatedHeader(platform::Handle memo, uint16_t blockSize);
bool writeEmptiedHeader(platform::Handle memo, uint16_t blockSize);
// The block size of an open file, and whether its next free block fits the file
// (nextFreeFits), which only placing a new value needs; Corrupt when its header is shorter
// than 8 bytes or its block size is not between 1 and kMaxBlockSize.
Result readBlockSize(platform::Handle memo, uint16_t* blockSize, bool* nextFreeFitsFile);

}  // namespace cf::fpt
