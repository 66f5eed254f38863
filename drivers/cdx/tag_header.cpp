/*
 * Converts tag headers between their stored bytes and TagHeader, and lays down the start of a new
 * bag. Headers are read and written directly, not as cached pages, which is why creating a bag
 * first forgets the pages held for it. Reading and writing both go through the same parse and
 * build functions, so a change to the layout must be made in both.
 */
#include "drivers/cdx/tag_header.h"

#include <cstring>

#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/page_codec.h"

namespace cf::cdx {
namespace {

std::string textAt(const uint8_t* area, uint32_t position) {
    // This test must come before the subtraction below, which is unsigned and would wrap to a huge
    // limit.
    if (position >= kExpressionAreaSize) return {};
    const auto* start = reinterpret_cast<const char*>(area + position);
    return std::string(start, strnlen(start, kExpressionAreaSize - position));
}

}  // namespace

TagHeader parseTagHeader(const uint8_t* bytes) {
    TagHeader h;
    h.root = get32(bytes + kHdrRoot);
    h.freeList = get32(bytes + kHdrFreeList);
    h.keyLength = get16(bytes + kHdrKeyLength);
    h.options = bytes[kHdrOptions];
    h.descending = bytes[kHdrDescending] != 0;
    const uint8_t* area = bytes + kHdrExpressions;
    h.keyText = textAt(area, 0);
    // The FOR text is found by its stored position alone; the stored lengths and the key position
    // are not consulted.
    h.forText = textAt(area, get16(bytes + kHdrForPosition));
    return h;
}

bool buildTagHeader(const TagHeader& h, uint8_t* bytes) {
    // The 2 counts both zero bytes. Key text NAME without a FOR text needs 6 bytes: key length 5,
    // FOR position 5, FOR length 1. The zero bytes themselves come from the memset.
    if (h.keyText.size() + h.forText.size() + 2 > kExpressionAreaSize) return false;
    std::memset(bytes, 0, kTagHeaderSize);
    put32(bytes + kHdrRoot, h.root);
    put32(bytes + kHdrFreeList, h.freeList);
    put16(bytes + kHdrKeyLength, h.keyLength);
    bytes[kHdrOptions] =
        static_cast<uint8_t>(h.options | kOptAlways | (h.forText.empty() ? 0 : kOptFor));
    // Written as two bytes but parsed from the first, which holds the 1 in little-endian order.
    put16(bytes + kHdrDescending, h.descending ? 1 : 0);
    const auto keyLen = static_cast<uint16_t>(h.keyText.size());
    put16(bytes + kHdrForPosition, static_cast<uint16_t>(keyLen + 1));
    put16(bytes + kHdrForLength, static_cast<uint16_t>(h.forText.size() + 1));
    put16(bytes + kHdrKeyPosition, 0);
    put16(bytes + kHdrKeyExprLength, static_cast<uint16_t>(keyLen + 1));
    uint8_t* area = bytes + kHdrExpressions;
    std::memcpy(area, h.keyText.data(), keyLen);
    std::memcpy(area + keyLen + 1, h.forText.data(), h.forText.size());
    return true;
}

void buildFileHeader(uint8_t* bytes) {
    TagHeader h;
    h.root = kDirectoryRoot;
    h.keyLength = kTagNameLength;
    h.options = kFileHeaderOptions;
    // Both texts are empty, so this cannot fail and its answer is not needed.
    buildTagHeader(h, bytes);
}

bool writeNewBagStructure(Bag& bag) {
    // Nothing of the file the bag held before is left.
    forgetPages(bag, 0, UINT64_MAX);
    forgetHeldFile(bag);
    uint8_t bytes[kTagHeaderSize + kPageSize];
    buildFileHeader(bytes);
    // Constructing the packer without adding a key leaves an empty leaf behind the header, so one
    // write covers both.
    LeafPacker root(bytes + kTagHeaderSize, kTagNameLength, kPadSpace, directoryLeafParams(),
                    kAttrRoot | kAttrLeaf, kNoPage, kNoPage);
    return writeDirect(bag, 0, bytes, sizeof bytes);
}

bool readTagHeader(Bag& bag, uint32_t offset, TagHeader* header) {
    uint8_t bytes[kTagHeaderSize];
    if (!readDirect(bag, offset, bytes, sizeof bytes)) return false;
    *header = parseTagHeader(bytes);
    return true;
}

bool writeTagHeader(Bag& bag, uint32_t offset, const TagHeader& header) {
    uint8_t bytes[kTagHeaderSize];
    return buildTagHeader(header, bytes) && writeDirect(bag, offset, bytes, sizeof bytes);
}

}  // namespace cf::cdx
