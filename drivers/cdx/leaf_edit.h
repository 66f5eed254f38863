// One key inserted into or removed from a leaf page by editing the compressed page itself,
// without decoding every key and encoding the whole leaf again.
//
// The edit touches only the entries of the new or removed key and of the key after it, whose
// duplicate count depends on its predecessor; the entries and stored bytes of the keys after
// those move as a block. The page that results is byte for byte what encodeLeaf makes of the
// changed key list. That holds because the edit starts only from a page that is itself what
// encodeLeaf makes of its keys (zeros in the free gap, the free count and masks as the encoder
// writes them, every duplicate and trailing count the largest possible, no stray entry bits);
// any other page, a damaged one included, is left to the decoding path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "drivers/cdx/page_codec.h"

namespace cf::cdx {

enum class LeafEditResult : uint8_t {
    Done,     // the edited page is in the output buffer
    TooFull,  // the result would not fit in one page (the page needs a split)
    Unusable  // not an encoder-made page, the position or record number does not fit as it is
};

class LeafEditor {
public:
    // Reads the page up to the key after position `at` (the keys before and at it are kept)
    // and checks all of it.
    LeafEditor(const uint8_t* page, uint16_t keyLength, uint8_t pad, size_t at);

    bool usable() const { return usable_; }
    uint32_t count() const { return count_; }
    const LeafParams& params() const { return params_; }
    uint16_t attributes() const { return get16(page_ + kPageAttributes); }
    // The key before position `at` and its record number (valid when at > 0 and the page is
    // usable).
    const uint8_t* keyBefore() const { return before_.data(); }
    uint32_t recordBefore() const { return recordBefore_; }

    // The page with the key inserted at position `at` (0 ... count) into `out`.
    LeafEditResult insert(const uint8_t* key, uint32_t recNo, uint8_t* out) const;
    // The page with the key at position `at` (< count, and count > 1) removed into `out`.
    LeafEditResult erase(uint8_t* out) const;

private:
    // An entry as read: where its stored bytes end (the top of its bytes) and its counts.
    struct Entry {
        uint32_t top = 0;
        uint16_t dup = 0;
        uint16_t trail = 0;
        uint32_t recNo = 0;
    };
    bool scan();
    // Keeps what the edit needs of key i (at - 1 ... at + 2), rebuilt in `key`.
    void keep(uint32_t i, const uint8_t* key, uint32_t top, uint32_t dup, uint32_t trail,
              uint32_t recNo);
    uint64_t entryBits(uint32_t recNo, uint16_t dup, uint16_t trail) const;
    void putEntry(uint8_t* at, uint32_t recNo, uint16_t dup, uint16_t trail) const;
    // The new page: entries [0, at) and the key bytes above `keysTop` as they are, then the
    // `fresh` entries with their stored bytes, then the old entries from `resume` on with
    // their bytes moved as one block.
    struct Fresh {
        const uint8_t* key;
        uint32_t recNo;
        uint16_t dup;
        uint16_t trail;
    };
    LeafEditResult rebuild(const Fresh* fresh, size_t freshCount, size_t resume,
                           uint8_t* out) const;

    const uint8_t* page_;
    uint16_t keyLength_;
    uint8_t pad_;
    size_t at_;
    bool usable_ = false;
    LeafParams params_;
    uint32_t count_ = 0;
    uint32_t keysEnd_ = kPageSize;  // the lowest stored byte of the page
    using Key = std::array<uint8_t, kMaxKeyLength>;
    Key before_;  // key at - 1
    uint32_t recordBefore_ = 0;
    Key current_;       // key at
    Key after_;         // key at + 1
    Entry entries_[3];  // entries at, at + 1, at + 2 (those that exist)
};

}  // namespace cf::cdx
