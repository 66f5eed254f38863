// Searching, stepping and changing the B-tree of one order, page by page from the root. Every
// page is checked before its offsets are followed; a page that breaks the format, cannot be
// read, or closes a loop in the path marks the order damaged and ends the operation without
// a result (the caller reports the corruption).
#pragma once

#include <cstdint>

#include "drivers/ntx/ntx_order.h"

namespace cf::ntx {

enum class Search : uint8_t {
    Exact,   // the first key that begins with the text
    Soft,    // the first key not smaller than the text
    First,   // the first key of the order
    Last,    // the last key of the order
    Insert,  // where a new key goes (after equal keys); no result
};

// Answers the record found (0 for none). The descent path ends at the key reached; a found
// key becomes the current key and its record the current record.
uint32_t search(Order& order, Search kind, const uint8_t* text = nullptr, uint16_t length = 0);
// One step forward (direction > 0) or back from the end of the descent path; 0 at the end.
uint32_t step(Order& order, int direction);
// Steps count times (backwards when negative), stopping at the first step without a result.
uint32_t skip(Order& order, int64_t count);
// The key and record at the end of the descent path; false when the path ends on no key.
bool keyAtPath(Order& order, uint8_t* out, uint32_t* record);

// Positions the path on the key of (key, record) among the keys equal to key; false when
// that pair is not in the order.
bool findEntry(Order& order, const uint8_t* key, uint32_t record);
// Inserts the key after the keys equal to it, splitting full pages up to the root.
bool insertEntry(Order& order, const uint8_t* key, uint32_t record);
// Removes the key at the end of the descent path (an interior key is replaced by its
// predecessor first). Pages are never merged; an empty page goes to the free list.
bool removeAtPath(Order& order);
// Whether a key equal to key over the key length is in the order.
bool containsKey(Order& order, const uint8_t* key);

// Page access through the order's cache; false (and the order damaged) for a page that
// cannot be read or breaks the format.
bool readPage(Order& order, uint32_t offset, Page* page);
bool writePage(Order& order, uint32_t offset, const Page& page);
// Forgets the pages held, changed ones too (a damaged tree is not written to).
void forgetPages(Order& order);
// Writes the pages changed since the last call; false (and the order marked with the write
// failure) when a write failed.
bool writePages(Order& order);

// Every key in order, handed to visit(key, record); stops when visit answers false. Answers
// false when the walk met a damaged page.
template <class Visit>
bool walkKeys(Order& order, Visit visit) {
    uint32_t rec = search(order, Search::First);
    while (rec != 0) {
        if (!visit(order.currentKey.data(), rec)) return true;
        rec = step(order, 1);
    }
    return !order.damaged;
}

}  // namespace cf::ntx
