/*
 * Checks a bag's structure from its file header down and gathers what it finds as faults and
 * warnings, without changing the bag. The tag directory is walked first, as a tree whose record
 * numbers are header offsets; each header it yields then gives the root of a tag tree, which the
 * same walk collects for the order check and, if the caller supplies keys, the comparison with the
 * table. The free list comes last. Each page is claimed in one map before it is used, which
 * exposes pages used twice and ends walks over links that run in circles. Pages that nothing
 * refers to are not reported.
 */
#include "drivers/cdx/checker.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>

#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/page_codec.h"

namespace cf::cdx {

// An empty tag name stands for the bag itself; faults of the directory tree and the free list are
// filed that way too.
std::string describe(const CheckFault& fault) {
    std::string text = fault.tag.empty() ? std::string("bag") : "tag " + fault.tag;
    return text + ", offset " + std::to_string(fault.offset) + ": " + fault.text;
}

namespace {

// The keys of one tag in leaf order, with the leaf each came from.
struct TreeKeys {
    // Keys lie end to end without separators, so key i starts at i times the key length. The three
    // vectors run in step: entry i of each belongs to the same key.
    std::vector<uint8_t> keys;
    std::vector<uint32_t> records;
    std::vector<uint32_t> leaves;
    uint32_t depth = 0;
};

struct TagShape {
    std::string name;
    uint16_t keyLength;
    uint8_t pad;
    // Decides whether equal keys are a fault in themselves or are ordered by record number, and
    // how the tag is measured against the table.
    bool unique;
};

// A page of one level, with the entry of its parent that describes it.
struct Expected {
    uint32_t offset;
    // False for the root, which no parent entry describes; key and record then mean nothing.
    bool described = false;
    std::vector<uint8_t> key;
    uint32_t record = 0;
};

class Checker {
public:
    Checker(Bag& bag, const CheckOptions& options)
        : bag_(bag), options_(options), fileSize_(bagFileSize(bag)) {}

    // For one call per object: the claims stay in owners_, so a second run would find its pages
    // already used.
    CheckResult run();

private:
    // Once the limit is reached, further faults are dropped and the loops that test this stop.
    // Warnings have their own count and stop nothing.
    bool full() const { return result_.faults.size() >= options_.maxFaults; }
    void fault(const std::string& tag, uint32_t offset, std::string text) {
        if (!full()) result_.faults.push_back({tag, offset, std::move(text)});
    }
    void warn(const std::string& tag, uint32_t offset, std::string text) {
        if (result_.warnings.size() < options_.maxFaults)
            result_.warnings.push_back({tag, offset, std::move(text)});
    }
    bool claim(const std::string& tag, uint32_t offset, const char* what);
    bool readRaw(uint32_t offset, uint8_t* page) {
        return readDirect(bag_, offset, page, kPageSize);
    }
    void walkTree(const TagShape& tag, uint32_t root, TreeKeys* out);
    void checkLeafForm(const TagShape& tag, uint32_t offset, const uint8_t* page, const Leaf& leaf);
    void checkOrder(const TagShape& tag, const TreeKeys& keys);
    void compareWithTable(const TagShape& tag, const TreeKeys& keys, const ExpectedKeys& expected);
    void walkFreeList(uint32_t head);

    Bag& bag_;
    // Held by reference, so the caller's options must outlive the checker.
    const CheckOptions& options_;
    uint64_t fileSize_;
    // Page offset to its first user, for the whole bag rather than for one tag, so that a page
    // shared by two tags is noticed.
    std::unordered_map<uint32_t, std::string> owners_;
    CheckResult result_;
};

// Must come before a page is read. The sum is made in 64 bits because offset 0xFFFFFE00 plus 512
// would wrap to 0 in 32 bits and pass as inside the file.
bool Checker::claim(const std::string& tag, uint32_t offset, const char* what) {
    if (uint64_t{offset} + kPageSize > fileSize_) {
        fault(tag, offset, std::string(what) + " lies past the end of the file");
        return false;
    }
    // emplace leaves an existing entry as it is, so on a clash it->second still names the first
    // user.
    const auto [it, fresh] = owners_.emplace(offset, tag + " " + what);
    if (!fresh) {
        fault(tag, offset, std::string(what) + " is already used as " + it->second);
        return false;
    }
    return true;
}

// Expects a page that has already decoded. What contradicts the page's own fields is a fault; what
// reads correctly but is laid out more loosely than necessary is a warning.
void Checker::checkLeafForm(const TagShape& tag, uint32_t offset, const uint8_t* page,
                            const Leaf& leaf) {
    const LeafParams& p = leaf.params;
    if (get32(page + kLeafRecordMask) != p.recordMask() ||
        page[kLeafDuplicateMask] != p.duplicateMask() ||
        page[kLeafTrailingMask] != p.trailingMask()) {
        fault(tag.name, offset, "masks do not match the bit widths");
    }
    // Counts need room for every value up to the key length; wider fields, and spare bits in
    // an entry, still read the same.
    const uint8_t needed = bitLength(tag.keyLength);
    // With key length 10 the counts can reach 10, which takes 4 bits; a 3-bit field would stop at
    // 7.
    if (p.duplicateBits < needed || p.trailingBits < needed) {
        fault(tag.name, offset, "bit widths do not suit the key length");
    } else if (p.duplicateBits != needed || p.trailingBits != needed ||
               unsigned{p.recordBits} + p.duplicateBits + p.trailingBits != 8u * p.entrySize) {
        warn(tag.name, offset, "bit widths are wider than the key length needs");
    }
    // The free bytes are what the entries and their stored key bytes leave, as read.
    LeafScan scan(page, tag.keyLength, tag.pad);
    scan.finish();
    // The entries grow up and the key bytes grow down, so the gap between them is the free space.
    const uint32_t left = scan.keysStart() - scan.entriesEnd();
    if (get16(page + kLeafFree) != left) {
        fault(tag.name, offset,
              "free bytes say " + std::to_string(get16(page + kLeafFree)) + ", the keys leave " +
                  std::to_string(left));
        // The comparison below builds on this count, so it is left out when the count is wrong.
        return;
    }
    // The same keys are packed again with the page's own parameters, to see whether the packer
    // would have arrived at the same bytes.
    uint8_t canonical[kPageSize];
    LeafPacker packer(canonical, tag.keyLength, tag.pad, p, leaf.attributes, leaf.left, leaf.right);
    for (size_t i = 0; i < leaf.count(); ++i) {
        if (!packer.add(leaf.key(i), leaf.records[i])) break;
    }
    const size_t entries = leaf.count() * p.entrySize;
    // With 20 entries of 4 bytes and 300 bytes free, 488 - 80 - 300 leaves 108 stored bytes, at
    // 404 to 511.
    const size_t stored = kLeafSpace - entries - packer.freeBytes();
    // Equal free counts mean equally many stored bytes on both pages, so the two memcmp calls then
    // cover matching regions. The gap is not compared, as its content carries no keys.
    if (packer.freeBytes() != left ||
        std::memcmp(page + kLeafEntries, canonical + kLeafEntries, entries) != 0 ||
        std::memcmp(page + kPageSize - stored, canonical + kPageSize - stored, stored) != 0) {
        warn(tag.name, offset, "keys are compressed validly, but not as tightly as they can be");
    }
}

// Goes down level by level, not leaf by leaf along the sibling links. Children are queued in the
// order of their parents' entries, so a level stands in key order: its neighbours show what each
// sibling link must be, and the leaves deliver their keys in sequence.
void Checker::walkTree(const TagShape& tag, uint32_t root, TreeKeys* out) {
    std::vector<Expected> level(1);
    level[0].offset = root;
    Leaf leaf;
    Interior interior;
    uint8_t page[kPageSize];
    for (uint32_t depth = 1; !level.empty() && !full(); ++depth) {
        out->depth = depth;
        std::vector<Expected> below;
        std::vector<std::pair<uint32_t, uint32_t>> links(level.size(), {kNoPage, kNoPage});
        // Marks pages that were read and decoded. For the others the link slots hold only their
        // initial values and must not be judged.
        std::vector<bool> seen(level.size(), false);
        bool leaves = false;
        bool kindKnown = false;
        for (size_t i = 0; i < level.size(); ++i) {
            const Expected& e = level[i];
            if (!isPageOffset(e.offset)) {
                fault(tag.name, e.offset, "page reference is not a page of the tree area");
                continue;
            }
            if (!claim(tag.name, e.offset, "page") || !readRaw(e.offset, page)) continue;
            const uint16_t attributes = get16(page + kPageAttributes);
            // Both sides are truth values: the root bit has to be set on the first level and clear
            // on the others.
            if (((attributes & kAttrRoot) != 0) != (depth == 1)) {
                fault(tag.name, e.offset,
                      depth == 1 ? "root page lacks the root bit"
                                 : "page below the root has the root bit");
            }
            const bool isLeaf = (attributes & kAttrLeaf) != 0;
            // The first page read on a level settles whether it is a leaf level. A page of the
            // other kind is dropped along with its keys or children, so the walk never mixes the
            // two.
            if (kindKnown && isLeaf != leaves) {
                fault(tag.name, e.offset, "leaves lie at different depths");
                continue;
            }
            leaves = isLeaf;
            kindKnown = true;
            // Points into leaf or interior, so it holds only until the next page is decoded.
            const uint8_t* greatestKey = nullptr;
            uint32_t greatestRecord = 0;
            if (isLeaf) {
                const PageFault f = decodeLeaf(page, tag.keyLength, tag.pad, &leaf);
                if (f != PageFault::None) {
                    // The keys of such a leaf never reach out, so compareWithTable may go on to
                    // report their records as having no key.
                    fault(tag.name, e.offset, pageFaultText(f));
                    continue;
                }
                checkLeafForm(tag, e.offset, page, leaf);
                // An empty root leaf is accepted, being a tree without keys.
                if (leaf.count() == 0 && depth > 1) {
                    fault(tag.name, e.offset, "empty leaf below the root");
                }
                for (size_t k = 0; k < leaf.count(); ++k)
                    out->leaves.push_back(e.offset);
                out->keys.insert(out->keys.end(), leaf.keys.begin(), leaf.keys.end());
                out->records.insert(out->records.end(), leaf.records.begin(), leaf.records.end());
                if (leaf.count() > 0) {
                    greatestKey = leaf.key(leaf.count() - 1);
                    greatestRecord = leaf.records.back();
                }
                links[i] = {leaf.left, leaf.right};
            } else {
                const PageFault f = decodeInterior(page, tag.keyLength, &interior);
                if (f != PageFault::None) {
                    fault(tag.name, e.offset, pageFaultText(f));
                    continue;
                }
                if (interior.count() == 0) fault(tag.name, e.offset, "empty interior page");
                // For key length 10 an entry takes 18 bytes, so 27 entries (486 bytes) fit and a
                // 28th would not.
                if (interior.count() > interiorCapacity(tag.keyLength)) {
                    fault(tag.name, e.offset, "interior entries exceed 500 bytes");
                }
                for (size_t k = 0; k < interior.count(); ++k) {
                    // Copied, because the next page of this level overwrites interior before the
                    // child is visited.
                    const uint8_t* key = interior.key(k);
                    below.push_back({interior.children[k], true,
                                     std::vector<uint8_t>(key, key + tag.keyLength),
                                     interior.records[k]});
                }
                if (interior.count() > 0) {
                    greatestKey = interior.key(interior.count() - 1);
                    greatestRecord = interior.records.back();
                }
                links[i] = {interior.left, interior.right};
            }
            seen[i] = true;
            // Key and record number must both agree: an entry for record 12 is wrong when the
            // child ends with the same key for record 9. An empty child has no greatest key and
            // fails too. As this is done on each level, an entry high up is tied to the leaves
            // through the pages between.
            if (e.described && (greatestKey == nullptr || greatestRecord != e.record ||
                                std::memcmp(greatestKey, e.key.data(), tag.keyLength) != 0)) {
                fault(tag.name, e.offset, "its parent's entry is not its greatest key");
            }
        }
        for (size_t i = 0; i < level.size(); ++i) {
            if (!seen[i]) continue;
            // In a level at 1536, 2048 and 3072 the middle page must link to 1536 and 3072, and
            // the outer ones to kNoPage on their open sides. A neighbour that could not be read
            // still counts with its offset.
            const uint32_t left = i == 0 ? kNoPage : level[i - 1].offset;
            const uint32_t right = i + 1 == level.size() ? kNoPage : level[i + 1].offset;
            if (links[i].first != left) fault(tag.name, level[i].offset, "wrong left sibling");
            if (links[i].second != right) fault(tag.name, level[i].offset, "wrong right sibling");
        }
        if (leaves) break;
        level = std::move(below);
    }
}

// Compares each key with the one before it, across leaf boundaries as well, since the keys of all
// leaves were joined. The fault is placed at the leaf of the later key.
void Checker::checkOrder(const TagShape& tag, const TreeKeys& t) {
    for (size_t i = 1; i < t.records.size() && !full(); ++i) {
        const uint8_t* a = t.keys.data() + (i - 1) * tag.keyLength;
        const uint8_t* b = a + tag.keyLength;
        const int c = compareKeys(tag.pad, a, b, tag.keyLength);
        // Without the unique flag, equal keys must have rising record numbers: 3 then 5 is right,
        // while 5 then 3, or 5 twice, is out of order.
        if (c > 0 || (c == 0 && !tag.unique && t.records[i - 1] >= t.records[i])) {
            fault(tag.name, t.leaves[i], "keys out of order");
        } else if (c == 0 && tag.unique) {
            fault(tag.name, t.leaves[i], "a unique tag holds a key twice");
        }
    }
}

// Works in both directions: first each key of the tree is looked up among the expected ones, then
// the expected ones are looked for in the tree. Keys are matched by record number and compared
// byte for byte, not by collation.
void Checker::compareWithTable(const TagShape& tag, const TreeKeys& t, const ExpectedKeys& x) {
    const uint16_t kl = tag.keyLength;
    std::unordered_map<uint32_t, size_t> expected;
    for (size_t i = 0; i < x.records.size(); ++i)
        expected.emplace(x.records[i], i);
    std::unordered_map<uint32_t, size_t> present;
    for (size_t i = 0; i < t.records.size() && !full(); ++i) {
        const uint32_t rec = t.records[i];
        const auto it = expected.find(rec);
        if (it == expected.end()) {
            fault(tag.name, t.leaves[i],
                  "key of record " + std::to_string(rec) + ", which should have none");
        } else if (std::memcmp(t.keys.data() + i * kl, x.keys.data() + it->second * kl, kl)) {
            fault(tag.name, t.leaves[i],
                  "record " + std::to_string(rec) + " has a key other than its record gives");
        }
        // Only the first key of a record is kept here; a later one is reported at its own leaf.
        if (!present.emplace(rec, i).second) {
            fault(tag.name, t.leaves[i], "record " + std::to_string(rec) + " has two keys");
        }
    }
    if (!tag.unique) {
        for (uint32_t rec : x.records) {
            if (full()) break;
            if (!present.contains(rec)) {
                // Offset 0 is given because a missing key has no page to point to.
                fault(tag.name, 0, "record " + std::to_string(rec) + " has no key");
            }
        }
        return;
    }
    // A unique tag holds one key for each distinct value that the records give.
    std::vector<size_t> order(x.records.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts indexes, since the keys are slices of one byte vector. Equal values become neighbours,
    // so a count of changes gives the distinct ones: A, B, A sorts to A, A, B and counts 2.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return compareKeys(tag.pad, x.keys.data() + a * kl, x.keys.data() + b * kl, kl) < 0;
    });
    size_t distinct = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || compareKeys(tag.pad, x.keys.data() + order[i - 1] * kl,
                                  x.keys.data() + order[i] * kl, kl) != 0) {
            ++distinct;
        }
    }
    // A count is enough here: the loop above has matched each key to its record, and checkOrder
    // reports values held twice. If the fault limit cut that loop short, fault() drops this
    // message as well.
    if (distinct != t.records.size()) {
        fault(tag.name, 0,
              std::to_string(distinct) + " distinct values, " + std::to_string(t.records.size()) +
                  " keys");
    }
}

// Free pages are chained through their left link, and here 0 ends the chain, not kNoPage. The
// trees must have been walked before, so that a free page still in use shows up as claimed.
void Checker::walkFreeList(uint32_t head) {
    uint8_t page[kPageSize];
    while (head != 0 && !full()) {
        if (!isPageOffset(head)) {
            fault("", head, "free-page list links to no page");
            return;
        }
        // The chain ends at a page that is already claimed, because its left link may be a sibling
        // link or part of a header.
        if (!claim("", head, "free page") || !readRaw(head, page)) return;
        head = get32(page + kPageLeft);
    }
}

CheckResult Checker::run() {
    // An empty file is a bag made no further than its creation: it holds no tags.
    if (fileSize_ == 0) return result_;
    uint8_t bytes[kTagHeaderSize];
    if (fileSize_ < kTagHeaderSize || !readDirect(bag_, 0, bytes, sizeof bytes)) {
        fault("", 0, "the file header cannot be read");
        return result_;
    }
    claim("", 0, "file header");
    // A header spans two pages and claims go by page, so it takes two of them.
    claim("", kPageSize, "file header");
    const TagHeader fileHeader = parseTagHeader(bytes);
    // Every later step cuts names out in slices of 10 bytes, so nothing can be read with another
    // length.
    if (fileHeader.keyLength != kTagNameLength) {
        fault("", 0, "the tag directory's key length is not 10");
        return result_;
    }
    // Marked unique so that checkOrder reports two tags of the same name.
    const TagShape directory{"", kTagNameLength, kPadSpace, true};
    TreeKeys names;
    walkTree(directory, fileHeader.root, &names);
    checkOrder(directory, names);
    for (size_t i = 0; i < names.records.size() && !full(); ++i) {
        TagSummary summary;
        const auto* name = reinterpret_cast<const char*>(names.keys.data() + i * kTagNameLength);
        summary.name.assign(name, kTagNameLength);
        // "NAME" padded to 10 has its last non-blank at 3, so erasing starts at 4. For a name of
        // blanks only, npos + 1 is 0 and the name becomes empty.
        summary.name.erase(summary.name.find_last_not_of(' ') + 1);
        summary.headerOffset = names.records[i];
        const uint32_t at = summary.headerOffset;
        if (at % kPageSize != 0 || at < kTagHeaderSize ||
            uint64_t{at} + kTagHeaderSize > fileSize_) {
            fault(summary.name, at, "tag header lies outside the file's pages");
            continue;
        }
        if (!claim(summary.name, at, "tag header") ||
            !claim(summary.name, at + kPageSize, "tag header") ||
            !readTagHeader(bag_, at, &summary.header)) {
            continue;
        }
        const TagHeader& h = summary.header;
        // Key slices and page capacity are worked out from this length, so the tree is not walked
        // with one out of range. A missing key expression is only reported, as the walk does not
        // need it.
        if (h.keyLength == 0 || h.keyLength > kMaxKeyLength) {
            fault(summary.name, at, "key length " + std::to_string(h.keyLength));
            continue;
        }
        if (h.keyText.empty()) fault(summary.name, at, "no key expression");
        const uint8_t pad = options_.padByte ? options_.padByte(summary.name, h) : kPadSpace;
        const TagShape tag{summary.name, h.keyLength, pad, h.unique()};
        TreeKeys keys;
        walkTree(tag, h.root, &keys);
        checkOrder(tag, keys);
        ExpectedKeys expected;
        // When the callback is absent or answers false, the tag is checked for its structure
        // alone.
        if (options_.tableKeys && options_.tableKeys(summary.name, h, pad, &expected)) {
            compareWithTable(tag, keys, expected);
        }
        // Reached also by tags with faults in their tree; the count is then of the keys that could
        // be collected. Tags skipped by a continue above do not appear in the result.
        summary.keyCount = keys.records.size();
        summary.depth = keys.depth;
        result_.tags.push_back(std::move(summary));
    }
    walkFreeList(fileHeader.freeList);
    return result_;
}

}  // namespace

CheckResult checkBag(Bag& bag, const CheckOptions& options) {
    return Checker(bag, options).run();
}

}  // namespace cf::cdx
