// The tags of a bag as its tag directory lists them, and the changes of the directory that
// creating and removing tags make. The directory is a tag of its own: key length 10, tag
// names padded with spaces in the collated order, each key's record number the offset of
// that tag's header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drivers/cdx/bag.h"
#include "drivers/cdx/tag_header.h"
#include "drivers/cdx/tag_tree.h"
#include "drivers/cdx/tree_builder.h"

namespace cf::cdx {

struct TagEntry {
    std::string name;  // trailing spaces removed
    uint32_t headerOffset = 0;
    TagHeader header;
};

enum class CatalogueStatus : uint8_t {
    Ok,
    ReadFailed,  // a page or header lies past the end of the file or cannot be read
    Damaged,     // a page or header breaks the format
};

// The directory's tree handle, from the file header.
bool directoryTree(Bag& bag, TagTree* tree);

// Inside a cache bracket: every tag of the bag, in ascending order of header offset (the
// order of creation).
CatalogueStatus readCatalogue(Bag& bag, std::vector<TagEntry>* tags);

// Inside a cache bracket: adds the tag name with its header offset to the directory; removes
// the directory key that points at a header offset (false when there is none).
bool addTagName(Bag& bag, const std::string& name, uint32_t headerOffset);
bool removeTagName(Bag& bag, uint32_t headerOffset);

// Tag names are upper-cased in the national character set and cut to 10 characters.
std::string tagNameOf(std::string_view text);

// Hands the tag's keys, in order, to the builder; false when that failed.
using KeySource = std::function<bool(TreeBuilder& builder)>;

// Writes a complete new tag at the end of the file: 1024 bytes of header, then the tree from
// the keys of the source, the file padded to whole 1024-byte steps (the spare page going
// onto the free list), the header written with the root, and last the directory changed to
// name it. Answers the header offset, 0 on failure, when the file is cut back to what it was.
// Replacing a tag, the new pages go to the end of the file and the new header, last, over
// the old one (so the directory entry stays valid); the old pages are left unused. Until the
// last write the bag is what it was.
uint32_t appendTag(Bag& bag, const std::string& name, TagHeader header, const KeyShape& shape,
                   const LeafParams& params, const KeySource& source, uint32_t replacing = 0);
// The same from sorted keys (key i at keys[i * key length]).
uint32_t appendTag(Bag& bag, const std::string& name, TagHeader header, const KeyShape& shape,
                   const LeafParams& params, const std::vector<uint8_t>& keys,
                   const std::vector<uint32_t>& records);

}  // namespace cf::cdx
