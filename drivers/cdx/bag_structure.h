// Changing what a bag holds without ever leaving it unreadable: new trees, headers and
// directories are written in pages past the end of the file, made durable, and only then does
// one write of one page switch the bag over to them (the file header's directory root, or the
// directory's single root leaf). A program killed before that write leaves the bag as it was,
// with unused pages at its end; killed after it, the bag is the new one.
//
// A rebuild writes a whole new structure this way and then, when the old pages in front of it
// have room for it, copies it down to offset 1024 with every page reference moved along and
// switches over once more, so that the file ends up as compact as a new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/cdx/bag.h"
#include "drivers/cdx/bag_catalogue.h"

namespace cf::cdx {

struct DirectoryEntry {
    std::string name;
    uint32_t headerOffset = 0;
};

// Makes the directory hold exactly these names: rewritten in place when it is one root leaf
// and the names fit in it, else built anew past the end of the file with the file header
// switched to it. Not inside a cache bracket.
bool replaceDirectory(Bag& bag, std::vector<DirectoryEntry> entries);

// A tag to be written by rewriteStructure.
struct NewTag {
    std::string name;
    TagHeader header;
    KeyShape shape;
    LeafParams params;
    KeySource source;
    // Set on success: where its header and root went.
    uint32_t headerOffset = 0;
    uint32_t root = 0;
};

// Replaces everything the bag holds by these tags, in this order (a rebuild). On failure the
// bag is as it was (unless the failure struck the final copy, which leaves the new structure
// in place, whole). Not inside a cache bracket.
bool rewriteStructure(Bag& bag, std::vector<NewTag>& tags);

// Makes what was written durable before the write that refers to it. False when it failed.
bool commitBag(Bag& bag);

// Marks the bag as in the middle of a change that writes past `from` (see Bag::unfinished)
// for as long as the object lives.
class UnfinishedChange {
public:
    UnfinishedChange(Bag& bag, uint64_t from) : bag_(bag) {
        bag_.unfinished = true;
        bag_.unfinishedFrom = from;
    }
    ~UnfinishedChange() { end(); }
    void end() { bag_.unfinished = false; }
    UnfinishedChange(const UnfinishedChange&) = delete;
    UnfinishedChange& operator=(const UnfinishedChange&) = delete;

private:
    Bag& bag_;
};

}  // namespace cf::cdx
