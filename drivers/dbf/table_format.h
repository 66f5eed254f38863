// The table file's layout, and the parsing and building of its header and field descriptors.
// All multi-byte numbers are unsigned and little-endian.
//
//   offset        size   meaning
//   0             1      version: 0x03 without memo file, 0x83 with a ".dbt" memo file
//   1             3      date of the last update: year - 1900, month, day
//   4             4      record count
//   8             2      header length: the offset of record 1
//   10            2      record length: 1 + the field lengths
//   12            16     reserved, zeros
//   28            1      table flags (the compound index driver's production-bag mark)
//   29            1      kept as read
//   30            2      reserved, zeros
//   32            32*n   field descriptors, one per field (below)
//   32+32n        2      terminator 0x0D 0x00 (other programs may write only the 0x0D, or
//                        more bytes after it, and count them in the header length)
//   header len.   ...    records, each one record length: deletion flag (" " or "*") and the
//                        field values without separators; then the end-of-file byte 0x1A
//
// Field descriptor:
//   0    11   name, upper case, at most 10 characters, ended by a zero byte
//   11   1    type letter: C N D L M, or F (floating), read as N
//   12   4    not significant
//   16   1    length; for "C" the low byte of a 16-bit length
//   17   1    decimals for "N"; for "C" the high byte of the length
//   18   14   not significant
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/area.h"

namespace cf::dbf {

inline constexpr size_t kHeaderSize = 32;
inline constexpr size_t kDescriptorSize = 32;
inline constexpr size_t kDescriptorsOffset = 32;

inline constexpr size_t kVersionOffset = 0;
inline constexpr size_t kDateOffset = 1;
inline constexpr size_t kRecordCountOffset = 4;
inline constexpr size_t kHeaderLengthOffset = 8;
inline constexpr size_t kRecordLengthOffset = 10;
inline constexpr size_t kTableFlagsOffset = 28;
// The table flags' bit that announces the production bag: a bag beside the table, of its name,
// that every change keeps up to date.
inline constexpr uint8_t kProductionBagFlag = 0x01;
inline constexpr size_t kKeptByteOffset = 29;

inline constexpr size_t kNameOffset = 0;
inline constexpr size_t kNameSize = 11;
inline constexpr size_t kMaxNameLength = 10;
inline constexpr size_t kTypeOffset = 11;
inline constexpr size_t kLengthOffset = 16;
inline constexpr size_t kDecimalsOffset = 17;

inline constexpr uint8_t kVersionPlain = 0x03;
inline constexpr uint8_t kVersionWithMemo = 0x83;
// The sub-type of numeric fields whose descriptors say "F" (the letter's code).
inline constexpr uint16_t kFloatSubType = 'F';
inline constexpr uint8_t kTerminator = 0x0D;
inline constexpr uint8_t kEndOfFile = 0x1A;
inline constexpr uint8_t kLiveFlag = ' ';
inline constexpr uint8_t kDeletedFlag = '*';

// The header length is 16-bit: 32 + 32 * fields + 2 must fit.
inline constexpr uint16_t kMaxFields = (65535 - 34) / 32;
inline constexpr uint32_t kMaxRecordLength = 65535;

// Fixed widths in the record, whatever a descriptor says.
inline constexpr uint16_t kDateWidth = 8;
inline constexpr uint16_t kLogicalWidth = 1;
inline constexpr uint16_t kMemoWidth = 10;

struct TableHeader {
    uint8_t version = kVersionPlain;
    uint8_t year = 0;  // minus 1900
    uint8_t month = 0;
    uint8_t day = 0;
    uint32_t recordCount = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    uint8_t tableFlags = 0;
    uint8_t keptByte = 0;
};

// Takes the header apart; false when the version byte is neither 0x03 nor that of a table
// with a memo file (0x83 for ".dbt" memos, another driver's own for its memo files).
bool parseHeader(std::span<const uint8_t, kHeaderSize> bytes, TableHeader* header,
                 uint8_t versionWithMemo = kVersionWithMemo);
void buildHeader(const TableHeader& header, std::span<uint8_t, kHeaderSize> bytes);

struct Descriptor {
    std::string name;
    char letter = 0;
    FieldType type = FieldType::Unknown;
    uint16_t length = 0;  // as the descriptor says; see fieldWidth for the record
    uint16_t decimals = 0;
};

// Short: the bytes ended before the terminator or the announced count.
enum class DescriptorsResult { Ok, Short, BadType, NoName };

// How many descriptors the header length makes room for.
size_t announcedFieldCount(uint32_t headerLength);
// The fields that the descriptor bytes describe: `capacity` of them, or fewer when the 0x0D
// terminator comes first. *count receives the number of descriptors taken. The letter "F"
// gives a numeric field too (its descriptor keeps the letter).
DescriptorsResult parseDescriptors(std::span<const uint8_t> bytes, Descriptor* out, size_t capacity,
                                   size_t* count);
void buildDescriptor(const Descriptor& field, std::span<uint8_t, kDescriptorSize> bytes);

// The bytes that a field takes in a record.
uint16_t fieldWidth(FieldType type, uint16_t length);
// The letter that a field of this type is written with ("U" for no known type).
char typeLetter(FieldType type);

uint16_t readU16(const uint8_t* p);
uint32_t readU32(const uint8_t* p);
void writeU16(uint8_t* p, uint16_t v);
void writeU32(uint8_t* p, uint32_t v);

}  // namespace cf::dbf
