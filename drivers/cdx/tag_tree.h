// One tag's B-tree as the positioning and key maintenance operations see it: its pages, its
// key shape and its cursor (the path of pages from the root to the current key). Every call
// runs inside a cache bracket of the bag.
//
// Pages come from files of any origin. A page that cannot be read, or that breaks the format
// (see page_codec.h), ends the operation: the cursor becomes invalid, the descent or skip
// reports no current key, and `damaged` (for a page that was read but cannot be used) tells
// the caller to raise the corruption report.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/cdx/bag.h"
#include "drivers/cdx/page_codec.h"
#include "drivers/cdx/tree_builder.h"

namespace cf::cdx {

// The cursor stack holds at most this many levels; a deeper path means the file loops.
inline constexpr size_t kMaxLevels = 1024;

struct CursorLevel {
    uint32_t page = 0;
    uint16_t index = 0;  // 0-based entry or key index; in a leaf, count = past the last key
    uint16_t count = 0;
};

struct Cursor {
    bool valid = false;
    uint32_t recNo = 0;  // 0: no current key
    std::vector<uint8_t> key;
    std::vector<CursorLevel> stack;
    // The leaf decoded last (page 0: none), with the cache version it was decoded at: while
    // the version is unchanged the page is as it was, and a skip within it decodes nothing.
    Leaf leaf;
    uint32_t leafPage = 0;
    uint64_t leafVersion = 0;
    // Room for the keys a descent rebuilds while it searches a leaf.
    std::vector<uint8_t> scratch;
};

enum class Descend : uint8_t {
    First,
    Last,
    AtOrAfter,     // the first key >= the search key over the comparison length
    Exact,         // the same, but only an equal key counts
    KeyAndRecord,  // the first (key, record number) >= (search key, record number)
    After,         // the first key > the search key over the comparison length
};

struct TagTree {
    Bag* bag = nullptr;
    KeyShape shape;
    uint32_t root = 0;
    // The parameters a leaf gets when the tree has none to copy them from.
    LeafParams params;
    Cursor cursor;
    bool damaged = false;  // a page read during the last operation breaks the format
    // While a change works on the tree: the pages that other structures of the bag use (the
    // headers, the directory's and the other tags' roots). A change that meets one of them
    // in this tree finds the tree damaged, so that it writes nothing over them.
    const std::vector<uint32_t>* usedElsewhere = nullptr;

    void invalidate() {
        cursor.valid = false;
        cursor.recNo = 0;
        cursor.stack.clear();
    }
};

// Descends from the root. Answers the record number of the key reached (0: none, or in
// Exact and AtOrAfter mode a key that is not equal to the search key).
uint32_t descend(TagTree& tree, const uint8_t* key, uint16_t length, Descend mode,
                 uint32_t recNo = 0);
// Moves n keys forward (n > 0) or back (n < 0). Answers the record number reached, or 0
// with the cursor invalid when it ran past either end.
uint32_t skipKeys(TagTree& tree, int64_t n);

// The number of keys from the cursor's place `from` to `to` (both leaf positions, both
// counted), following right links (left links for dir < 0). 0 when `to` is not reached.
uint64_t keysBetween(TagTree& tree, const CursorLevel& from, const CursorLevel& to, int dir);

// Inserts the key for the record. A unique tag that holds an equal key is left unchanged.
// False when a page could not be read, written or allocated, or the record number cannot
// be stored in the tag's leaves.
bool insertKey(TagTree& tree, const uint8_t* key, uint32_t recNo);
// Removes the key under the cursor. False when there is none or a page failed.
bool deleteKey(TagTree& tree);

// Helpers shared by the maintenance operations.
bool loadLeaf(TagTree& tree, uint32_t offset, Leaf* leaf);
bool loadInterior(TagTree& tree, uint32_t offset, Interior* interior);
// The same checks as loadInterior, the page read in place (good until the page is written).
bool viewInteriorPage(TagTree& tree, uint32_t offset, InteriorView* interior);
// The leaf at the offset as the cursor's decoded copy; nullptr as loadLeaf answers false.
const Leaf* cursorLeaf(TagTree& tree, uint32_t offset);
bool storeLeaf(TagTree& tree, uint32_t offset, const Leaf& leaf);
// The leaf at the offset, decoded, for the caller to change and store: the cursor's copy,
// which no longer counts as the page's. nullptr as loadLeaf answers false.
Leaf* takeLeaf(TagTree& tree, uint32_t offset);
enum class LeafStore : uint8_t { Stored, TooFull, Failed };
// Stores the leaf when its keys fit in one page; nothing is written when they do not.
LeafStore storeLeafIfFits(TagTree& tree, uint32_t offset, const Leaf& leaf);
bool storeInterior(TagTree& tree, uint32_t offset, const Interior& interior);
// Sets the left (or right) link of a page of either kind.
bool relink(TagTree& tree, uint32_t offset, uint32_t linkOffset, uint32_t target);
// After the greatest key of the page at stack level `level` changed: updates the parent
// entries upwards as long as the entry changed is its page's last.
bool carryUp(TagTree& tree, size_t level, const uint8_t* key, uint32_t recNo);

}  // namespace cf::cdx
