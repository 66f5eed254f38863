/*
 * Gathers the page offsets that a change to one tag's tree must not reach, then tests that tag's
 * own root against the list and the file size.
 */
#include "drivers/cdx/pages_in_use.h"

#include "drivers/cdx/page_codec.h"
#include "drivers/dbf/index_pages.h"

namespace cf::cdx {

bool pagesUsedBeside(OrderBag& bag, const Tag& tag, std::vector<uint32_t>* pages) {
    uint8_t header[kPageSize];
    if (!readFileHeader(bag.bag, header)) return false;
    const uint64_t size = bagFileSize(bag.bag);
    pages->assign({0, kPageSize, get32(header + kHdrRoot)});
    for (const auto& other : bag.tags) {
        pages->push_back(other->headerOffset);
        pages->push_back(other->headerOffset + kPageSize);
        // The tag's own root stays out, or the check below would find it in the list and refuse
        // the tag.
        if (other.get() != &tag) pages->push_back(other->tree.root);
    }
    const uint32_t root = tag.tree.root;
    return dbf::treePageFits(root, kPageSize, kTagHeaderSize, size) &&
           !dbf::usedElsewhere(*pages, root);
}

}  // namespace cf::cdx
