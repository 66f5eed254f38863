// Reads each input as an order bag: the checker walks its directory, every tag and the
// free-page list, and every page is decoded as a leaf and as an interior page at the key
// lengths the format knows, and has a key edited into it and out of it in place. Bags come from
// other programs: no input may crash, hang or read outside a page.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "drivers/cdx/bag.h"
#include "drivers/cdx/checker.h"
#include "drivers/cdx/leaf_edit.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/page_codec.h"

namespace {

const std::string& bagPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/cf_cdx_fuzz_XXXXXX";
        return std::string(mkdtemp(pattern)) + "/f.cdx";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(bagPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    cf::cdx::Bag bag;
    bag.file = cf::platform::env().open(bagPath(), cf::platform::Access::ReadOnly,
                                        cf::platform::Share::Exclusive);
    if (bag.file == cf::platform::kInvalidHandle) return 0;
    cf::cdx::CheckOptions options;
    options.padByte = [](const std::string&, const cf::cdx::TagHeader& h) {
        return h.keyLength == 8 ? cf::cdx::kPadZero : cf::cdx::kPadSpace;
    };
    cf::cdx::checkBag(bag, options);

    cf::cdx::Leaf leaf;
    cf::cdx::Interior interior;
    uint8_t page[cf::cdx::kPageSize];
    cf::cdx::CacheBracket bracket(bag);
    for (uint32_t at = 0; at < size; at += cf::cdx::kPageSize) {
        if (!cf::cdx::readPage(bag, at, page)) continue;
        for (uint16_t keyLength : {1, 8, 10, 45, 240}) {
            cf::cdx::decodeLeaf(page, keyLength, cf::cdx::kPadSpace, &leaf);
            cf::cdx::decodeInterior(page, keyLength, &interior);
            // A key edited into the page in place, and one removed, at a place the page's
            // own count and the bytes at hand suggest.
            const size_t place = (at / cf::cdx::kPageSize + keyLength) % 64;
            const cf::cdx::LeafEditor editor(page, keyLength, cf::cdx::kPadSpace, place);
            uint8_t edited[cf::cdx::kPageSize];
            editor.insert(page + cf::cdx::kPageSize - keyLength, place + 1u, edited);
            editor.erase(edited);
        }
    }
    bracket.end();
    cf::platform::env().close(bag.file);
    return 0;
}
