#include "drivers/cdx/bag_structure.h"

#include <algorithm>
#include <cstring>

#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/page_alloc.h"
#include "drivers/cdx/page_codec.h"

namespace cf::cdx {
namespace {

constexpr KeyShape kDirectoryShape{kTagNameLength, kPadSpace, false};

std::string directoryKey(const std::string& name) {
    std::string key(kTagNameLength, ' ');
    std::memcpy(key.data(), name.data(), std::min<size_t>(name.size(), kTagNameLength));
    return key;
}

// In the directory's order: names collated, equal names by header offset.
void sortEntries(std::vector<DirectoryEntry>& entries) {
    std::stable_sort(
        entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
            const std::string ka = directoryKey(a.name);
            const std::string kb = directoryKey(b.name);
            const int c = compareKeys(kPadSpace, reinterpret_cast<const uint8_t*>(ka.data()),
                                      reinterpret_cast<const uint8_t*>(kb.data()), kTagNameLength);
            return c < 0 || (c == 0 && a.headerOffset < b.headerOffset);
        });
}

// The directory's leaf parameters of a new file, widened until the greatest header offset fits.
LeafParams directoryParamsFor(const std::vector<DirectoryEntry>& entries) {
    uint32_t greatest = 0;
    for (const DirectoryEntry& e : entries)
        greatest = std::max(greatest, e.headerOffset);
    LeafParams p = directoryLeafParams();
    widenLeafParams(&p, greatest);
    return p;
}

// The names as one root leaf; false when they do not fit in one page.
bool packRootLeaf(const std::vector<DirectoryEntry>& sorted, uint8_t* page) {
    LeafPacker packer(page, kTagNameLength, kPadSpace, directoryParamsFor(sorted),
                      kAttrRoot | kAttrLeaf, kNoPage, kNoPage);
    for (const DirectoryEntry& e : sorted) {
        const std::string key = directoryKey(e.name);
        if (!packer.add(reinterpret_cast<const uint8_t*>(key.data()), e.headerOffset)) return false;
    }
    return true;
}

// A directory tree from `first` on; answers its root (0 on failure) and where it ends.
uint32_t buildDirectory(Bag& bag, const std::vector<DirectoryEntry>& sorted, uint32_t first,
                        uint32_t* end) {
    TreeBuilder builder(bag, kDirectoryShape, directoryParamsFor(sorted), first);
    for (const DirectoryEntry& e : sorted) {
        const std::string key = directoryKey(e.name);
        if (!builder.add(reinterpret_cast<const uint8_t*>(key.data()), e.headerOffset)) return 0;
    }
    const uint32_t root = builder.finish();
    *end = builder.nextOffset();
    return root;
}

// A spare page that rounds the file up to whole 1024-byte steps, linked to `next` on the free
// list: a zero page but for that link (as freePage leaves a zero page); false when the write
// failed.
bool writeFreePage(Bag& bag, uint32_t offset, uint32_t next) {
    uint8_t page[kPageSize] = {};
    put32(page + kPageLeft, next);
    return writeDirect(bag, offset, page, sizeof page);
}

// Where each page of a new structure came from, so that it can be moved.
struct Layout {
    std::vector<uint32_t> headers;  // first pages of tag headers
    struct Tree {
        uint32_t first;
        uint32_t end;
        uint16_t keyLength;
        bool directory;  // whose record numbers are header offsets
    };
    std::vector<Tree> trees;
    std::vector<uint32_t> freePages;
};

uint32_t moved(uint32_t link, uint32_t delta) {
    return link == kNoPage ? kNoPage : link - delta;
}

bool contains(const std::vector<uint32_t>& offsets, uint32_t offset) {
    return std::find(offsets.begin(), offsets.end(), offset) != offsets.end();
}

// Moves the page references of a page of the layout that goes `delta` bytes down. False
// when a tree page does not decode (it was just written: a read that went wrong).
bool relocatePage(const Layout& layout, uint32_t offset, uint32_t delta, uint8_t* page) {
    if (contains(layout.headers, offset)) {
        put32(page + kHdrRoot, get32(page + kHdrRoot) - delta);
        return true;
    }
    if (contains(layout.freePages, offset)) {
        const uint32_t next = get32(page + kPageLeft);
        if (next != 0) put32(page + kPageLeft, next - delta);
        return true;
    }
    for (const Layout::Tree& tree : layout.trees) {
        if (offset < tree.first || offset >= tree.end) continue;
        if (isLeafPage(page)) {
            if (!tree.directory) {
                put32(page + kPageLeft, moved(get32(page + kPageLeft), delta));
                put32(page + kPageRight, moved(get32(page + kPageRight), delta));
                return true;
            }
            Leaf leaf;
            if (decodeLeaf(page, tree.keyLength, kPadSpace, &leaf) != PageFault::None) return false;
            std::vector<DirectoryEntry> entries;
            for (uint32_t& rec : leaf.records) {
                rec -= delta;
                entries.push_back({"", rec});
            }
            leaf.left = moved(leaf.left, delta);
            leaf.right = moved(leaf.right, delta);
            leaf.params = directoryParamsFor(entries);
            return encodeLeaf(leaf, kPadSpace, page);
        }
        Interior in;
        if (decodeInterior(page, tree.keyLength, &in) != PageFault::None) return false;
        in.left = moved(in.left, delta);
        in.right = moved(in.right, delta);
        for (size_t i = 0; i < in.count(); ++i) {
            in.children[i] -= delta;
            if (tree.directory) in.records[i] -= delta;
        }
        encodeInterior(in, page);
        return true;
    }
    return true;  // the second page of a tag header: its expressions stay as they are
}

// Copies the structure at [from, end) down by `delta` bytes, which is at least its size, so
// that no page is written over one still to be read.
bool moveDown(Bag& bag, const Layout& layout, uint32_t from, uint32_t end, uint32_t delta) {
    constexpr uint32_t kChunkPages = 64;
    std::vector<uint8_t> chunk(size_t{kChunkPages} * kPageSize);
    for (uint32_t at = from; at < end;) {
        const uint32_t pages = std::min(kChunkPages, (end - at) / kPageSize);
        const size_t length = size_t{pages} * kPageSize;
        if (!readDirect(bag, at, chunk.data(), length)) return false;
        for (uint32_t i = 0; i < pages; ++i) {
            if (!relocatePage(layout, at + i * kPageSize, delta, chunk.data() + i * kPageSize))
                return false;
        }
        if (!writeDirect(bag, at - delta, chunk.data(), length)) return false;
        at += pages * kPageSize;
    }
    return true;
}

// Writes the chain of free pages, each linked to the next (the last ends the list).
bool writeFreeChain(Bag& bag, const std::vector<uint32_t>& pages) {
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!writeFreePage(bag, pages[i], i + 1 < pages.size() ? pages[i + 1] : 0)) return false;
    }
    return true;
}

// The file header of a new bag with the directory root and the free-list head given, made
// durable behind everything it refers to.
bool switchTo(Bag& bag, uint32_t directoryRoot, uint32_t freeHead) {
    uint8_t header[kTagHeaderSize];
    buildFileHeader(header);
    put32(header + kHdrRoot, directoryRoot);
    put32(header + kHdrFreeList, freeHead);
    if (!commitBag(bag) || !writeDirect(bag, 0, header, sizeof header)) return false;
    commitBag(bag);
    return true;
}

}  // namespace

bool commitBag(Bag& bag) {
    if (platform::env().commit(bag.file)) return true;
    noteWriteFailure(bag);
    return false;
}

bool replaceDirectory(Bag& bag, std::vector<DirectoryEntry> entries) {
    sortEntries(entries);
    uint8_t head[kPageSize];
    if (!readFileHeader(bag, head)) return false;
    const uint32_t root = get32(head + kHdrRoot);
    uint8_t page[kPageSize];
    if (isPageOffset(root) && readDirect(bag, root, page, sizeof page) &&
        get16(page + kPageAttributes) == (kAttrRoot | kAttrLeaf) && packRootLeaf(entries, page)) {
        // One page write switches the directory over.
        return commitBag(bag) && writeDirect(bag, root, page, sizeof page);
    }
    const auto first = static_cast<uint32_t>(pageAlignedEnd(bag));
    uint32_t end = 0;
    const uint32_t newRoot = buildDirectory(bag, entries, first, &end);
    if (newRoot == 0) return false;
    uint32_t freeHead = get32(head + kHdrFreeList);
    if (end % kFileGrowth != 0) {
        if (!writeFreePage(bag, end, freeHead)) return false;
        freeHead = end;
    }
    put32(head + kHdrRoot, newRoot);
    put32(head + kHdrFreeList, freeHead);
    return commitBag(bag) && writeDirect(bag, 0, head, sizeof head);
}

bool rewriteStructure(Bag& bag, std::vector<NewTag>& tags) {
    const uint64_t originalSize = bagFileSize(bag);
    // While the keys are gathered the program may end (a record that cannot be read): the
    // bag is then cut back as it closes.
    UnfinishedChange unfinished(bag, originalSize);
    // The new structure goes past everything the file holds, as a new file would lay it out
    // from 1024 on: the directory's root leaf, then each tag's header and tree.
    const auto base = static_cast<uint32_t>(std::max<uint64_t>(
        kTagHeaderSize, (pageAlignedEnd(bag) + kFileGrowth - 1) / kFileGrowth * kFileGrowth));
    Layout layout;
    uint32_t next = base + kPageSize;
    bool ok = true;
    std::vector<DirectoryEntry> entries;
    for (NewTag& tag : tags) {
        const uint32_t at = next;
        TreeBuilder builder(bag, tag.shape, tag.params, at + kTagHeaderSize);
        uint32_t root = 0;
        ok = tag.source(builder) && (root = builder.finish()) != 0;
        if (ok) {
            tag.header.root = root;
            tag.header.keyLength = tag.shape.keyLength;
            ok = writeTagHeader(bag, at, tag.header);
        }
        if (!ok) break;
        tag.headerOffset = at;
        tag.root = root;
        layout.headers.push_back(at);
        layout.trees.push_back(
            {at + kTagHeaderSize, builder.nextOffset(), tag.shape.keyLength, false});
        entries.push_back({tag.name, at});
        next = builder.nextOffset();
    }
    sortEntries(entries);
    uint32_t directoryRoot = base;
    uint8_t page[kPageSize];
    if (ok && packRootLeaf(entries, page)) {
        ok = writeDirect(bag, base, page, sizeof page);
        layout.trees.push_back({base, base + kPageSize, kTagNameLength, true});
    } else if (ok) {
        uint32_t end = 0;
        directoryRoot = buildDirectory(bag, entries, next, &end);
        ok = directoryRoot != 0;
        layout.trees.push_back({next, end, kTagNameLength, true});
        layout.freePages.push_back(base);
        next = end;
    }
    if (next % kFileGrowth != 0) {
        layout.freePages.push_back(next);
        next += kPageSize;
    }
    const uint32_t freeHead = layout.freePages.empty() ? 0 : layout.freePages.front();
    ok = ok && writeFreeChain(bag, layout.freePages) && switchTo(bag, directoryRoot, freeHead);
    if (!ok) {
        // Nothing refers to the pages written: they go, and the bag is as it was.
        cutBack(bag, originalSize);
        return false;
    }
    unfinished.end();  // switched over: the new structure is in use
    const uint32_t delta = base - kTagHeaderSize;
    if (delta < next - base) return true;  // no room in front: it stays where it is
    // Down to 1024, where nothing is in use any more. A failure before the file header is
    // switched leaves the structure at `base` in use, whole.
    uint8_t header[kTagHeaderSize];
    buildFileHeader(header);
    put32(header + kHdrRoot, directoryRoot - delta);
    put32(header + kHdrFreeList, freeHead == 0 ? 0 : freeHead - delta);
    if (!moveDown(bag, layout, base, next, delta) || !commitBag(bag) ||
        !writeDirect(bag, 0, header, sizeof header)) {
        bag.writeFailed = false;
        bag.writeError = 0;
        return true;
    }
    for (NewTag& tag : tags) {
        tag.headerOffset -= delta;
        tag.root -= delta;
    }
    // What lies past the moved structure is no longer referred to.
    if (!commitBag(bag) || !truncateBag(bag, next - delta)) {
        bag.writeFailed = false;
        bag.writeError = 0;
    }
    return true;
}

}  // namespace cf::cdx
