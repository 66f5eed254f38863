/*
 * Builds a tree from the bottom up out of keys that add receives in sorted order, filling one leaf
 * and one open interior page per level. A full leaf passes its greatest key to closeLeaf, which
 * climbs a level only when the page there fills too. Offsets are handed out from next_, so a right
 * link can be written before its target exists. Finished pages queue in pending_ and are written
 * in batches; a failed write clears ok_ for good. finish comes last, writing the open pages and
 * answering the root, or 0 on failure.
 */
#include "drivers/cdx/tree_builder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "drivers/cdx/key_encoding.h"

namespace cf::cdx {

TreeBuilder::TreeBuilder(Bag& bag, const KeyShape& shape, const LeafParams& params,
                         uint32_t firstPage)
    : bag_(bag),
      shape_(shape),
      params_(params),
      capacity_(kBuildInteriorSpace / (shape.keyLength + 8u)),
      next_(firstPage),
      leafPage_(kPageSize),
      packer_(leafPage_.data(), shape.keyLength, shape.pad, params, kAttrLeaf, kNoPage, kNoPage),
      lastKey_(shape.keyLength),
      writeBack_(bag.file) {}

bool TreeBuilder::writePageAt(uint32_t offset, const uint8_t* page) {
    if (!ok_) return false;
    pending_.insert(pending_.end(), page, page + kPageSize);
    pendingOffsets_.push_back(offset);
    return pendingOffsets_.size() < kPendingPages || writePending();
}

bool TreeBuilder::writePending() {
    const size_t count = pendingOffsets_.size();
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    // An interior page is claimed early but queued only once full, so offsets arrive out of order.
    // Sorted, neighbours share one write: 2560, 3072 and 2048 become a single run of 1536 bytes at
    // 2048.
    std::sort(order.begin(), order.end(),
              [&](size_t x, size_t y) { return pendingOffsets_[x] < pendingOffsets_[y]; });
    for (size_t i = 0; ok_ && i < count;) {
        const uint32_t first = pendingOffsets_[order[i]];
        run_.clear();
        size_t j = i;
        do {
            const uint8_t* page = pending_.data() + order[j] * kPageSize;
            run_.insert(run_.end(), page, page + kPageSize);
            ++j;
        } while (j < count && pendingOffsets_[order[j]] == first + (j - i) * kPageSize);
        if (writeDirect(bag_, first, run_.data(), run_.size())) {
            writeBack_.written(first, run_.size());
        } else {
            ok_ = false;
        }
        i = j;
    }
    pending_.clear();
    pendingOffsets_.clear();
    return ok_;
}

bool TreeBuilder::startLeaf() {
    leafOffset_ = next_;
    packer_ = LeafPacker(leafPage_.data(), shape_.keyLength, shape_.pad, params_, kAttrLeaf,
                         previousLeaf_, kNoPage);
    return ok_;
}

bool TreeBuilder::add(const uint8_t* key, uint32_t recNo) {
    // Comparing with the last key alone finds every duplicate because the input is sorted; the
    // first record of equal keys is the one kept.
    if (shape_.unique && haveLast_ &&
        compareKeys(shape_.pad, lastKey_.data(), key, shape_.keyLength) == 0) {
        return ok_;
    }
    if (leafOffset_ == kNoPage && !startLeaf()) return false;
    if (!packer_.add(key, recNo)) {
        // The full leaf occupies the page at next_, so step past it before closeLeaf claims
        // interior pages. With the first leaf at 1536, the first interior page lands at 2048 and
        // the second leaf at 2560.
        next_ += kPageSize;
        if (!closeLeaf(true) || !startLeaf()) return false;
        packer_.add(key, recNo);  // a key always fits an empty leaf
    }
    // Updated only after closeLeaf has run, which needs the old value as the closed leaf's
    // greatest key.
    std::memcpy(lastKey_.data(), key, shape_.keyLength);
    lastRecord_ = recNo;
    haveLast_ = true;
    return ok_;
}

// The full leaf's greatest key (the last key added) goes up as far as a page fills.
bool TreeBuilder::closeLeaf(bool keysRemain) {
    uint32_t child = leafOffset_;
    for (size_t i = 0;; ++i) {
        if (i == levels_.size()) {
            levels_.emplace_back();
            levels_.back().page.resize(kPageSize);
            levels_.back().entries.keyLength = shape_.keyLength;
        }
        Level& level = levels_[i];
        if (level.entries.count() == capacity_) {
            // The page that continues this level is claimed at this same offset just below.
            level.entries.right = next_;
            encodeInterior(level.entries, level.page.data());
            if (!writePageAt(level.offset, level.page.data())) return false;
            level.previous = level.offset;
            level.entries.clear();
        }
        if (level.entries.count() == 0) {
            level.offset = next_;
            level.entries.attributes = 0;
            level.entries.left = level.previous;
            level.entries.right = kNoPage;
            next_ += kPageSize;
        }
        level.entries.append(lastKey_.data(), lastRecord_, child);
        if (levelsInUse_ < i + 2) levelsInUse_ = i + 2;
        const bool highest = i + 2 == levelsInUse_;
        // While keys remain, a page enters its parent only when full, since its greatest key can
        // still change. The last leaf instead carries its key through every level up to the top.
        if ((keysRemain && level.entries.count() < capacity_) || (!keysRemain && highest)) break;
        child = level.offset;
    }
    packer_.setRight(keysRemain ? next_ : kNoPage);
    previousLeaf_ = leafOffset_;
    return writePageAt(leafOffset_, leafPage_.data());
}

uint32_t TreeBuilder::finish() {
    if (leafOffset_ == kNoPage && !startLeaf()) return 0;
    // No leaf was ever closed, so the single leaf, empty when no key came, becomes the root.
    if (levelsInUse_ == 1) {
        packer_.setAttributes(kAttrRoot | kAttrLeaf);
        packer_.setRight(kNoPage);
        const uint32_t root = leafOffset_;
        next_ += kPageSize;
        return writePageAt(root, leafPage_.data()) && writePending() ? root : 0;
    }
    next_ += kPageSize;
    if (!closeLeaf(false)) return 0;
    uint32_t root = 0;
    for (size_t i = 0; i + 1 < levelsInUse_; ++i) {
        Level& level = levels_[i];
        if (level.entries.count() == 0) continue;
        level.entries.right = kNoPage;
        if (i + 2 == levelsInUse_) {
            level.entries.attributes = kAttrRoot;
            level.entries.left = kNoPage;
            root = level.offset;
        }
        encodeInterior(level.entries, level.page.data());
        if (!writePageAt(level.offset, level.page.data())) return 0;
    }
    return writePending() ? root : 0;
}

}  // namespace cf::cdx
