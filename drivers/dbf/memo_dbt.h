// The ".dbt" memo file: 512-byte blocks, block n at n * 512.
//
//   offset   size   meaning
//   0        4      the next free block number (1 in a new file), kept for other readers
//   4        508    filler
//
// A value starts at the beginning of a block and is stored as its bytes followed by one
// 0x1A; it runs on over as many blocks as it needs. Its length is the number of bytes before
// the first 0x1A, so a value cannot hold that byte. A value of at most 510 bytes replaces the
// old one in its block, the rest of a longer old value (up to its 0x1A) turned into 0x1A
// bytes; a longer one, or a first one, is appended at the physical end of the file after
// filler up to the next block boundary (a whole block when the end is on one).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace cf::dbt {

inline constexpr uint64_t kBlockSize = 512;
inline constexpr uint64_t kInPlaceLimit = 510;
inline constexpr size_t kNextFreeOffset = 0;
inline constexpr uint8_t kValueEnd = 0x1A;
// The field holds the block number in 10 digits.
inline constexpr uint64_t kMaxBlock = 9'999'999'999;

enum class Result {
    Ok,
    ReadFailed,   // a read came back with an error
    WriteFailed,  // a write came up short
    BadBlock,     // the block lies outside the file, or the value outside what a field holds
};

// The 512-byte header of a new or emptied file: next free block 1, filler of zeros.
Result writeNewHeader(platform::Handle memo);

// The length of the value that starts in `block`: the bytes up to its first 0x1A, or up to the
// end of the file when there is none.
Result valueLength(platform::Handle memo, uint64_t block, uint32_t* length);
// Reads `length` bytes of the value that starts in `block`.
Result readValue(platform::Handle memo, uint64_t block, uint32_t length, std::string* out);
// Writes a value whose field held `oldBlock` (0: none) and answers the block it now starts
// in. The caller holds the memo file's append lock in shared use.
Result writeValue(platform::Handle memo, uint64_t oldBlock, std::string_view value,
                  uint64_t* block);

}  // namespace cf::dbt
