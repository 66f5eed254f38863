// Descents and skips of a tag's cursor.
#include <cstdio>
#include <cstring>

#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/tag_tree.h"
#include "drivers/dbf/index_pages.h"

namespace cf::cdx {

namespace {

// The page as the operation sees it; nullptr for a page that cannot be read, and (the tree
// damaged) for one that another structure of the bag uses.
const uint8_t* treePage(TagTree& t, uint32_t offset) {
    if (t.usedElsewhere != nullptr && dbf::usedElsewhere(*t.usedElsewhere, offset)) {
        t.damaged = true;
        return nullptr;
    }
    return viewPage(*t.bag, offset);
}

bool leafFrom(TagTree& t, const uint8_t* raw, Leaf* leaf) {
    if (!isLeafPage(raw) ||
        decodeLeaf(raw, t.shape.keyLength, t.shape.pad, leaf) != PageFault::None) {
        t.damaged = true;
        return false;
    }
    return true;
}

bool interiorFrom(TagTree& t, const uint8_t* raw, InteriorView* interior) {
    if (isLeafPage(raw) || viewInterior(raw, t.shape.keyLength, interior) != PageFault::None ||
        interior->count() == 0) {
        t.damaged = true;
        return false;
    }
    return true;
}

// The leaf page at the offset, read already, as the cursor's decoded copy: decoded only when
// the copy is of another page or the page may have changed since.
const Leaf* decodedLeaf(TagTree& t, uint32_t offset, const uint8_t* raw) {
    Cursor& c = t.cursor;
    const uint64_t version = t.bag->cache.version;
    if (c.leafPage == offset && c.leafVersion == version) return &c.leaf;
    c.leafPage = 0;
    if (!leafFrom(t, raw, &c.leaf)) return nullptr;
    c.leafPage = offset;
    c.leafVersion = version;
    return &c.leaf;
}

}  // namespace

bool loadLeaf(TagTree& t, uint32_t offset, Leaf* leaf) {
    const uint8_t* raw = treePage(t, offset);
    return raw != nullptr && leafFrom(t, raw, leaf);
}

bool loadInterior(TagTree& t, uint32_t offset, Interior* interior) {
    const uint8_t* raw = treePage(t, offset);
    if (raw == nullptr) return false;
    if (isLeafPage(raw) || decodeInterior(raw, t.shape.keyLength, interior) != PageFault::None ||
        interior->count() == 0) {
        t.damaged = true;
        return false;
    }
    return true;
}

bool viewInteriorPage(TagTree& t, uint32_t offset, InteriorView* interior) {
    const uint8_t* raw = treePage(t, offset);
    return raw != nullptr && interiorFrom(t, raw, interior);
}

const Leaf* cursorLeaf(TagTree& t, uint32_t offset) {
    Cursor& c = t.cursor;
    // The page counts as read even when its copy serves.
    if (c.leafPage == offset && c.leafVersion == t.bag->cache.version &&
        touchPage(*t.bag, offset)) {
        return &c.leaf;
    }
    const uint8_t* raw = treePage(t, offset);
    return raw == nullptr ? nullptr : decodedLeaf(t, offset, raw);
}

bool storeLeaf(TagTree& t, uint32_t offset, const Leaf& leaf) {
    uint8_t raw[kPageSize];
    return encodeLeaf(leaf, t.shape.pad, raw) && writePage(*t.bag, offset, raw);
}

Leaf* takeLeaf(TagTree& t, uint32_t offset) {
    if (cursorLeaf(t, offset) == nullptr) return nullptr;
    t.cursor.leafPage = 0;
    return &t.cursor.leaf;
}

LeafStore storeLeafIfFits(TagTree& t, uint32_t offset, const Leaf& leaf) {
    uint8_t raw[kPageSize];
    if (!encodeLeaf(leaf, t.shape.pad, raw)) return LeafStore::TooFull;
    return writePage(*t.bag, offset, raw) ? LeafStore::Stored : LeafStore::Failed;
}

bool storeInterior(TagTree& t, uint32_t offset, const Interior& interior) {
    uint8_t raw[kPageSize];
    encodeInterior(interior, raw);
    return writePage(*t.bag, offset, raw);
}

bool relink(TagTree& t, uint32_t offset, uint32_t linkOffset, uint32_t target) {
    uint8_t raw[kPageSize];
    const uint8_t* held = treePage(t, offset);
    if (held == nullptr) return false;
    std::memcpy(raw, held, kPageSize);
    put32(raw + linkOffset, target);
    return writePage(*t.bag, offset, raw);
}

bool carryUp(TagTree& t, size_t level, const uint8_t* key, uint32_t recNo) {
    Interior parent;
    while (level > 0) {
        CursorLevel& up = t.cursor.stack[--level];
        if (!loadInterior(t, up.page, &parent) || up.index >= parent.count()) return false;
        parent.set(up.index, key, recNo, parent.children[up.index]);
        if (!storeInterior(t, up.page, parent)) return false;
        if (up.index + 1u != parent.count()) break;
    }
    return true;
}

namespace {

// Whether an entry that compares `c` with the search key is where the descent stops.
bool reachedBy(int c, uint32_t entryRec, Descend mode, uint32_t recNo) {
    if (mode == Descend::After) return c > 0;
    return c > 0 || (c == 0 && (mode != Descend::KeyAndRecord || entryRec >= recNo));
}

bool atOrAfter(const TagTree& t, const uint8_t* entry, uint32_t entryRec, const uint8_t* key,
               uint16_t length, Descend mode, uint32_t recNo) {
    return reachedBy(compareKeys(t.shape.pad, entry, key, length), entryRec, mode, recNo);
}

size_t pickEntry(const TagTree& t, const InteriorView& in, const uint8_t* key, uint16_t length,
                 Descend mode, uint32_t recNo) {
    if (mode == Descend::First) return 0;
    if (mode == Descend::Last) return in.count() - 1;
    size_t low = 0;
    size_t high = in.count();
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (atOrAfter(t, in.key(mid), in.record(mid), key, length, mode, recNo)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    // Past every entry: the key would go after the greatest, in the last child.
    return low == in.count() ? in.count() - 1 : low;
}

size_t pickKey(const TagTree& t, const Leaf& leaf, const uint8_t* key, uint16_t length,
               Descend mode, uint32_t recNo) {
    if (mode == Descend::First || leaf.count() == 0) return 0;
    if (mode == Descend::Last) return leaf.count() - 1;
    size_t i = 0;
    while (i < leaf.count() &&
           !atOrAfter(t, leaf.key(i), leaf.records[i], key, length, mode, recNo)) {
        ++i;
    }
    return i;
}

void standOn(TagTree& t, const Leaf& leaf, size_t index) {
    Cursor& c = t.cursor;
    c.key.resize(t.shape.keyLength);
    if (index < leaf.count()) {
        std::memcpy(c.key.data(), leaf.key(index), t.shape.keyLength);
        c.recNo = leaf.records[index];
    } else {
        c.recNo = 0;
    }
}

// Puts the cursor's last level on the key pickKey would pick in the leaf page (read
// already) and stands on it. The page is decoded only as far as that key when the cursor
// does not have it decoded; the rest is still checked. False on a damaged page.
bool placeInLeaf(TagTree& t, uint32_t page, const uint8_t* raw, const uint8_t* key, uint16_t length,
                 Descend mode, uint32_t recNo) {
    Cursor& c = t.cursor;
    if (c.leafPage == page && c.leafVersion == t.bag->cache.version) {
        const size_t i = pickKey(t, c.leaf, key, length, mode, recNo);
        c.stack.push_back({page, static_cast<uint16_t>(i), static_cast<uint16_t>(c.leaf.count())});
        standOn(t, c.leaf, i);
        return true;
    }
    LeafScan scan(raw, t.shape.keyLength, t.shape.pad);
    if (scan.fault() != PageFault::None) {
        t.damaged = true;
        return false;
    }
    const uint32_t count = scan.count();
    c.scratch.resize(t.shape.keyLength);
    uint8_t* scanned = c.scratch.data();
    uint32_t rec = 0;
    uint32_t i = 0;
    // A key that shares at least the comparison length with the key before it compares as
    // that key did: a short search key (a prefix) is compared once per run of keys it heads.
    int order = 0;
    for (; i < count; ++i) {
        if (!scan.next(scanned, scanned, &rec)) break;
        if (mode == Descend::First) break;
        if (mode == Descend::Last) {
            if (i + 1 == count) break;
            continue;
        }
        if (i == 0 || scan.duplicated() < length)
            order = compareKeys(t.shape.pad, scanned, key, length);
        if (reachedBy(order, rec, mode, recNo)) break;
    }
    if (scan.finish() != PageFault::None) {
        t.damaged = true;
        return false;
    }
    c.stack.push_back({page, static_cast<uint16_t>(i), static_cast<uint16_t>(count)});
    c.key.resize(t.shape.keyLength);
    if (i < count) {
        std::memcpy(c.key.data(), scanned, t.shape.keyLength);
        c.recNo = rec;
    } else {
        c.recNo = 0;
    }
    return true;
}

}  // namespace

uint32_t descend(TagTree& t, const uint8_t* key, uint16_t length, Descend mode, uint32_t recNo) {
    t.invalidate();
    t.damaged = false;
    uint32_t page = t.root;
    const uint8_t* raw = nullptr;
    for (;;) {
        if (t.cursor.stack.size() + 1 >= kMaxLevels) {
            std::fputs("DBFCDX, pila, stack fault.\n", stderr);
            t.damaged = true;
            t.invalidate();
            return 0;
        }
        raw = treePage(t, page);
        if (raw == nullptr) {
            t.invalidate();
            return 0;
        }
        if (isLeafPage(raw)) break;
        InteriorView in;
        if (!interiorFrom(t, raw, &in)) {
            t.invalidate();
            return 0;
        }
        const size_t i = pickEntry(t, in, key, length, mode, recNo);
        t.cursor.stack.push_back(
            {page, static_cast<uint16_t>(i), static_cast<uint16_t>(in.count())});
        page = in.child(i);
    }
    if (!placeInLeaf(t, page, raw, key, length, mode, recNo)) {
        t.invalidate();
        return 0;
    }
    t.cursor.valid = true;
    if (t.cursor.recNo == 0) return 0;
    if (mode == Descend::AtOrAfter || mode == Descend::Exact) {
        const bool equal = compareKeys(t.shape.pad, t.cursor.key.data(), key, length) == 0;
        if (!equal && mode == Descend::Exact) t.cursor.recNo = 0;
        return equal ? t.cursor.recNo : 0;
    }
    return t.cursor.recNo;
}

namespace {

// The steps to neighbouring pages a walk may take before it must be going round in circles:
// one more than the file has pages. The file's size is asked for at the first step, so that
// a walk within one page costs nothing.
class StepBudget {
public:
    explicit StepBudget(Bag& bag) : bag_(bag) {}
    bool take() {
        if (!known_) {
            left_ = bagFileSize(bag_) / kPageSize + 1;
            known_ = true;
        }
        if (left_ == 0) return false;
        --left_;
        return true;
    }

private:
    Bag& bag_;
    uint64_t left_ = 0;
    bool known_ = false;
};

// Moves stack level `level` one entry in direction dir, to the neighbouring page of that
// level when it is at the end of its own, and the levels above with it.
bool stepLevel(TagTree& t, size_t level, int dir, StepBudget* budget) {
    CursorLevel& l = t.cursor.stack[level];
    const int64_t next = int64_t{l.index} + dir;
    if (next >= 0 && next < l.count) {
        l.index = static_cast<uint16_t>(next);
        return true;
    }
    if (level == 0 || !budget->take()) {
        t.damaged = true;  // a leaf has a neighbour that its parents do not know
        return false;
    }
    InteriorView in;
    if (!viewInteriorPage(t, l.page, &in)) return false;
    const uint32_t sibling = dir > 0 ? in.right : in.left;
    if (sibling == kNoPage) {
        t.damaged = true;  // the level ends where the leaves go on
        return false;
    }
    if (!stepLevel(t, level - 1, dir, budget)) return false;
    if (!viewInteriorPage(t, sibling, &in)) return false;
    l = {sibling, static_cast<uint16_t>(dir > 0 ? 0 : in.count() - 1),
         static_cast<uint16_t>(in.count())};
    return true;
}

// To the neighbour of the cursor's leaf, which becomes the cursor's leaf; nullptr at either
// end of the tag or on a damaged page.
const Leaf* stepLeaf(TagTree& t, int dir, const Leaf& leaf, StepBudget* budget) {
    const uint32_t next = dir > 0 ? leaf.right : leaf.left;
    if (next == kNoPage) return nullptr;
    if (!budget->take()) {
        t.damaged = true;  // more pages than the file holds: the links loop
        return nullptr;
    }
    const size_t level = t.cursor.stack.size() - 1;
    if (level > 0) {
        if (!stepLevel(t, level - 1, dir, budget)) return nullptr;
        const CursorLevel& parent = t.cursor.stack[level - 1];
        InteriorView in;
        if (!viewInteriorPage(t, parent.page, &in)) return nullptr;
        if (parent.index >= in.count() || in.child(parent.index) != next) {
            t.damaged = true;  // the parents lead elsewhere than the sibling link
            return nullptr;
        }
    }
    const Leaf* reached = cursorLeaf(t, next);
    if (reached == nullptr) return nullptr;
    t.cursor.stack[level] = {next, 0, static_cast<uint16_t>(reached->count())};
    return reached;
}

}  // namespace

uint32_t skipKeys(TagTree& t, int64_t n) {
    t.damaged = false;
    if (!t.cursor.valid || t.cursor.stack.empty()) {
        t.invalidate();
        return 0;
    }
    const Leaf* leaf = cursorLeaf(t, t.cursor.stack.back().page);
    if (leaf == nullptr) {
        t.invalidate();
        return 0;
    }
    StepBudget budget(*t.bag);
    int64_t index = t.cursor.stack.back().index;
    if (n > 0) {
        while (n > static_cast<int64_t>(leaf->count()) - 1 - index) {
            n -= static_cast<int64_t>(leaf->count()) - index;
            leaf = stepLeaf(t, 1, *leaf, &budget);
            if (leaf == nullptr) {
                t.invalidate();
                return 0;
            }
            index = 0;
        }
        index += n;
    } else {
        int64_t m = -n;
        while (m > index) {
            m -= index + 1;
            leaf = stepLeaf(t, -1, *leaf, &budget);
            if (leaf == nullptr) {
                t.invalidate();
                return 0;
            }
            index = static_cast<int64_t>(leaf->count()) - 1;
        }
        index -= m;
    }
    t.cursor.stack.back().index = static_cast<uint16_t>(index);
    standOn(t, *leaf, static_cast<size_t>(index));
    return t.cursor.recNo;
}

uint64_t keysBetween(TagTree& t, const CursorLevel& from, const CursorLevel& to, int dir) {
    StepBudget budget(*t.bag);
    uint64_t total = 0;
    Leaf leaf;
    uint32_t page = from.page;
    for (;;) {
        if (!budget.take()) {
            t.damaged = true;  // more leaves than the file holds: the links loop
            return 0;
        }
        if (!loadLeaf(t, page, &leaf)) return 0;
        if (page == to.page) break;
        total += leaf.count();
        page = dir > 0 ? leaf.right : leaf.left;
        if (page == kNoPage) return 0;
    }
    // Positions count from the leaf's start going right and from its end going left.
    const auto place = [&](const CursorLevel& l) -> int64_t {
        return dir > 0 ? l.index : static_cast<int64_t>(l.count) - 1 - l.index;
    };
    if (from.page == to.page) return place(to) >= place(from) ? place(to) - place(from) + 1 : 0;
    return total - static_cast<uint64_t>(place(from)) + static_cast<uint64_t>(place(to)) + 1;
}

}  // namespace cf::cdx
