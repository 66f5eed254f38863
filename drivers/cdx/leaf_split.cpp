#include "drivers/cdx/leaf_split.h"

#include <algorithm>
#include <vector>

#include "drivers/cdx/page_alloc.h"

namespace cf::cdx {

Leaf sliceLeaf(const Leaf& all, size_t from, size_t to) {
    Leaf part;
    part.params = all.params;
    part.keyLength = all.keyLength;
    part.attributes = kAttrLeaf;
    part.keys.assign(all.keys.begin() + static_cast<ptrdiff_t>(from * all.keyLength),
                     all.keys.begin() + static_cast<ptrdiff_t>(to * all.keyLength));
    part.records.assign(all.records.begin() + static_cast<ptrdiff_t>(from),
                        all.records.begin() + static_cast<ptrdiff_t>(to));
    return part;
}

namespace {

// The bytes the keys of any part of a leaf take, from one pass over its keys: a part's first
// key is stored whole (but for its trailing pad bytes), every other one against the key
// before it.
class PartSizes {
public:
    PartSizes(const Leaf& all, uint8_t pad) : first_(all.count()), upTo_(all.count() + 1) {
        for (size_t i = 0; i < all.count(); ++i) {
            uint16_t dup = 0;
            uint16_t trail = 0;
            shapeKey(all.key(i), i == 0 ? nullptr : all.key(i - 1), all.keyLength, pad, &dup,
                     &trail);
            first_[i] = all.params.entrySize + size_t{all.keyLength} - trail;
            upTo_[i + 1] = upTo_[i] + first_[i] - dup;
        }
    }
    // The keys from..to-1, from < to.
    size_t bytes(size_t from, size_t to) const {
        return first_[from] + upTo_[to] - upTo_[from + 1];
    }

private:
    std::vector<size_t> first_;
    std::vector<size_t> upTo_;  // upTo_[i]: keys 0..i-1, each stored against the one before
};

size_t fittingSplit(const TagTree& t, const Leaf& all, size_t preferred) {
    const size_t n = all.count();
    if (n < 2) return 0;
    const PartSizes sizes(all, t.shape.pad);
    const auto partsFit = [&](size_t h) {
        return sizes.bytes(0, h) <= kLeafSpace && sizes.bytes(h, n) <= kLeafSpace;
    };
    preferred = std::clamp<size_t>(preferred, 1, n - 1);
    for (size_t d = 0; d < n; ++d) {
        if (preferred >= 1 + d && partsFit(preferred - d)) return preferred - d;
        if (preferred + d <= n - 1 && partsFit(preferred + d)) return preferred + d;
    }
    return 0;
}

const uint8_t* lastKey(const Leaf& l) {
    return l.key(l.count() - 1);
}

const uint8_t* lastKey(const Interior& in) {
    return in.key(in.count() - 1);
}

bool storePage(TagTree& t, uint32_t offset, const Leaf& l) {
    return storeLeaf(t, offset, l);
}
bool storePage(TagTree& t, uint32_t offset, const Interior& in) {
    return storeInterior(t, offset, in);
}

// Stores the two halves of a split page. A page that is not the root keeps the first half
// under its offset and the second goes to a new page on its right, announced to the parent
// at level - 1; the root keeps its offset, which the tag header names, and becomes an
// interior page over two new pages.
template <class Page>
bool placeHalves(TagTree& t, uint32_t offset, const Page& all, Page& a, Page& b, size_t level) {
    Bag& bag = *t.bag;
    if ((all.attributes & kAttrRoot) == 0) {
        const uint32_t added = allocatePage(bag, t.usedElsewhere);
        if (added == 0) return false;
        a.left = all.left;
        a.right = added;
        b.left = offset;
        b.right = all.right;
        if (all.right != kNoPage && !relink(t, all.right, kPageLeft, added)) return false;
        if (!storePage(t, offset, a) || !storePage(t, added, b)) return false;
        return insertEntry(t, level - 1, lastKey(a), a.records.back(), lastKey(b), b.records.back(),
                           added);
    }
    const uint32_t first = allocatePage(bag, t.usedElsewhere);
    const uint32_t second = first == 0 ? 0 : allocatePage(bag, t.usedElsewhere);
    if (second == 0) return false;
    a.right = second;
    b.left = first;
    if (!storePage(t, first, a) || !storePage(t, second, b)) return false;
    Interior root;
    root.attributes = kAttrRoot;
    root.keyLength = t.shape.keyLength;
    root.append(lastKey(a), a.records.back(), first);
    root.append(lastKey(b), b.records.back(), second);
    return storeInterior(t, offset, root);
}

}  // namespace

bool splitLeaf(TagTree& t, uint32_t offset, const Leaf& all, size_t preferred) {
    const size_t h = fittingSplit(t, all, preferred);
    if (h == 0) return false;
    Leaf a = sliceLeaf(all, 0, h);
    Leaf b = sliceLeaf(all, h, all.count());
    return placeHalves(t, offset, all, a, b, t.cursor.stack.size() - 1);
}

namespace {

Interior sliceInterior(const Interior& all, size_t from, size_t to) {
    Interior part;
    part.keyLength = all.keyLength;
    for (size_t i = from; i < to; ++i)
        part.append(all.key(i), all.records[i], all.children[i]);
    return part;
}

}  // namespace

bool insertEntry(TagTree& t, size_t level, const uint8_t* firstKey, uint32_t firstRec,
                 const uint8_t* newKey, uint32_t newRec, uint32_t newChild) {
    const uint32_t offset = t.cursor.stack[level].page;
    const size_t i = t.cursor.stack[level].index;
    Interior in;
    if (!loadInterior(t, offset, &in) || i >= in.count()) return false;
    in.set(i, firstKey, firstRec, in.children[i]);
    in.insert(i + 1, newKey, newRec, newChild);
    const size_t capacity = interiorCapacity(t.shape.keyLength);
    const bool isRoot = (in.attributes & kAttrRoot) != 0;
    if (in.count() <= capacity) {
        if (!storeInterior(t, offset, in)) return false;
        return isRoot || i + 2 != in.count() || carryUp(t, level, newKey, newRec);
    }
    if (!isRoot && in.right != kNoPage) {
        Interior right;
        if (!loadInterior(t, in.right, &right)) return false;
        if (right.count() < capacity) {
            const size_t last = in.count() - 1;
            right.insert(0, in.key(last), in.records[last], in.children[last]);
            in.erase(last);
            if (!storeInterior(t, offset, in) || !storeInterior(t, in.right, right)) return false;
            return carryUp(t, level, lastKey(in), in.records.back());
        }
    }
    const size_t m = (in.count() - 1) / 2;
    const size_t firstCount = m + (i < m ? 1 : 0);
    Interior a = sliceInterior(in, 0, firstCount);
    Interior b = sliceInterior(in, firstCount, in.count());
    return placeHalves(t, offset, in, a, b, level);
}

}  // namespace cf::cdx
