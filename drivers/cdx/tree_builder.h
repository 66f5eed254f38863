// The bulk writer of a tag's B-tree: sorted keys go in one by one, leaves are filled
// completely from left to right, interior pages fill as the leaves close and the root comes
// last. Every page is written once, straight to the file at consecutive offsets (not through
// the page cache, not from the free list), and nothing written is read back.
//
// A page's offset is handed out when the page starts, its bytes are known when it closes.
// Leaves close one after the other, an interior page only once its children did, so finished
// pages wait in a small pending set and go out as runs of consecutive pages, one write each;
// the offsets of pages still open stay unwritten until they close.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/cdx/bag.h"
#include "drivers/cdx/page_codec.h"
#include "platform/write_back.h"

namespace cf::cdx {

// What a tag's pages need to know about its keys.
struct KeyShape {
    uint16_t keyLength = 0;
    uint8_t pad = kPadSpace;
    bool unique = false;
};

class TreeBuilder {
public:
    // Pages go from firstPage on; leaves get the given parameters.
    TreeBuilder(Bag& bag, const KeyShape& shape, const LeafParams& params, uint32_t firstPage);

    // The next key in ascending (key, record number) order. A unique tag skips a key equal
    // to the one before. False when a page could not be written.
    bool add(const uint8_t* key, uint32_t recNo);
    // Writes what is left; answers the root's offset, 0 when a write failed.
    uint32_t finish();
    // The offset after the last page written.
    uint32_t nextOffset() const { return next_; }

private:
    struct Level {
        std::vector<uint8_t> page;
        Interior entries;
        uint32_t offset = kNoPage;
        uint32_t previous = kNoPage;
    };

    // Pages that wait for their run to be written, at most this many. Two halve the writes;
    // runs of up to 128 pages measured no faster, the writes landing in the file cache.
    static constexpr size_t kPendingPages = 2;

    bool startLeaf();
    bool closeLeaf(bool keysRemain);
    // Hands a finished page over to be written; false once a write failed.
    bool writePageAt(uint32_t offset, const uint8_t* page);
    // Writes every pending page, consecutive ones in one piece.
    bool writePending();

    Bag& bag_;
    KeyShape shape_;
    LeafParams params_;
    size_t capacity_;
    uint32_t next_;
    std::vector<uint8_t> leafPage_;
    LeafPacker packer_;
    uint32_t leafOffset_ = kNoPage;
    uint32_t previousLeaf_ = kNoPage;
    std::vector<uint8_t> lastKey_;
    uint32_t lastRecord_ = 0;
    bool haveLast_ = false;
    std::vector<Level> levels_;             // interior levels: levels_[0] is level 1
    size_t levelsInUse_ = 1;                // counting the leaf level
    std::vector<uint8_t> pending_;          // the pending pages' bytes, in arrival order
    std::vector<uint32_t> pendingOffsets_;  // and their offsets
    std::vector<uint8_t> run_;              // a run of consecutive pages being written
    platform::WriteBack writeBack_;         // the bag is committed once the tag is built
    bool ok_ = true;
};

}  // namespace cf::cdx
