// The pages of a bag that a change of one tag's tree must find in no place of that tree: the
// file header, every tag header, the tag directory's root and the other tags' roots. A tree
// that reaches one of them (a damaged root or child offset) would write its keys over the
// directory or another tag.
#pragma once

#include <cstdint>
#include <vector>

#include "drivers/cdx/order_list.h"

namespace cf::cdx {

// False when the file header cannot be read or a tag's root is no page of the file (past its
// end, off a page boundary, in the file header) or the root of another tag as well.
bool pagesUsedBeside(OrderBag& bag, const Tag& tag, std::vector<uint32_t>* pages);

}  // namespace cf::cdx
