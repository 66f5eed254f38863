// Decoding and encoding of the two B-tree page kinds (layout in cdx_layout.h).
//
// Leaf keys are prefix- and suffix-compressed: key i keeps the first D (duplicate count) bytes
// of key i-1, then its stored bytes, then T (trailing count) pad bytes. The first key of a
// leaf is compressed against a key whose first byte is its own plus one (mod 256), so its
// duplicate count is always 0. Compression compares bytes exactly, whatever the tag's order.
//
// Pages come from files of any origin: decoding checks every count, width and offset against
// the page before it touches a byte, and answers a fault instead of reading past the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drivers/cdx/cdx_layout.h"

namespace cf::cdx {

inline uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t get32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint32_t getBE32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
void put16(uint8_t* p, uint16_t v);
void put32(uint8_t* p, uint32_t v);
void putBE32(uint8_t* p, uint32_t v);

// Why a page cannot be used.
enum class PageFault : uint8_t {
    None,
    Attributes,  // bits other than root and leaf, or the wrong kind of page
    Count,       // more entries than the page can hold
    BitWidths,   // R over 32, D or T over 8, or R + D + T other than the entry size's bits
    Masks,       // masks that are not the bit widths' own
    Counts,      // a duplicate plus trailing count beyond the key length, or a first key
                 // that claims bytes of a predecessor it does not have
    Overlap,     // stored key bytes reach down into the entries
    Link,        // a sibling or child offset that is not a page of the tree area
};
const char* pageFaultText(PageFault fault);

// The number of bits needed for v (0 for 0).
uint8_t bitLength(uint32_t v);

struct LeafParams {
    uint8_t recordBits = 0;     // R
    uint8_t duplicateBits = 0;  // D
    uint8_t trailingBits = 0;   // T
    uint8_t entrySize = 0;      // E

    uint32_t recordMask() const;
    uint8_t duplicateMask() const { return static_cast<uint8_t>((1u << duplicateBits) - 1); }
    uint8_t trailingMask() const { return static_cast<uint8_t>((1u << trailingBits) - 1); }
    bool operator==(const LeafParams&) const = default;
};

// The parameters a build gives its leaves: D = T = bit length of the key length; R = bit
// length of the record count, at least 12, raised until R + D + T is a multiple of 8.
LeafParams buildLeafParams(uint16_t keyLength, uint32_t recordCount);
// The tag directory's root leaf in a new file: R 16, D = T = 4, E 3.
LeafParams directoryLeafParams();
// Adds 8 bits to R (and a byte to E) until record number recNo fits. False when R would
// pass 32 bits, which the 4-byte record-number mask cannot describe.
bool widenLeafParams(LeafParams* params, uint32_t recNo);

// A page reference as the tree may hold it: a page beyond the file header.
inline bool isPageOffset(uint32_t offset) {
    return offset % kPageSize == 0 && offset >= kPageSize * 2;
}
inline bool isSiblingLink(uint32_t offset) {
    return offset == kNoPage || isPageOffset(offset);
}

// A leaf with its keys rebuilt in full: key i at keys[i * keyLength].
struct Leaf {
    uint16_t attributes = kAttrLeaf;
    uint32_t left = kNoPage;
    uint32_t right = kNoPage;
    LeafParams params;
    uint16_t keyLength = 0;
    std::vector<uint8_t> keys;
    std::vector<uint32_t> records;

    size_t count() const { return records.size(); }
    const uint8_t* key(size_t i) const { return keys.data() + i * keyLength; }
    void clear() {
        keys.clear();
        records.clear();
    }
    void append(const uint8_t* key, uint32_t recNo);
    void insert(size_t at, const uint8_t* key, uint32_t recNo);
    void erase(size_t at);
};

// Compression of key against previous (nullptr: the key is a leaf's first).
void shapeKey(const uint8_t* key, const uint8_t* previous, uint16_t keyLength, uint8_t pad,
              uint16_t* duplicate, uint16_t* trailing);

// Fills a leaf page key by key, as the bulk build and every leaf rewrite do.
class LeafPacker {
public:
    LeafPacker(uint8_t* page, uint16_t keyLength, uint8_t pad, const LeafParams& params,
               uint16_t attributes, uint32_t left, uint32_t right);
    // Appends a key after the ones packed; false (and nothing written) when it does not fit.
    bool add(const uint8_t* key, uint32_t recNo);
    uint16_t count() const { return count_; }
    uint16_t freeBytes() const { return static_cast<uint16_t>(keyEnd_ - entryEnd_); }
    void setRight(uint32_t right);
    void setAttributes(uint16_t attributes);
    // The key packed last (valid once count() > 0).
    const uint8_t* lastKey() const { return last_.data(); }

private:
    uint8_t* page_;
    uint16_t keyLength_;
    uint8_t pad_;
    LeafParams params_;
    uint16_t count_ = 0;
    uint32_t entryEnd_ = kLeafEntries;
    uint32_t keyEnd_ = kPageSize;
    std::vector<uint8_t> last_;
};

// Reads a leaf page key by key, checking each entry as decodeLeaf does; a search that
// needs only the keys up to the one it looks for rebuilds no more than those.
class LeafScan {
public:
    LeafScan(const uint8_t* page, uint16_t keyLength, uint8_t pad);
    // The header's fault; when there is one, nothing else may be asked.
    PageFault fault() const { return fault_; }
    uint16_t attributes() const { return get16(page_ + kPageAttributes); }
    uint32_t left() const { return get32(page_ + kPageLeft); }
    uint32_t right() const { return get32(page_ + kPageRight); }
    const LeafParams& params() const { return params_; }
    uint32_t count() const { return count_; }
    // Rebuilds the next key into `key` (keyLength bytes), from `previous`, the key before
    // (which may be `key` itself), and answers its record number. False, with the fault set,
    // when the entry is bad.
    bool next(uint8_t* key, const uint8_t* previous, uint32_t* recNo);
    // The bytes the key rebuilt last shares with the key before it.
    uint32_t duplicated() const { return duplicated_; }
    // Checks the entries not read yet without rebuilding them; answers the page's fault.
    PageFault finish();
    // Where the stored key bytes of the entries read so far begin (after finish(), of all).
    uint32_t keysStart() const { return keyEnd_; }
    uint32_t entriesEnd() const { return entriesEnd_; }

private:
    // The next entry's duplicate and stored counts; false (fault set) when they are bad.
    bool entry(uint32_t* dup, uint32_t* stored, uint32_t* recNo);

    const uint8_t* page_;
    uint16_t keyLength_;
    uint8_t pad_;
    PageFault fault_ = PageFault::None;
    LeafParams params_;
    uint32_t count_ = 0;
    uint32_t at_ = 0;  // entries read
    uint32_t entriesEnd_ = 0;
    uint32_t keyEnd_ = kPageSize;
    uint32_t duplicated_ = 0;
    // The header's masks, taken once for all the entries.
    uint32_t recordMask_ = 0;
    uint32_t duplicateMask_ = 0;
    uint32_t trailingMask_ = 0;
};

// Decodes a leaf page of a tag with the given key length and pad byte.
PageFault decodeLeaf(const uint8_t* page, uint16_t keyLength, uint8_t pad, Leaf* out);
// Encodes the leaf into a full page image; false when its keys do not fit in one page.
bool encodeLeaf(const Leaf& leaf, uint8_t pad, uint8_t* page);
// The bytes a leaf's keys take: entries plus stored bytes.
size_t leafBytes(const Leaf& leaf, uint8_t pad);

struct Interior {
    uint16_t attributes = 0;
    uint32_t left = kNoPage;
    uint32_t right = kNoPage;
    uint16_t keyLength = 0;
    std::vector<uint8_t> keys;
    std::vector<uint32_t> records;
    std::vector<uint32_t> children;

    size_t count() const { return children.size(); }
    const uint8_t* key(size_t i) const { return keys.data() + i * keyLength; }
    void clear() {
        keys.clear();
        records.clear();
        children.clear();
    }
    void append(const uint8_t* key, uint32_t recNo, uint32_t child);
    void insert(size_t at, const uint8_t* key, uint32_t recNo, uint32_t child);
    void set(size_t at, const uint8_t* key, uint32_t recNo, uint32_t child);
    void erase(size_t at);
};

// The most entries an interior page of this key length holds: (key length + 8) x n <= 500.
inline size_t interiorCapacity(uint16_t keyLength) {
    return kInteriorSpace / (keyLength + 8u);
}

// An interior page read where it lies, for the searches that need no copy of it: good as
// long as the page bytes it points into.
struct InteriorView {
    const uint8_t* page = nullptr;
    uint16_t attributes = 0;
    uint32_t left = kNoPage;
    uint32_t right = kNoPage;
    uint16_t keyLength = 0;
    uint16_t entries = 0;

    size_t count() const { return entries; }
    const uint8_t* key(size_t i) const { return page + kInteriorEntries + i * (keyLength + 8u); }
    uint32_t record(size_t i) const { return getBE32(key(i) + keyLength); }
    uint32_t child(size_t i) const { return getBE32(key(i) + keyLength + 4); }
};

// Checks an interior page as decodeInterior does and describes it in place.
PageFault viewInterior(const uint8_t* page, uint16_t keyLength, InteriorView* out);
PageFault decodeInterior(const uint8_t* page, uint16_t keyLength, Interior* out);
// The caller keeps the count within interiorCapacity.
void encodeInterior(const Interior& interior, uint8_t* page);

inline bool isLeafPage(const uint8_t* page) {
    return (get16(page + kPageAttributes) & kAttrLeaf) != 0;
}

}  // namespace cf::cdx
