// Tag headers (layout in cdx_layout.h) and the structure of a new bag file: the file header,
// which is the tag directory's header, and the directory's empty root leaf at 1024.
#pragma once

#include <cstdint>
#include <string>

#include "drivers/cdx/bag.h"
#include "drivers/cdx/cdx_layout.h"

namespace cf::cdx {

struct TagHeader {
    uint32_t root = 0;
    uint32_t freeList = 0;  // counts in the file header only
    uint16_t keyLength = 0;
    uint8_t options = kOptAlways;
    bool descending = false;
    std::string keyText;
    std::string forText;  // empty: no FOR condition

    bool unique() const { return (options & kOptUnique) != 0; }
    bool custom() const { return (options & kOptCustom) != 0; }
};

// Reads the fields that count. The texts end at their zero byte or at the end of the
// expression area; a FOR position past the area reads as no FOR text.
TagHeader parseTagHeader(const uint8_t* bytes);
// The 1024 bytes of a header: options as given (0x60 always added, 0x08 when a FOR text is
// given), FOR position after the key text, lengths with their zero bytes. False when the two
// texts with their zero bytes do not fit in the expression area.
bool buildTagHeader(const TagHeader& header, uint8_t* bytes);

// The file header of a new bag: options 0xE0, key length 10, root 1024, empty expressions.
void buildFileHeader(uint8_t* bytes);
// Writes the file header and the directory's empty root leaf; the file then holds 1536
// bytes. False when a write failed.
bool writeNewBagStructure(Bag& bag);

bool readTagHeader(Bag& bag, uint32_t offset, TagHeader* header);
bool writeTagHeader(Bag& bag, uint32_t offset, const TagHeader& header);

}  // namespace cf::cdx
