// Inserting and deleting single keys: leaf widening, splits up to a new root, page release
// and root shrinking. Pages that become under-full are neither merged nor rebalanced. A key
// that goes into or out of a leaf that keeps fitting in its page is edited into the page
// in place; everything else decodes the leaf.
#include <algorithm>
#include <cstring>

#include "drivers/cdx/leaf_edit.h"
#include "drivers/cdx/leaf_split.h"
#include "drivers/cdx/page_alloc.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/tag_tree.h"

namespace cf::cdx {
namespace {

bool isRootPage(const Leaf& leaf) {
    return (leaf.attributes & kAttrRoot) != 0;
}

// Where a full leaf of n keys splits when the key goes in at 0-based place p: the format's
// rule keeps (n + 1) / 2 keys, one fewer when the new key lands in that first part of a
// leaf of more than two keys; the new key then joins the part it belongs to.
size_t insertionSplit(size_t n, size_t p) {
    const size_t h = (n + 1) / 2;
    const size_t kept = (p + 1 <= h && n > 2) ? h - 1 : h;
    return kept + (p + 1 <= kept ? 1 : 0);
}

// How an edit of the leaf page in place went.
enum class InPlace : uint8_t { Done, Failed, TooFull, Unusable };

// The key inserted at 0-based place p of the leaf at the cursor's leaf level by editing the
// page itself; the page is the same as the whole leaf encoded again would be (leaf_edit.h).
InPlace insertInPlace(TagTree& t, uint32_t offset, size_t p, const uint8_t* key, uint32_t recNo) {
    const uint8_t* raw = viewPage(*t.bag, offset);
    if (raw == nullptr) return InPlace::Unusable;  // the decoding path reports the failure
    const LeafEditor editor(raw, t.shape.keyLength, t.shape.pad, p);
    uint8_t page[kPageSize];
    switch (editor.insert(key, recNo, page)) {
        case LeafEditResult::Done:
            break;
        case LeafEditResult::TooFull:
            return InPlace::TooFull;
        case LeafEditResult::Unusable:
            return InPlace::Unusable;
    }
    t.params = editor.params();
    const bool greatest = p == editor.count();
    const bool root = (editor.attributes() & kAttrRoot) != 0;
    if (!writePage(*t.bag, offset, page)) return InPlace::Failed;
    const size_t level = t.cursor.stack.size() - 1;
    return !greatest || root || carryUp(t, level, key, recNo) ? InPlace::Done : InPlace::Failed;
}

// The key at 0-based place p of the leaf at the cursor's leaf level removed by editing the
// page itself, when the leaf keeps other keys and the result fits.
InPlace deleteInPlace(TagTree& t, uint32_t offset, size_t p) {
    const uint8_t* raw = viewPage(*t.bag, offset);
    if (raw == nullptr) return InPlace::Unusable;
    const LeafEditor editor(raw, t.shape.keyLength, t.shape.pad, p);
    uint8_t page[kPageSize];
    if (editor.erase(page) != LeafEditResult::Done) return InPlace::Unusable;
    const bool greatest = p + 1 == editor.count();
    const bool root = (editor.attributes() & kAttrRoot) != 0;
    // The key before the removed one, kept before the page changes.
    uint8_t before[kMaxKeyLength];
    std::memcpy(before, editor.keyBefore(), t.shape.keyLength);
    if (!writePage(*t.bag, offset, page)) return InPlace::Failed;
    const size_t level = t.cursor.stack.size() - 1;
    return !greatest || root || carryUp(t, level, before, editor.recordBefore()) ? InPlace::Done
                                                                                 : InPlace::Failed;
}

}  // namespace

bool insertKey(TagTree& t, const uint8_t* key, uint32_t recNo) {
    const uint16_t kl = t.shape.keyLength;
    // A widening split restarts the insertion once; a second restart cannot be needed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        t.invalidate();
        if (t.shape.unique && descend(t, key, kl, Descend::Exact) != 0) {
            t.invalidate();
            return true;
        }
        descend(t, key, kl, Descend::KeyAndRecord, recNo);
        if (!t.cursor.valid) return false;
        const size_t level = t.cursor.stack.size() - 1;
        const uint32_t offset = t.cursor.stack[level].page;
        const size_t p = t.cursor.stack[level].index;
        const InPlace edit =
            attempt == 0 ? insertInPlace(t, offset, p, key, recNo) : InPlace::Unusable;
        if (edit == InPlace::Done || edit == InPlace::Failed) {
            t.invalidate();
            return edit == InPlace::Done;
        }
        Leaf* taken = takeLeaf(t, offset);
        if (taken == nullptr) return false;
        Leaf& leaf = *taken;
        t.params = leaf.params;

        LeafParams wide = leaf.params;
        if (!widenLeafParams(&wide, recNo)) return false;
        if (wide != leaf.params) {
            const size_t added = size_t{wide.entrySize} - leaf.params.entrySize;
            const size_t free = kLeafSpace - leafBytes(leaf, t.shape.pad);
            leaf.params = wide;
            if (free < added * leaf.count()) {
                if (!splitLeaf(t, offset, leaf, leaf.count() / 2)) return false;
                continue;
            }
        }
        const size_t n = leaf.count();
        leaf.insert(p, key, recNo);
        bool done = false;
        // The edit in place found the leaf too full already: no encoding to try.
        const LeafStore stored =
            edit == InPlace::TooFull ? LeafStore::TooFull : storeLeafIfFits(t, offset, leaf);
        switch (stored) {
            case LeafStore::Stored:
                done = p + 1 != leaf.count() || isRootPage(leaf) || carryUp(t, level, key, recNo);
                break;
            case LeafStore::TooFull:
                done = splitLeaf(t, offset, leaf, insertionSplit(n, p));
                break;
            case LeafStore::Failed:
                break;
        }
        t.invalidate();
        return done;
    }
    t.invalidate();
    return false;
}

namespace {

// The child at stack level `level` + 1 is gone: its entry leaves the page at `level`, and a
// page left without entries goes too, up to the root, which becomes an empty leaf.
bool removeEntry(TagTree& t, size_t level, const LeafParams& params) {
    for (;;) {
        const CursorLevel& at = t.cursor.stack[level];
        Interior in;
        if (!loadInterior(t, at.page, &in) || at.index >= in.count()) return false;
        const bool isRoot = (in.attributes & kAttrRoot) != 0;
        if (in.count() > 1) {
            in.erase(at.index);
            if (!storeInterior(t, at.page, in)) return false;
            return isRoot || at.index != in.count() ||
                   carryUp(t, level, in.key(in.count() - 1), in.records.back());
        }
        if (isRoot) {
            Leaf empty;
            empty.attributes = kAttrRoot | kAttrLeaf;
            empty.keyLength = t.shape.keyLength;
            empty.params = params;
            return storeLeaf(t, at.page, empty);
        }
        if (in.left != kNoPage && !relink(t, in.left, kPageRight, in.right)) return false;
        if (in.right != kNoPage && !relink(t, in.right, kPageLeft, in.left)) return false;
        if (!freePage(*t.bag, at.page) || level == 0) return false;
        --level;
    }
}

}  // namespace

bool deleteKey(TagTree& t) {
    if (!t.cursor.valid || t.cursor.recNo == 0 || t.cursor.stack.empty()) return false;
    const size_t level = t.cursor.stack.size() - 1;
    const uint32_t offset = t.cursor.stack[level].page;
    const size_t p = t.cursor.stack[level].index;
    const InPlace edit = deleteInPlace(t, offset, p);
    if (edit == InPlace::Done || edit == InPlace::Failed) {
        t.invalidate();
        return edit == InPlace::Done;
    }
    Leaf* taken = takeLeaf(t, offset);
    if (taken == nullptr || p >= taken->count()) return false;
    Leaf& leaf = *taken;
    bool done = false;
    if (leaf.count() > 1) {
        leaf.erase(p);
        switch (storeLeafIfFits(t, offset, leaf)) {
            case LeafStore::Stored:
                done = p != leaf.count() || isRootPage(leaf) ||
                       carryUp(t, level, leaf.key(leaf.count() - 1), leaf.records.back());
                break;
            case LeafStore::TooFull:
                // The key after the deleted one lost the prefix it shared with it and no
                // longer fits: the leaf splits as an insertion would have split it.
                done = splitLeaf(t, offset, leaf, leaf.count() / 2);
                break;
            case LeafStore::Failed:
                break;
        }
    } else if (isRootPage(leaf)) {
        leaf.clear();
        leaf.left = leaf.right = kNoPage;
        done = storeLeaf(t, offset, leaf);
    } else {
        done = (leaf.left == kNoPage || relink(t, leaf.left, kPageRight, leaf.right)) &&
               (leaf.right == kNoPage || relink(t, leaf.right, kPageLeft, leaf.left)) &&
               freePage(*t.bag, offset) && level > 0 && removeEntry(t, level - 1, leaf.params);
    }
    t.invalidate();
    return done;
}

}  // namespace cf::cdx
