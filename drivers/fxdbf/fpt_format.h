// The ".fpt" memo file's layout. Every number in it is unsigned and big-endian (the table file
// beside it is little-endian). The file is a sequence of blocks of one size; block n starts at
// n * block size.
//
// File header, at offset 0:
//
//   offset   size   meaning
//   0        4      next free block: where the next value placed at the end starts
//   4        4      block size; only its low 16 bits are used
//   8        504    zeros when written; never read
//   512      9      "FlexFile3", written only when the file is created
//   521      503    zeros, written only when the file is created
//
// The header is 1024 bytes long in a new file and 512 after the table was emptied; the next
// free block of a fresh header is that length / block size, or 1 when the block size is
// larger.
//
// A value starts at the beginning of a block:
//
//   offset   size   meaning
//   0        4      type: 1 (text) for every value written here; other programs may write
//                   others
//   4        4      length L of the data
//   8        L      the data, any bytes, no terminator
//
// It takes ceil((L + 8) / block size) blocks. The bytes after the data in its last block are
// never written: the last value may end the file in the middle of a block. Space is never
// reclaimed: a value that moves leaves its blocks behind, and only emptying resets the file.
//
// Block counts and offsets are computed in 64 bits, so a value of more than 65535 blocks keeps
// its length and the file may grow past 4 GiB; block numbers and lengths stay 32-bit as the
// file stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace cf::fpt {

inline constexpr size_t kNextFreeOffset = 0;
inline constexpr size_t kBlockSizeOffset = 4;
inline constexpr size_t kHeaderFieldsSize = 8;  // next free block and block size
inline constexpr size_t kSignatureOffset = 512;
inline constexpr std::string_view kSignature = "FlexFile3";
inline constexpr size_t kCreatedHeaderSize = 1024;
inline constexpr size_t kEmptiedHeaderSize = 512;

inline constexpr size_t kValueTypeOffset = 0;
inline constexpr size_t kValueLengthOffset = 4;
inline constexpr size_t kValueHeaderSize = 8;
inline constexpr uint32_t kTextType = 1;

inline constexpr uint16_t kNewBlockSize = 64;
// Data moves in pieces of at most this many bytes.
inline constexpr size_t kTransferPiece = 8192;
// The byte locked while a value is placed in shared use; the table header's lock sits at the
// same position of the table file.
inline constexpr uint64_t kMemoLockOffset = 1'000'000'000;

// Block sizes beyond this are damage, not a layout: the writers of these files use at most
// 32 blocks of 512 bytes. A block size this large already makes each value take 32 KiB.
inline constexpr uint16_t kMaxBlockSize = 32768;

inline constexpr const char* kExtension = ".fpt";
inline constexpr uint8_t kVersionWithMemo = 0xF5;

uint32_t readU32(const uint8_t* p);
void writeU32(uint8_t* p, uint32_t v);

struct FileHeader {
    uint32_t nextFree = 0;
    uint32_t blockSizeField = 0;  // as stored; blockSizeOf takes its low 16 bits
};

struct ValueHeader {
    uint32_t type = 0;
    uint32_t length = 0;
};

FileHeader parseFileHeader(std::span<const uint8_t, kHeaderFieldsSize> bytes);
void buildFileHeaderFields(const FileHeader& header, std::span<uint8_t, kHeaderFieldsSize> bytes);
uint16_t blockSizeOf(const FileHeader& header);

ValueHeader parseValueHeader(std::span<const uint8_t, kValueHeaderSize> bytes);
void buildValueHeader(const ValueHeader& header, std::span<uint8_t, kValueHeaderSize> bytes);

// The blocks that a value of `length` data bytes takes (blockSize > 0).
uint64_t blocksFor(uint64_t length, uint16_t blockSize);
uint64_t blockOffset(uint64_t block, uint16_t blockSize);
// Whether a file header's next free block fits a file of `fileSize` bytes, so that the next
// value placed there lands on no other value and not absurdly far beyond the file:
// - it lies at or beyond the end of the file; only a fresh header (nothing placed yet) whose
//   length is no multiple of the block size puts it inside the header's unused tail;
// - it lies no farther beyond the end than one value can reach (a value placed at the end
//   advances the next free block before its data is written, so a crash in between leaves
//   the next free block beyond the end by the blocks of that value, at most the blocks of a
//   value of 2^32 - 1 bytes);
// - the block size is between 1 and kMaxBlockSize.
bool nextFreeFits(uint64_t nextFree, uint16_t blockSize, uint64_t fileSize);
// The next free block of a fresh header of `headerSize` bytes.
uint32_t freshNextFree(size_t headerSize, uint16_t blockSize);
// A fresh header: kCreatedHeaderSize bytes with the signature, or kEmptiedHeaderSize without.
// `bytes` is that long.
void buildFreshHeader(std::span<uint8_t> bytes, uint16_t blockSize);

}  // namespace cf::fpt
