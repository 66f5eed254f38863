// The ".ntx" file: one index order, a B-tree of keys each paired with a record number.
// Every number is little-endian; the file is a sequence of 1024-byte blocks.
//
// Header (block 0; a reader takes the first 548 bytes):
//   0   2   flags: 6 always; +1 FOR condition, descending or scope-limited creation; +8 limited
//           by a scope; +0x10 new locks (index lock at 4,294,967,295); +0x20 write lock
//   2   2   change counter (raised by every change of a shared order)
//   4   4   root page offset
//   8   4   first free page offset, 0 for none
//   12  2   item size (key length + 8)
//   14  2   key length (1 to 256)
//   16  2   key decimals
//   18  2   maximum keys in a page (2 x half)
//   20  2   half: (1020 / (key length + 10) - 1) / 2
//   22  256 key expression text (zero-terminated unless it fills the field)
//   278 1   unique flag          280 1  descending flag
//   282 256 FOR condition text   538 11 order name (at most 10 characters, zero-terminated)
//
// Page (1024 bytes):
//   0   2                       count of keys
//   2   2 x (maximum + 1)       slot table: offsets in the page of the items in logical order;
//                               entry count carries the rightmost child, later ones are spare
//   ... item size x (max + 1)   items from 2 x maximum + 4: child page (4), record (4), key
// A free page holds the next free page in the child of its slot-table entry 0.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "drivers/dbf/index_pages.h"

namespace cf::ntx {

inline constexpr uint32_t kBlockSize = 1024;
inline constexpr uint32_t kHeaderReadSize = 548;
inline constexpr uint16_t kMaxKeyLength = 256;
inline constexpr size_t kTextSize = 256;
inline constexpr size_t kOrderNameSize = 10;

inline constexpr uint16_t kFlagsAlways = 6;
inline constexpr uint16_t kFlagCondition = 1;
inline constexpr uint16_t kFlagLimited = 8;
inline constexpr uint16_t kFlagNewLocks = 0x10;
inline constexpr uint16_t kFlagWriteLock = 0x20;

inline constexpr size_t kOffFlags = 0;
inline constexpr size_t kOffCounter = 2;
inline constexpr size_t kOffRoot = 4;
inline constexpr size_t kOffFree = 8;
inline constexpr size_t kOffItemSize = 12;
inline constexpr size_t kOffKeyLength = 14;
inline constexpr size_t kOffDecimals = 16;
inline constexpr size_t kOffMaxKeys = 18;
inline constexpr size_t kOffHalf = 20;
inline constexpr size_t kOffKeyText = 22;
inline constexpr size_t kOffUnique = 278;
inline constexpr size_t kOffDescending = 280;
inline constexpr size_t kOffForText = 282;
inline constexpr size_t kOffOrderName = 538;
// The leading bytes rewritten after every change of a shared order.
inline constexpr size_t kHeaderStateSize = 12;

inline uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The half a key length gives, and the page's capacity in keys.
inline uint16_t halfFor(uint16_t keyLength) {
    return static_cast<uint16_t>((1020 / (keyLength + 10) - 1) / 2);
}

// What a page of the order looks like.
struct Geometry {
    uint16_t keyLength = 0;
    uint16_t itemSize = 0;
    uint16_t maxKeys = 0;
    uint16_t half = 0;

    static Geometry forKeyLength(uint16_t keyLength);
    uint32_t itemsStart() const { return 2u * maxKeys + 4u; }
    // The page holds its slot table and every item slot.
    bool fits() const;
};

struct Header {
    uint16_t flags = kFlagsAlways;
    uint16_t counter = 1;
    uint32_t root = kBlockSize;
    uint32_t freePage = 0;
    Geometry geometry;
    uint16_t decimals = 0;
    std::string keyText;
    bool unique = false;
    bool descending = false;
    std::string forText;
    std::string orderName;

    bool limited() const { return (flags & kFlagLimited) != 0; }
    bool newLocks() const { return (flags & kFlagNewLocks) != 0; }
    bool writeLock() const { return (flags & kFlagWriteLock) != 0; }
};

enum class HeaderStatus : uint8_t { Ok, NotAnIndex, Damaged };

// Reads the first 548 bytes (fewer: not an index file). Damaged: key length, item size or
// page capacity that no page can hold.
HeaderStatus parseHeader(const uint8_t* bytes, size_t size, Header* header);
// The 1024 bytes of a new file.
std::array<uint8_t, kBlockSize> makeHeader(const Header& header);
// The first 12 bytes: flags, counter, root, free page.
void putHeaderState(uint8_t* bytes, const Header& header);

// A page image with its accessors; slot entries and items are addressed through the slot
// table. Callers check a page (checkPage) before trusting its offsets.
struct Page {
    std::array<uint8_t, kBlockSize> bytes{};

    uint16_t count() const { return get16(bytes.data()); }
    void setCount(uint16_t n) { put16(bytes.data(), n); }
    uint16_t slot(size_t i) const { return get16(bytes.data() + 2 + 2 * i); }
    void setSlot(size_t i, uint16_t offset) { put16(bytes.data() + 2 + 2 * i, offset); }
    uint8_t* item(size_t i) { return bytes.data() + slot(i); }
    const uint8_t* item(size_t i) const { return bytes.data() + slot(i); }
    uint32_t child(size_t i) const { return get32(item(i)); }
    void setChild(size_t i, uint32_t page) { put32(item(i), page); }
    uint32_t record(size_t i) const { return get32(item(i) + 4); }
    const uint8_t* key(size_t i) const { return item(i) + 8; }
    // Key and record of entry i.
    void setEntry(size_t i, const uint8_t* key, uint16_t keyLength, uint32_t record) {
        put32(item(i) + 4, record);
        std::memcpy(item(i) + 8, key, keyLength);
    }
};

// An empty page with its slot table in storage order.
void freshPage(const Geometry& g, Page* page);
// The count and every slot-table entry from 0 to count lie within the page.
bool checkPage(const Geometry& g, const Page& page);
// A child or free-page offset that can name a page of a file ending at fileEnd.
inline bool validPageOffset(uint32_t offset, uint64_t fileEnd) {
    return dbf::treePageFits(offset, kBlockSize, kBlockSize, fileEnd);
}

}  // namespace cf::ntx
