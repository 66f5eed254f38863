#include "drivers/cdx/bag_catalogue.h"

#include <algorithm>
#include <cstring>

#include "drivers/cdx/bag_structure.h"
#include "drivers/cdx/page_alloc.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/tree_builder.h"
#include "engine/nation_upper.h"

namespace cf::cdx {

std::string tagNameOf(std::string_view text) {
    std::string name = nationUpper(text);
    if (name.size() > kTagNameLength) name.resize(kTagNameLength);
    return name;
}

bool directoryTree(Bag& bag, TagTree* tree) {
    TagHeader file;
    if (!readTagHeader(bag, 0, &file)) return false;
    *tree = {};
    tree->bag = &bag;
    tree->shape = {kTagNameLength, kPadSpace, false};
    tree->root = file.root;
    tree->params = directoryLeafParams();
    return true;
}

CatalogueStatus readCatalogue(Bag& bag, std::vector<TagEntry>* tags) {
    tags->clear();
    // Taken before the first read: right after the bag lock a shared file's size comes from
    // its server, and a read then needs no refresh of its own.
    const uint64_t size = bagFileSize(bag);
    TagTree dir;
    if (!directoryTree(bag, &dir)) return CatalogueStatus::ReadFailed;
    for (uint32_t at = descend(dir, nullptr, 0, Descend::First); at != 0; at = skipKeys(dir, 1)) {
        if (tags->size() > size / kTagHeaderSize) return CatalogueStatus::Damaged;
        TagEntry e;
        const auto* name = reinterpret_cast<const char*>(dir.cursor.key.data());
        e.name.assign(name, kTagNameLength);
        e.name.erase(e.name.find_last_not_of(' ') + 1);
        e.name = tagNameOf(e.name);
        e.headerOffset = at;
        if (at % kPageSize != 0 || at < kTagHeaderSize) return CatalogueStatus::Damaged;
        if (!readTagHeader(bag, at, &e.header)) return CatalogueStatus::ReadFailed;
        if (e.header.keyLength == 0 || e.header.keyLength > kMaxKeyLength) {
            return CatalogueStatus::Damaged;
        }
        tags->push_back(std::move(e));
    }
    if (dir.damaged) return CatalogueStatus::Damaged;
    if (bag.cache.readFailed) return CatalogueStatus::ReadFailed;
    std::stable_sort(tags->begin(), tags->end(), [](const TagEntry& a, const TagEntry& b) {
        return a.headerOffset < b.headerOffset;
    });
    return CatalogueStatus::Ok;
}

bool addTagName(Bag& bag, const std::string& name, uint32_t headerOffset) {
    TagTree dir;
    if (!directoryTree(bag, &dir)) return false;
    uint8_t key[kTagNameLength];
    std::memset(key, ' ', sizeof key);
    std::memcpy(key, name.data(), std::min<size_t>(name.size(), kTagNameLength));
    return insertKey(dir, key, headerOffset);
}

bool removeTagName(Bag& bag, uint32_t headerOffset) {
    TagTree dir;
    if (!directoryTree(bag, &dir)) return false;
    for (uint32_t at = descend(dir, nullptr, 0, Descend::First); at != 0; at = skipKeys(dir, 1)) {
        if (at == headerOffset) return deleteKey(dir);
    }
    return false;
}

uint32_t appendTag(Bag& bag, const std::string& name, TagHeader header, const KeyShape& shape,
                   const LeafParams& params, const std::vector<uint8_t>& keys,
                   const std::vector<uint32_t>& records) {
    return appendTag(bag, name, std::move(header), shape, params, [&](TreeBuilder& builder) {
        for (size_t i = 0; i < records.size(); ++i) {
            if (!builder.add(keys.data() + i * shape.keyLength, records[i])) return false;
        }
        return true;
    });
}

namespace {

// The tag's pages from the end of the file on, the file padded to whole 1024-byte steps (the
// spare page going onto the free list); answers the root, 0 on failure.
uint32_t appendTree(Bag& bag, const KeyShape& shape, const LeafParams& params,
                    const KeySource& source, uint32_t firstPage, uint64_t originalSize) {
    uint32_t root = 0;
    {
        // While the keys are gathered the program may end (a record that cannot be read):
        // the bag is then cut back as it closes.
        const UnfinishedChange unfinished(bag, originalSize);
        TreeBuilder builder(bag, shape, params, firstPage);
        if (!source(builder)) return 0;
        root = builder.finish();
    }
    if (root == 0) return 0;
    CacheBracket bracket(bag);
    if (bagFileSize(bag) % kFileGrowth != 0) {
        const uint64_t spare = pageAlignedEnd(bag);
        const uint8_t page[kPageSize] = {};
        if (!writeDirect(bag, spare, page, sizeof page) ||
            !freePage(bag, static_cast<uint32_t>(spare))) {
            return 0;
        }
    }
    return bracket.end() ? root : 0;
}

uint32_t writeTag(Bag& bag, const std::string& name, TagHeader header, const KeyShape& shape,
                  const LeafParams& params, const KeySource& source, uint32_t replacing,
                  uint64_t originalSize) {
    const auto end = static_cast<uint32_t>(pageAlignedEnd(bag));
    header.keyLength = shape.keyLength;
    if (replacing != 0) {
        // The new header goes over the old one in one write, once the new tree is whole: a
        // kill before it leaves the old tag as it was.
        header.root = appendTree(bag, shape, params, source, end, originalSize);
        return header.root != 0 && commitBag(bag) && writeTagHeader(bag, replacing, header)
                   ? replacing
                   : 0;
    }
    const uint8_t zeros[kTagHeaderSize] = {};
    if (!writeDirect(bag, end, zeros, sizeof zeros)) return 0;
    header.root = appendTree(bag, shape, params, source, end + kTagHeaderSize, originalSize);
    if (header.root == 0 || !writeTagHeader(bag, end, header)) return 0;
    // The directory names the new tag last.
    std::vector<TagEntry> tags;
    {
        CacheBracket bracket(bag);
        const CatalogueStatus status = readCatalogue(bag, &tags);
        if (!bracket.end() || status != CatalogueStatus::Ok) return 0;
    }
    std::vector<DirectoryEntry> entries;
    for (const TagEntry& t : tags)
        entries.push_back({t.name, t.headerOffset});
    entries.push_back({name, end});
    return replaceDirectory(bag, std::move(entries)) ? end : 0;
}

}  // namespace

uint32_t appendTag(Bag& bag, const std::string& name, TagHeader header, const KeyShape& shape,
                   const LeafParams& params, const KeySource& source, uint32_t replacing) {
    const uint64_t originalSize = bagFileSize(bag);
    uint8_t before[kPageSize];
    if (!readFileHeader(bag, before)) return 0;
    const uint32_t at =
        writeTag(bag, name, std::move(header), shape, params, source, replacing, originalSize);
    if (at == 0) {
        // Nothing in use refers to what was written past the old end (the spare page apart,
        // which the file header took onto the free list): the header as it was, and the
        // file cut back.
        const bool failed = bag.writeFailed;
        const uint16_t code = bag.writeError;
        forgetHeldFile(bag);
        const bool restored = writeDirect(bag, 0, before, sizeof before);
        bag.writeFailed = failed;
        bag.writeError = code;
        if (restored) cutBack(bag, originalSize);
    }
    return at;
}

}  // namespace cf::cdx
