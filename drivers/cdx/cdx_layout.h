// The byte layout of an order bag (".cdx"), as named offsets. Everything here is the contract
// with other programs that read and write these files; nothing may move.
//
// The file is a sequence of 512-byte pages. Every page reference inside the file is a byte
// offset (a multiple of 512), never a page number; 0xFFFFFFFF in a sibling link means none.
// Header integers are little-endian; record numbers and child offsets of interior entries are
// big-endian.
//
//   offset 0      file header = tag header of the tag directory (whose keys are tag names,
//                 key length 10, record number = offset of that tag's header)
//   offset 1024   (new file) root leaf of the tag directory; then tag headers and pages in
//                 the order they were allocated
//
// Tag header (1024 bytes):
//   0    4  root page offset          4  4  free-page list head (file header only; 0 = empty)
//   8    4  change counter (0)        12 2  key length
//   14   1  options                   15 1  signature (0)
//   16 486  zero                      502 2 descending (1), low byte counts
//   504  2  FOR position in the expression area   506 2  FOR length with its zero byte
//   508  2  key position (0)          510 2  key length with its zero byte
//   512 512 expression area: key text, 0, FOR text, 0, zeros
//
// Interior page (attributes bit 0x02 clear):
//   0 2 attributes (0x01 root)  2 2 entries  4 4 left  8 4 right
//   12  entries of key length + 8 bytes: key, record number (BE), child offset (BE);
//       each describes its child by the child's greatest key; at most 500 bytes of entries
//
// Leaf page (attributes bit 0x02 set):
//   0 2 attributes  2 2 keys  4 4 left  8 4 right  12 2 free bytes
//   14 4 record-number mask  18 1 duplicate mask  19 1 trailing mask
//   20 1 R bits  21 1 D bits  22 1 T bits  23 1 entry size E = (R + D + T) / 8
//   24..  entries of E bytes, little-endian: record number (R bits), duplicate count
//         (D bits), trailing count (T bits); stored key bytes grow down from offset 512
#pragma once

#include <cstdint>

namespace cf::cdx {

inline constexpr uint32_t kPageSize = 512;
inline constexpr uint32_t kTagHeaderSize = 1024;
inline constexpr uint32_t kNoPage = 0xFFFFFFFF;
// The file grows by two pages at a time; the second one goes straight onto the free list.
inline constexpr uint32_t kFileGrowth = 1024;
inline constexpr uint32_t kDirectoryRoot = 1024;
inline constexpr uint16_t kMaxKeyLength = 240;
inline constexpr uint16_t kTagNameLength = 10;

// Tag header fields.
inline constexpr uint32_t kHdrRoot = 0;
inline constexpr uint32_t kHdrFreeList = 4;
inline constexpr uint32_t kHdrChangeCounter = 8;
inline constexpr uint32_t kHdrKeyLength = 12;
inline constexpr uint32_t kHdrOptions = 14;
inline constexpr uint32_t kHdrSignature = 15;
inline constexpr uint32_t kHdrDescending = 502;
inline constexpr uint32_t kHdrForPosition = 504;
inline constexpr uint32_t kHdrForLength = 506;
inline constexpr uint32_t kHdrKeyPosition = 508;
inline constexpr uint32_t kHdrKeyExprLength = 510;
inline constexpr uint32_t kHdrExpressions = 512;
inline constexpr uint32_t kExpressionAreaSize = 512;

// Options bits.
inline constexpr uint8_t kOptUnique = 0x01;
inline constexpr uint8_t kOptCustom = 0x04;
inline constexpr uint8_t kOptFor = 0x08;
inline constexpr uint8_t kOptAlways = 0x60;      // set in every header
inline constexpr uint8_t kOptFileHeader = 0x80;  // only in the file header
inline constexpr uint8_t kFileHeaderOptions = kOptFileHeader | kOptAlways;

// Fields common to both page kinds.
inline constexpr uint32_t kPageAttributes = 0;
inline constexpr uint32_t kPageCount = 2;
inline constexpr uint32_t kPageLeft = 4;
inline constexpr uint32_t kPageRight = 8;
inline constexpr uint16_t kAttrRoot = 0x01;
inline constexpr uint16_t kAttrLeaf = 0x02;

// Interior pages.
inline constexpr uint32_t kInteriorEntries = 12;
inline constexpr uint32_t kInteriorSpace = 500;
// Bulk builds fill interior pages to 498 / (key length + 8) entries.
inline constexpr uint32_t kBuildInteriorSpace = 498;

// Leaf pages.
inline constexpr uint32_t kLeafFree = 12;
inline constexpr uint32_t kLeafRecordMask = 14;
inline constexpr uint32_t kLeafDuplicateMask = 18;
inline constexpr uint32_t kLeafTrailingMask = 19;
inline constexpr uint32_t kLeafRecordBits = 20;
inline constexpr uint32_t kLeafDuplicateBits = 21;
inline constexpr uint32_t kLeafTrailingBits = 22;
inline constexpr uint32_t kLeafEntrySize = 23;
inline constexpr uint32_t kLeafEntries = 24;
inline constexpr uint32_t kLeafSpace = kPageSize - kLeafEntries;  // 488

// The one-byte lock that serialises every page access of a shared bag.
inline constexpr uint64_t kBagLockOffset = 0x7FFFFFFE;
inline constexpr uint16_t kBagLockTries = 1000;

// Pad bytes of the two key families.
inline constexpr uint8_t kPadSpace = 0x20;  // character and logical keys
inline constexpr uint8_t kPadZero = 0x00;   // numeric and date keys

}  // namespace cf::cdx
