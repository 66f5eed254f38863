/*
 * Edits a compressed leaf page without decoding it into a list of keys. Construction walks the
 * whole page once, checks that it has exactly the form the encoder would give it, and keeps only
 * the keys and entries around the edit place. An insertion or removal then works out afresh the
 * entries whose preceding key changes, and the page is put together in a separate buffer from the
 * untouched front, those entries and the untouched rest. The source page is never written, so a
 * refused edit leaves it as it was.
 */
#include "drivers/cdx/leaf_edit.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace cf::cdx {
namespace {

// Eight bytes of a page as the little-endian number they hold.
uint64_t le64(const uint8_t* p) {
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, 8);
    } else {
        for (int b = 7; b >= 0; --b)
            v = (v << 8) | p[b];
    }
    return v;
}

}  // namespace

// The page is read again when the edit is built, so its bytes must stay unchanged until then.
LeafEditor::LeafEditor(const uint8_t* page, uint16_t keyLength, uint8_t pad, size_t at)
    : page_(page), keyLength_(keyLength), pad_(pad), at_(at) {
    usable_ = scan();
}

// The record number takes the lowest bits, then the duplicate count, then the trailing count. With
// 16, 4 and 4 bits, record 5 with counts 2 and 3 gives 0x320005, stored as 05 00 32.
uint64_t LeafEditor::entryBits(uint32_t recNo, uint16_t dup, uint16_t trail) const {
    return (recNo & uint64_t{params_.recordMask()}) | (uint64_t{dup} << params_.recordBits) |
           (uint64_t{trail} << (params_.recordBits + params_.duplicateBits));
}

void LeafEditor::putEntry(uint8_t* at, uint32_t recNo, uint16_t dup, uint16_t trail) const {
    const uint64_t bits = entryBits(recNo, dup, trail);
    for (uint32_t b = 0; b < params_.entrySize; ++b)
        at[b] = static_cast<uint8_t>(bits >> (8 * b));
}

// Rebuilding copies most bytes as they stand, so anything the encoder would have written
// differently makes the page unusable here and the caller falls back to decoding it.
bool LeafEditor::scan() {
    if (keyLength_ == 0 || keyLength_ > kMaxKeyLength) return false;
    const size_t at = at_;
    const LeafScan head(page_, keyLength_, pad_);
    if (head.fault() != PageFault::None) return false;
    params_ = head.params();
    count_ = head.count();
    const LeafParams& p = params_;
    // Entries of more than 8 bytes, or with bits the counts and record number do not use,
    // are not what the encoder writes.
    if (p.entrySize > 8 || get32(page_ + kLeafRecordMask) != p.recordMask() ||
        page_[kLeafDuplicateMask] != p.duplicateMask() ||
        page_[kLeafTrailingMask] != p.trailingMask()) {
        return false;
    }
    const uint32_t entriesEnd = kLeafEntries + count_ * p.entrySize;
    // Eight-byte entries are handled apart because shifting a 64-bit number by 64 is undefined.
    const uint64_t entryMask =
        p.entrySize == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * p.entrySize)) - 1;
    const uint32_t recordMask = p.recordMask();
    const uint32_t dupShift = p.recordBits;
    const uint32_t trailShift = p.recordBits + p.duplicateBits;
    const uint32_t usedBits = trailShift + p.trailingBits;
    const uint32_t dupMask = p.duplicateMask();
    const uint32_t trailMask = p.trailingMask();
    Key running;
    uint8_t* key = running.data();
    // Entries grow upward from the header while key bytes are laid downward from the page end, the
    // first key's bytes last in the page.
    uint32_t keyEnd = kPageSize;
    const uint8_t* e = page_ + kLeafEntries;
    for (uint32_t i = 0; i < count_; ++i, e += p.entrySize) {
        uint64_t bits = 0;
        // The fast load reads eight bytes whatever the entry size, so near the page end the entry
        // is gathered byte by byte instead.
        if (e + 8 <= page_ + kPageSize) {
            bits = le64(e) & entryMask;
        } else {
            for (uint32_t b = 0; b < p.entrySize; ++b)
                bits |= uint64_t{e[b]} << (8 * b);
        }
        // No bit beyond the record number and the two counts.
        if ((bits >> usedBits) != 0) return false;
        const uint32_t recNo = static_cast<uint32_t>(bits) & recordMask;
        const uint32_t dup = static_cast<uint32_t>(bits >> dupShift) & dupMask;
        const uint32_t trail = static_cast<uint32_t>(bits >> trailShift) & trailMask;
        // The first key has no predecessor to share a prefix with.
        if (dup + trail > keyLength_ || (i == 0 && dup > 0)) return false;
        const uint32_t stored = keyLength_ - dup - trail;
        // Adding on the right avoids the unsigned wrap that subtracting from keyEnd could cause.
        if (keyEnd < entriesEnd + stored) return false;
        const uint32_t top = keyEnd;
        keyEnd -= stored;
        const uint8_t* bytes = page_ + keyEnd;
        // The encoder's duplicate count is the whole common prefix: the first stored byte
        // differs from the key before.
        if (i > 0 && stored > 0 && bytes[0] == key[dup]) return false;
        // The running key still holds the previous key, so its first dup bytes are already right
        // and only the rest is replaced.
        std::memcpy(key + dup, bytes, stored);
        std::memset(key + dup + stored, pad_, trail);
        // ... and its trailing count takes every pad byte at the end.
        if (trail < keyLength_ && key[keyLength_ - 1 - trail] == pad_) return false;
        // For place 5 this keeps keys 4 to 7. The last of them is needed for its top alone, where
        // the moved block starts when key 5 is erased.
        if (i + 1 >= at && i <= at + 2) keep(i, key, top, dup, trail, recNo);
    }
    if (get16(page_ + kLeafFree) != keyEnd - entriesEnd) return false;
    // The free gap holds zeros, as the encoder leaves it.
    uint32_t b = entriesEnd;
    for (; b < keyEnd && b % 8 != 0; ++b)
        if (page_[b] != 0) return false;
    for (; b + 8 <= keyEnd; b += 8) {
        uint64_t w = 0;
        std::memcpy(&w, page_ + b, 8);
        if (w != 0) return false;
    }
    for (; b < keyEnd; ++b)
        if (page_[b] != 0) return false;
    // With no keys this stays at the page size.
    keysEnd_ = keyEnd;
    return true;
}

void LeafEditor::keep(uint32_t i, const uint8_t* key, uint32_t top, uint32_t dup, uint32_t trail,
                      uint32_t recNo) {
    if (i + 1 == at_) {
        std::memcpy(before_.data(), key, keyLength_);
        recordBefore_ = recNo;
        return;
    }
    if (i == at_) std::memcpy(current_.data(), key, keyLength_);
    if (i == at_ + 1) std::memcpy(after_.data(), key, keyLength_);
    entries_[i - at_] = {top, static_cast<uint16_t>(dup), static_cast<uint16_t>(trail), recNo};
}

// Entries before the edit place, and those from resume on, keep their bytes because their
// preceding keys do not change; only the fresh ones between are encoded. Inserting before the end
// resumes at the next key but one in the new order, and erasing skips both the removed key and its
// follower.
LeafEditResult LeafEditor::rebuild(const Fresh* fresh, size_t freshCount, size_t resume,
                                   uint8_t* out) const {
    const uint32_t e = params_.entrySize;
    // The top is the end of a key's stored bytes; past the last key it is the lowest key byte,
    // which makes the moved block empty.
    const auto topOf = [&](size_t i) { return i < count_ ? entries_[i - at_].top : keysEnd_; };
    // The key bytes of the kept keys before `at`, of the fresh entries and of the moved block.
    const uint32_t keptTop = topOf(at_);
    uint32_t freshBytes = 0;
    for (size_t f = 0; f < freshCount; ++f)
        freshBytes += keyLength_ - fresh[f].dup - fresh[f].trail;
    const uint32_t moved = topOf(resume) - keysEnd_;
    const size_t newCount = at_ + freshCount + (count_ - resume);
    const size_t entriesEnd = kLeafEntries + newCount * e;
    const size_t used = entriesEnd + (kPageSize - keptTop) + freshBytes + moved;
    // An exact fit is accepted and leaves a free gap of 0. Nothing has been written to out yet.
    if (used > kPageSize) return LeafEditResult::TooFull;

    std::memcpy(out, page_, kLeafEntries + at_ * e);
    std::memcpy(out + keptTop, page_ + keptTop, kPageSize - keptTop);
    uint8_t* entry = out + kLeafEntries + at_ * e;
    uint32_t top = keptTop;
    for (size_t f = 0; f < freshCount; ++f, entry += e) {
        const Fresh& k = fresh[f];
        putEntry(entry, k.recNo, k.dup, k.trail);
        const uint32_t stored = keyLength_ - k.dup - k.trail;
        top -= stored;
        std::memcpy(out + top, k.key + k.dup, stored);
    }
    // Entries hold counts and not offsets, so they can move without being changed.
    std::memcpy(entry, page_ + kLeafEntries + resume * e, (count_ - resume) * e);
    top -= moved;
    std::memcpy(out + top, page_ + keysEnd_, moved);
    // The size check above guarantees that top is not below entriesEnd.
    std::memset(out + entriesEnd, 0, top - entriesEnd);
    put16(out + kPageCount, static_cast<uint16_t>(newCount));
    put16(out + kLeafFree, static_cast<uint16_t>(top - entriesEnd));
    return LeafEditResult::Done;
}

LeafEditResult LeafEditor::insert(const uint8_t* key, uint32_t recNo, uint8_t* out) const {
    // A record number wider than the field is answered as unusable, not too full, so that
    // insertKey decodes the leaf and widens its entries.
    if (!usable_ || at_ > count_ || bitLength(recNo) > params_.recordBits)
        return LeafEditResult::Unusable;
    Fresh fresh[2];
    uint16_t dup = 0;
    uint16_t trail = 0;
    shapeKey(key, at_ > 0 ? before_.data() : nullptr, keyLength_, pad_, &dup, &trail);
    fresh[0] = {key, recNo, dup, trail};
    if (at_ == count_) return rebuild(fresh, 1, at_, out);
    // The key that followed the new one's place is now compressed against the new key.
    shapeKey(current_.data(), key, keyLength_, pad_, &dup, &trail);
    fresh[1] = {current_.data(), entries_[0].recNo, dup, trail};
    return rebuild(fresh, 2, at_ + 1, out);
}

LeafEditResult LeafEditor::erase(uint8_t* out) const {
    // Removing the only key is refused, since deleteKey must then empty the root or release the
    // page.
    if (!usable_ || at_ >= count_ || count_ < 2) return LeafEditResult::Unusable;
    if (at_ + 1 == count_) return rebuild(nullptr, 0, at_ + 1, out);
    // The key after the removed one is now compressed against the key before it.
    uint16_t dup = 0;
    uint16_t trail = 0;
    // In AAAA, ABCD, ABCE the last key shares three bytes and stores E; once ABCD goes it shares
    // one and stores BCE.
    shapeKey(after_.data(), at_ > 0 ? before_.data() : nullptr, keyLength_, pad_, &dup, &trail);
    const Fresh fresh{after_.data(), entries_[1].recNo, dup, trail};
    return rebuild(&fresh, 1, at_ + 2, out);
}

}  // namespace cf::cdx
