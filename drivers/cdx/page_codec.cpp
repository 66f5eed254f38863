/*
 * Translates tree pages between their packed bytes and the decoded Leaf and Interior forms; the
 * file itself is not touched here. A leaf's entry table grows up from the header while its key
 * bytes grow down from the page's end, and both LeafPacker and LeafScan must follow the entries in
 * that order, because each key is stored relative to the one before it. shapeKey decides what part
 * of a key is stored, for packing and for measuring alike. Interior pages hold whole keys in
 * entries of one size, so a view can read them in place. Readers check the header before they use
 * an entry and report the first fault they find.
 */
#include "drivers/cdx/page_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace cf::cdx {

// The low byte goes first whatever the machine's own order: 0x1234 becomes 34 12.
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The high byte goes first, the order that record numbers and child offsets have in interior
// entries: 0x200 becomes 00 00 02 00.
void putBE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

const char* pageFaultText(PageFault fault) {
    switch (fault) {
        case PageFault::None:
            return "no fault";
        case PageFault::Attributes:
            return "bad page attributes";
        case PageFault::Count:
            return "more entries than the page holds";
        case PageFault::BitWidths:
            return "bad leaf bit widths";
        case PageFault::Masks:
            return "masks do not match the bit widths";
        case PageFault::Counts:
            return "duplicate or trailing count beyond the key";
        case PageFault::Overlap:
            return "key bytes overlap the entries";
        case PageFault::Link:
            return "page link outside the tree";
    }
    return "unknown fault";
}

// The bits needed to hold v: 0 for 0, 8 for 255, 9 for 256.
uint8_t bitLength(uint32_t v) {
    uint8_t n = 0;
    while (v != 0) {
        ++n;
        v >>= 1;
    }
    return n;
}

// Shifting a 32-bit value by 32 is undefined in C++, so the full width has its own case. 12 bits
// give 0xFFF.
uint32_t LeafParams::recordMask() const {
    return recordBits >= 32 ? 0xFFFFFFFFu : (1u << recordBits) - 1;
}

// Both counts can reach keyLength, so each gets the bits for it. For keys of 10 bytes and 1000
// records: counts of 4 bits, a record number of 12, raised to 16 to fill 3 bytes.
LeafParams buildLeafParams(uint16_t keyLength, uint32_t recordCount) {
    LeafParams p;
    p.duplicateBits = p.trailingBits = bitLength(keyLength);
    p.recordBits = std::max<uint8_t>(12, bitLength(recordCount));
    // An entry must be whole bytes, and LeafScan refuses any other sum; the spare bits go to the
    // record number.
    while ((p.recordBits + 2 * p.duplicateBits) % 8 != 0)
        ++p.recordBits;
    p.entrySize = static_cast<uint8_t>((p.recordBits + 2 * p.duplicateBits) / 8);
    return p;
}

LeafParams directoryLeafParams() {
    return {16, 4, 4, 3};
}

// Widens by whole bytes, so the count widths stay and the sum stays a multiple of 8. With 12
// record bits, record 5000 needs 13, which gives 20 bits and one more byte per entry. A result
// above 32 bits is refused and leaves *params as it was.
bool widenLeafParams(LeafParams* params, uint32_t recNo) {
    LeafParams p = *params;
    while (p.recordBits < bitLength(recNo)) {
        p.recordBits = static_cast<uint8_t>(p.recordBits + 8);
        p.entrySize = static_cast<uint8_t>(p.entrySize + 1);
    }
    if (p.recordBits > 32) return false;
    *params = p;
    return true;
}

// Key i lies at i * keyLength in one flat array, parallel to records. The key must not point into
// this leaf's own keys, which may move as they grow.
void Leaf::append(const uint8_t* key, uint32_t recNo) {
    keys.insert(keys.end(), key, key + keyLength);
    records.push_back(recNo);
}

// Here at may equal count(), which appends. Neither the key order nor the room on a page is
// checked.
void Leaf::insert(size_t at, const uint8_t* key, uint32_t recNo) {
    keys.insert(keys.begin() + static_cast<ptrdiff_t>(at * keyLength), key, key + keyLength);
    records.insert(records.begin() + static_cast<ptrdiff_t>(at), recNo);
}

void Leaf::erase(size_t at) {
    const auto from = keys.begin() + static_cast<ptrdiff_t>(at * keyLength);
    keys.erase(from, from + keyLength);
    records.erase(records.begin() + static_cast<ptrdiff_t>(at));
}

namespace {

// Copied rather than read through a cast, since p may have any alignment. The value depends on the
// machine's byte order.
uint64_t word(const uint8_t* p) {
    uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The number of equal leading bytes of a and b, at most n; eight at a time where the machine
// stores the first byte lowest.
uint16_t commonPrefix(const uint8_t* a, const uint8_t* b, uint16_t n) {
    uint16_t d = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; d + 8 <= n; d = static_cast<uint16_t>(d + 8)) {
            const uint64_t differ = word(a + d) ^ word(b + d);
            // The lowest set bit lies in the first byte that differs: if that is byte 3, the bit
            // is one of 24 to 31, and dividing by 8 gives 3.
            if (differ != 0) return static_cast<uint16_t>(d + std::countr_zero(differ) / 8);
        }
    }
    // Finishes the last bytes, fewer than eight, or does the whole comparison where the machine's
    // byte order rules out the fast loop.
    while (d < n && a[d] == b[d])
        ++d;
    return d;
}

}  // namespace

// Pads are counted first and the prefix is sought only in what remains, so the two counts never
// claim the same byte. With 10-byte keys padded with blanks, ABCE after ABCD gives 6 trailing and
// 3 duplicate bytes, leaving 1 to store. A key of nothing but pads gives 10 and 0.
void shapeKey(const uint8_t* key, const uint8_t* previous, uint16_t keyLength, uint8_t pad,
              uint16_t* duplicate, uint16_t* trailing) {
    uint16_t t = 0;
    // The multiplication repeats the pad in all eight bytes (0x20 becomes 0x2020202020202020), so
    // the comparison holds in either byte order.
    const uint64_t pads = 0x0101010101010101u * pad;
    while (t + 8 <= keyLength && word(key + keyLength - t - 8) == pads)
        t = static_cast<uint16_t>(t + 8);
    while (t < keyLength && key[keyLength - 1 - t] == pad)
        ++t;
    *duplicate =
        previous == nullptr ? 0 : commonPrefix(key, previous, static_cast<uint16_t>(keyLength - t));
    *trailing = t;
}

// Leaves a valid empty leaf in the caller's page, which must outlive the packer. The widths
// written here are the ones add() packs with, so they have to suit every record number to come.
LeafPacker::LeafPacker(uint8_t* page, uint16_t keyLength, uint8_t pad, const LeafParams& params,
                       uint16_t attributes, uint32_t left, uint32_t right)
    : page_(page), keyLength_(keyLength), pad_(pad), params_(params), last_(keyLength) {
    std::memset(page_, 0, kPageSize);
    put16(page_ + kPageAttributes, attributes);
    put32(page_ + kPageLeft, left);
    put32(page_ + kPageRight, right);
    put16(page_ + kLeafFree, static_cast<uint16_t>(kLeafSpace));
    put32(page_ + kLeafRecordMask, params.recordMask());
    page_[kLeafDuplicateMask] = params.duplicateMask();
    page_[kLeafTrailingMask] = params.trailingMask();
    page_[kLeafRecordBits] = params.recordBits;
    page_[kLeafDuplicateBits] = params.duplicateBits;
    page_[kLeafTrailingBits] = params.trailingBits;
    page_[kLeafEntrySize] = params.entrySize;
}

// Keys must come in page order, since each is shortened against the last one added. A false answer
// changes nothing: the page stays complete with the entries it already has.
bool LeafPacker::add(const uint8_t* key, uint32_t recNo) {
    uint16_t dup = 0;
    uint16_t trail = 0;
    shapeKey(key, count_ == 0 ? nullptr : last_.data(), keyLength_, pad_, &dup, &trail);
    const uint32_t stored = keyLength_ - dup - trail;
    // The gap must take the entry and the key bytes together. This also keeps entryEnd_ from
    // passing keyEnd_, so the unsigned difference cannot wrap.
    if (keyEnd_ - entryEnd_ < stored + params_.entrySize) return false;
    // From the low end: record number, duplicate count, trailing count. With widths 16, 4 and 4,
    // record 5 with counts 3 and 6 gives 0x630005, stored as 05 00 63. Higher bits of recNo are
    // cut off, so widenLeafParams has to come first where they matter.
    const uint64_t entry = (recNo & uint64_t{params_.recordMask()}) |
                           (uint64_t{dup} << params_.recordBits) |
                           (uint64_t{trail} << (params_.recordBits + params_.duplicateBits));
    // Bytes of the entry beyond the 64 bits of `entry` hold nothing.
    for (uint32_t b = 0; b < params_.entrySize; ++b) {
        page_[entryEnd_ + b] = b < 8 ? static_cast<uint8_t>(entry >> (8 * b)) : 0;
    }
    entryEnd_ += params_.entrySize;
    keyEnd_ -= stored;
    std::memcpy(page_ + keyEnd_, key + dup, stored);
    // The whole key is kept, not just its stored part, because the next duplicate count is taken
    // against all of it.
    std::memcpy(last_.data(), key, keyLength_);
    ++count_;
    // Count and free space are brought up to date with each entry, so no closing call is needed.
    put16(page_ + kPageCount, count_);
    put16(page_ + kLeafFree, freeBytes());
    return true;
}

// Touches the header alone, so the link can be set after the entries are packed.
void LeafPacker::setRight(uint32_t right) {
    put32(page_ + kPageRight, right);
}

void LeafPacker::setAttributes(uint16_t attributes) {
    put16(page_ + kPageAttributes, attributes);
}

// Checks the header only. After a fault the remaining fields are not taken from the page, so
// fault() must be looked at before next().
LeafScan::LeafScan(const uint8_t* page, uint16_t keyLength, uint8_t pad)
    : page_(page), keyLength_(keyLength), pad_(pad) {
    const uint16_t attributes = get16(page + kPageAttributes);
    if ((attributes & ~(kAttrRoot | kAttrLeaf)) != 0 || (attributes & kAttrLeaf) == 0) {
        fault_ = PageFault::Attributes;
        return;
    }
    if (!isSiblingLink(left()) || !isSiblingLink(right())) {
        fault_ = PageFault::Link;
        return;
    }
    // The widths are read from the page, not worked out from the key length, since widenLeafParams
    // may have made them larger.
    const LeafParams p{page[kLeafRecordBits], page[kLeafDuplicateBits], page[kLeafTrailingBits],
                       page[kLeafEntrySize]};
    // The entry size is exactly the three widths together, and the masks are the widths'
    // own: a reader that trusted a looser header would take every entry from the wrong place.
    if (p.recordBits > 32 || p.duplicateBits > 8 || p.trailingBits > 8 || p.entrySize == 0 ||
        unsigned{p.recordBits} + p.duplicateBits + p.trailingBits != 8u * p.entrySize) {
        fault_ = PageFault::BitWidths;
        return;
    }
    if (get32(page + kLeafRecordMask) != p.recordMask() ||
        page[kLeafDuplicateMask] != p.duplicateMask() ||
        page[kLeafTrailingMask] != p.trailingMask()) {
        fault_ = PageFault::Masks;
        return;
    }
    params_ = p;
    recordMask_ = p.recordMask();
    duplicateMask_ = p.duplicateMask();
    trailingMask_ = p.trailingMask();
    count_ = get16(page + kPageCount);
    // Keeps the entry table within the page. Whether key bytes run into it shows only entry by
    // entry, in entry().
    if (count_ * p.entrySize > kLeafSpace) {
        fault_ = PageFault::Count;
        return;
    }
    entriesEnd_ = kLeafEntries + count_ * p.entrySize;
}

// Entries can only be taken in turn: where a key's bytes lie follows from the sizes of all those
// before it. On a fault neither at_ nor keyEnd_ moves and the outputs are not set.
bool LeafScan::entry(uint32_t* dup, uint32_t* stored, uint32_t* recNo) {
    const uint8_t* e = page_ + kLeafEntries + at_ * params_.entrySize;
    // Only the first 8 bytes can hold bits of the record number and the two counts (at most
    // 48 bits), and the masks below take no bit beyond the entry's own bytes: where the page
    // has 8 bytes from the entry's start on they are fetched whole.
    uint64_t bits = 0;
    if (e + 8 <= page_ + kPageSize) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&bits, e, sizeof bits);
        } else {
            for (uint32_t b = 0; b < 8; ++b)
                bits |= uint64_t{e[b]} << (8 * b);
        }
    } else {
        for (uint32_t b = 0; b < params_.entrySize && b < 8; ++b)
            bits |= uint64_t{e[b]} << (8 * b);
    }
    const uint32_t d = static_cast<uint32_t>((bits >> params_.recordBits) & duplicateMask_);
    const uint32_t t = static_cast<uint32_t>(
        (bits >> (params_.recordBits + params_.duplicateBits)) & trailingMask_);
    // Counts of 6 and 5 for a 10-byte key would make the subtraction below wrap. The first entry
    // has no earlier key to repeat bytes from.
    if (d + t > keyLength_ || (at_ == 0 && d > 0)) {
        fault_ = PageFault::Counts;
        return false;
    }
    const uint32_t s = keyLength_ - d - t;
    // Compared against the end of the whole table, so no key may reach into entries still to be
    // read.
    if (keyEnd_ < entriesEnd_ + s) {
        fault_ = PageFault::Overlap;
        return false;
    }
    keyEnd_ -= s;
    ++at_;
    *dup = d;
    *stored = s;
    *recNo = static_cast<uint32_t>(bits & recordMask_);
    return true;
}

// Rebuilds the key from the previous one's prefix, the stored bytes and pads: after ABCD, a count
// of 3 and a stored E give ABCE. Here previous must be the complete preceding key; it may be the
// same buffer as key, whose prefix is then already in place.
bool LeafScan::next(uint8_t* key, const uint8_t* previous, uint32_t* recNo) {
    uint32_t dup = 0;
    uint32_t stored = 0;
    if (!entry(&dup, &stored, recNo)) return false;
    duplicated_ = dup;
    if (dup > 0 && key != previous) std::memcpy(key, previous, dup);
    std::memcpy(key + dup, page_ + keyEnd_, stored);
    std::memset(key + dup + stored, pad_, keyLength_ - dup - stored);
    return true;
}

// Checks the entries not yet read without building their keys. A failing entry sets fault_, which
// ends the loop.
PageFault LeafScan::finish() {
    uint32_t dup = 0;
    uint32_t stored = 0;
    uint32_t recNo = 0;
    while (fault_ == PageFault::None && at_ < count_)
        entry(&dup, &stored, &recNo);
    return fault_;
}

// The result is usable only with PageFault::None. A header fault leaves *out alone, but a fault in
// an entry leaves it sized for the full count with only the earlier keys decoded.
PageFault decodeLeaf(const uint8_t* page, uint16_t keyLength, uint8_t pad, Leaf* out) {
    LeafScan scan(page, keyLength, pad);
    if (scan.fault() != PageFault::None) return scan.fault();
    const uint32_t count = scan.count();
    out->attributes = scan.attributes();
    out->left = scan.left();
    out->right = scan.right();
    out->params = scan.params();
    out->keyLength = keyLength;
    out->keys.resize(size_t{count} * keyLength);
    out->records.resize(count);
    uint8_t* key = out->keys.data();
    for (uint32_t i = 0; i < count; ++i, key += keyLength) {
        // The previous key is the slot just before in the flat array. The first entry is given its
        // own slot, so no pointer goes before the array; entry() refuses a duplicate count there.
        if (!scan.next(key, key - (i == 0 ? 0 : keyLength), &out->records[i])) return scan.fault();
    }
    return PageFault::None;
}

// On false the page holds just the entries that fitted, so it must not replace the leaf's page.
bool encodeLeaf(const Leaf& leaf, uint8_t pad, uint8_t* page) {
    LeafPacker packer(page, leaf.keyLength, pad, leaf.params, leaf.attributes, leaf.left,
                      leaf.right);
    for (size_t i = 0; i < leaf.count(); ++i) {
        if (!packer.add(leaf.key(i), leaf.records[i])) return false;
    }
    return true;
}

// Adds up what LeafPacker::add would use, without a page. ABCD and ABCE as 10-byte keys with
// 3-byte entries take 3 + 4 and 3 + 1, together 11. Inserting or erasing a key can also change the
// cost of the one after it.
size_t leafBytes(const Leaf& leaf, uint8_t pad) {
    size_t total = 0;
    for (size_t i = 0; i < leaf.count(); ++i) {
        uint16_t dup = 0;
        uint16_t trail = 0;
        shapeKey(leaf.key(i), i == 0 ? nullptr : leaf.key(i - 1), leaf.keyLength, pad, &dup,
                 &trail);
        total += leaf.params.entrySize + (leaf.keyLength - dup - trail);
    }
    return total;
}

void Interior::append(const uint8_t* key, uint32_t recNo, uint32_t child) {
    insert(count(), key, recNo, child);
}

void Interior::insert(size_t at, const uint8_t* key, uint32_t recNo, uint32_t child) {
    keys.insert(keys.begin() + static_cast<ptrdiff_t>(at * keyLength), key, key + keyLength);
    records.insert(records.begin() + static_cast<ptrdiff_t>(at), recNo);
    children.insert(children.begin() + static_cast<ptrdiff_t>(at), child);
}

// Overwrites an entry that exists: at must be below count(), where insert also allows count()
// itself.
void Interior::set(size_t at, const uint8_t* key, uint32_t recNo, uint32_t child) {
    std::memcpy(keys.data() + at * keyLength, key, keyLength);
    records[at] = recNo;
    children[at] = child;
}

void Interior::erase(size_t at) {
    const auto from = keys.begin() + static_cast<ptrdiff_t>(at * keyLength);
    keys.erase(from, from + keyLength);
    records.erase(records.begin() + static_cast<ptrdiff_t>(at));
    children.erase(children.begin() + static_cast<ptrdiff_t>(at));
}

// Copies no keys: the view reads the page's own bytes, so it is good only as long as they are. A
// fault found before the children are checked leaves *out untouched.
PageFault viewInterior(const uint8_t* page, uint16_t keyLength, InteriorView* out) {
    const uint16_t attributes = get16(page + kPageAttributes);
    if ((attributes & ~kAttrRoot) != 0) return PageFault::Attributes;
    const uint32_t left = get32(page + kPageLeft);
    const uint32_t right = get32(page + kPageRight);
    if (!isSiblingLink(left) || !isSiblingLink(right)) return PageFault::Link;
    const uint32_t count = get16(page + kPageCount);
    const uint32_t entrySize = keyLength + 8u;
    // An entry is the key, a record number and a child offset. With 45-byte keys that is 53 bytes,
    // so ten would need 530, more than a page of 512.
    if (kInteriorEntries + count * entrySize > kPageSize) return PageFault::Count;
    out->page = page;
    out->attributes = attributes;
    out->left = left;
    out->right = right;
    out->keyLength = keyLength;
    out->entries = static_cast<uint16_t>(count);
    // The view is filled before this loop because child() reads through it, so a bad child leaves
    // *out filled. decodeInterior relies on that.
    for (uint32_t i = 0; i < count; ++i) {
        if (!isPageOffset(out->child(i))) return PageFault::Link;
    }
    return PageFault::None;
}

PageFault decodeInterior(const uint8_t* page, uint16_t keyLength, Interior* out) {
    InteriorView view;
    const PageFault fault = viewInterior(page, keyLength, &view);
    // A null page means the fault came before the view was filled, so there is no header to pass
    // on.
    if (fault != PageFault::None && view.page == nullptr) return fault;
    out->attributes = view.attributes;
    out->left = view.left;
    out->right = view.right;
    out->keyLength = keyLength;
    // With a bad child offset the caller still gets the attributes and sibling links, but no
    // entries.
    if (fault != PageFault::None) {
        out->clear();
        return fault;
    }
    const size_t count = view.count();
    out->keys.resize(count * keyLength);
    out->records.resize(count);
    out->children.resize(count);
    for (size_t i = 0; i < count; ++i) {
        std::memcpy(out->keys.data() + i * keyLength, view.key(i), keyLength);
        out->records[i] = view.record(i);
        out->children[i] = view.child(i);
    }
    return PageFault::None;
}

// Room is not checked: the caller must make sure that count() entries of keyLength + 8 bytes fit.
// Header fields are stored low byte first, the numbers in the entries high byte first.
void encodeInterior(const Interior& interior, uint8_t* page) {
    std::memset(page, 0, kPageSize);
    put16(page + kPageAttributes, interior.attributes);
    put16(page + kPageCount, static_cast<uint16_t>(interior.count()));
    put32(page + kPageLeft, interior.left);
    put32(page + kPageRight, interior.right);
    uint8_t* e = page + kInteriorEntries;
    for (size_t i = 0; i < interior.count(); ++i, e += interior.keyLength + 8u) {
        std::memcpy(e, interior.key(i), interior.keyLength);
        putBE32(e + interior.keyLength, interior.records[i]);
        putBE32(e + interior.keyLength + 4, interior.children[i]);
    }
}

}  // namespace cf::cdx
