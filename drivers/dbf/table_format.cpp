/*
 * Converts between the raw bytes of a table file and the TableHeader and Descriptor structs, on
 * memory the caller supplies and with no state kept between calls. When reading,
 * announcedFieldCount can turn the header length from parseHeader into a capacity for
 * parseDescriptors. When writing, buildHeader and buildDescriptor each fill one 32-byte block;
 * neither writes the terminator.
 */
#include "drivers/dbf/table_format.h"

#include <algorithm>
#include <cstring>

namespace cf::dbf {

uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readU32(const uint8_t* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would reach the sign bit.
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void writeU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void writeU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool parseHeader(std::span<const uint8_t, kHeaderSize> b, TableHeader* h, uint8_t versionWithMemo) {
    // Stored before it is checked, so the version is set even when the result is false; the other
    // fields then keep their previous values.
    h->version = b[kVersionOffset];
    if (h->version != kVersionPlain && h->version != versionWithMemo) return false;
    h->year = b[kDateOffset];
    h->month = b[kDateOffset + 1];
    h->day = b[kDateOffset + 2];
    h->recordCount = readU32(&b[kRecordCountOffset]);
    h->headerLength = readU16(&b[kHeaderLengthOffset]);
    h->recordLength = readU16(&b[kRecordLengthOffset]);
    h->tableFlags = b[kTableFlagsOffset];
    h->keptByte = b[kKeptByteOffset];
    return true;
}

void buildHeader(const TableHeader& h, std::span<uint8_t, kHeaderSize> b) {
    std::fill(b.begin(), b.end(), uint8_t{0});
    b[kVersionOffset] = h.version;
    b[kDateOffset] = h.year;
    b[kDateOffset + 1] = h.month;
    b[kDateOffset + 2] = h.day;
    writeU32(&b[kRecordCountOffset], h.recordCount);
    writeU16(&b[kHeaderLengthOffset], h.headerLength);
    writeU16(&b[kRecordLengthOffset], h.recordLength);
    b[kTableFlagsOffset] = h.tableFlags;
    b[kKeptByteOffset] = h.keptByte;
}

size_t announcedFieldCount(uint32_t headerLength) {
    // The guard keeps the unsigned subtraction from wrapping, and the division drops the
    // terminator bytes: a length of 98 gives 66 / 32 = 2 fields.
    return headerLength < kDescriptorsOffset
               ? 0
               : (headerLength - kDescriptorsOffset) / kDescriptorSize;
}

namespace {

FieldType typeOfLetter(char letter) {
    switch (letter) {
        // "F" (floating) fields hold the same decimal text as "N" ones; other programs
        // write them in plain 0x03 tables too.
        case 'F':
        case 'N':
            return FieldType::Numeric;
        case 'C':
            return FieldType::Character;
        case 'D':
            return FieldType::Date;
        case 'L':
            return FieldType::Logical;
        case 'M':
            return FieldType::Memo;
        default:
            return FieldType::Unknown;
    }
}

}  // namespace

DescriptorsResult parseDescriptors(std::span<const uint8_t> bytes, Descriptor* out, size_t capacity,
                                   size_t* count) {
    *count = 0;
    for (size_t at = 0; *count < capacity; at += kDescriptorSize) {
        // A lone 0x0D may end the bytes, so a full descriptor is demanded only after the
        // terminator test. With 33 bytes and capacity 2, one descriptor and 0x0D give Ok and a
        // count of 1.
        if (at >= bytes.size()) return DescriptorsResult::Short;
        const uint8_t* d = bytes.data() + at;
        if (d[0] == kTerminator) break;
        if (bytes.size() - at < kDescriptorSize) return DescriptorsResult::Short;
        Descriptor& f = out[*count];
        const auto* name = reinterpret_cast<const char*>(d + kNameOffset);
        // The bound matters when no zero byte ends the 11 name bytes.
        f.name.assign(name, strnlen(name, kNameSize));
        if (f.name.empty()) return DescriptorsResult::NoName;
        f.letter = static_cast<char>(d[kTypeOffset]);
        f.type = typeOfLetter(f.letter);
        if (f.type == FieldType::Unknown) return DescriptorsResult::BadType;
        if (f.type == FieldType::Character) {
            // The byte that holds decimals elsewhere is the high half here: 0x2C 0x01 is a length
            // of 300.
            f.length = readU16(d + kLengthOffset);
            f.decimals = 0;
        } else {
            f.length = d[kLengthOffset];
            f.decimals = f.type == FieldType::Numeric ? d[kDecimalsOffset] : 0;
        }
        // Counted only once accepted, so after a failure *count is the index of the descriptor
        // that failed.
        ++*count;
    }
    return DescriptorsResult::Ok;
}

void buildDescriptor(const Descriptor& f, std::span<uint8_t, kDescriptorSize> b) {
    std::fill(b.begin(), b.end(), uint8_t{0});
    // At most 10 characters are copied, so the zero fill leaves the 11th name byte as the end
    // mark.
    std::memcpy(&b[kNameOffset], f.name.data(), std::min(f.name.size(), kMaxNameLength));
    // A letter kept from parsing wins, so an "F" field is not rewritten as "N".
    b[kTypeOffset] = static_cast<uint8_t>(f.letter ? f.letter : typeLetter(f.type));
    if (f.type == FieldType::Character) {
        writeU16(&b[kLengthOffset], f.length);
    } else {
        b[kLengthOffset] = static_cast<uint8_t>(f.length);
        b[kDecimalsOffset] = static_cast<uint8_t>(f.decimals);
    }
}

uint16_t fieldWidth(FieldType type, uint16_t length) {
    switch (type) {
        case FieldType::Date:
            return kDateWidth;
        case FieldType::Logical:
            return kLogicalWidth;
        case FieldType::Memo:
            return kMemoWidth;
        default:
            return length;
    }
}

char typeLetter(FieldType type) {
    switch (type) {
        case FieldType::Character:
            return 'C';
        case FieldType::Numeric:
            return 'N';
        case FieldType::Date:
            return 'D';
        case FieldType::Logical:
            return 'L';
        case FieldType::Memo:
            return 'M';
        default:
            return 'U';
    }
}

}  // namespace cf::dbf
