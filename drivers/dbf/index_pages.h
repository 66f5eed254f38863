// What the two index drivers check of a page before a change reads or writes it, where their
// rule is the same: the page lies inside the file, on a page boundary, past the file's header,
// and is no page that another structure of the file uses (a header, another tree's root).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cf::dbf {

// A page of pageSize bytes at offset, in a file of fileEnd bytes whose first firstPage bytes
// are its header.
inline bool treePageFits(uint64_t offset, uint32_t pageSize, uint64_t firstPage, uint64_t fileEnd) {
    return offset >= firstPage && offset % pageSize == 0 && offset + pageSize <= fileEnd;
}

// Whether the page is one of those that other structures of the file use.
inline bool usedElsewhere(const std::vector<uint32_t>& others, uint32_t offset) {
    return std::find(others.begin(), others.end(), offset) != others.end();
}

}  // namespace cf::dbf
