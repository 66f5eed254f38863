// The bag checker: walks the tag directory and every tag of a bag, page by page, and reports
// each place where the file breaks the format (counts, free bytes, masks and bit widths,
// compression, sibling links, interior keys that are not their child's greatest key, keys
// out of order, pages used twice, the free-page list), and, when the table's keys are given,
// every difference between a tag's keys and the keys the table's records give.
//
// It reads the file directly and trusts nothing in it: every offset is checked before it is
// followed and no page is visited twice, so a damaged file ends the walk, never the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drivers/cdx/bag.h"
#include "drivers/cdx/tag_header.h"

namespace cf::cdx {

struct CheckFault {
    std::string tag;      // the tag's name; empty for the directory and the file itself
    uint32_t offset = 0;  // the page or header concerned
    std::string text;
};
std::string describe(const CheckFault& fault);

// The keys that the table's records give for one tag: one per qualifying record.
struct ExpectedKeys {
    std::vector<uint8_t> keys;  // key i at i * key length
    std::vector<uint32_t> records;
};

struct CheckOptions {
    // The pad byte of a tag's keys (zero for numbers and dates, else space). Without it
    // every tag is taken for a character tag.
    std::function<uint8_t(const std::string& tag, const TagHeader& header)> padByte;
    // Fills the keys that the table gives for a tag; false when it cannot tell (the tag's
    // keys are then checked for their format only).
    std::function<bool(const std::string& tag, const TagHeader& header, uint8_t pad,
                       ExpectedKeys* expected)>
        tableKeys;
    size_t maxFaults = 64;
};

struct TagSummary {
    std::string name;
    uint32_t headerOffset = 0;
    TagHeader header;
    uint64_t keyCount = 0;
    uint32_t depth = 0;
};

struct CheckResult {
    std::vector<CheckFault> faults;
    // What is valid but not written as this program writes it (leaves compressed another way,
    // wider bit widths than needed): other writers may do so, and readers read it alike.
    std::vector<CheckFault> warnings;
    std::vector<TagSummary> tags;  // in directory order
    bool ok() const { return faults.empty(); }
};

CheckResult checkBag(Bag& bag, const CheckOptions& options = {});

}  // namespace cf::cdx
