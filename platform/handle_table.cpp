/*
 * Keeps open files under rising ids that wrap from INT32_MAX to 1.
 */
#include "platform/handle_table.h"

namespace cf::platform {

Handle HandleTable::add(const OpenFile& file) {
    // After a wrap, with 1 still open, the new file gets 2.
    while (files_.count(next_) != 0)
        next_ = next_ == INT32_MAX ? 1 : next_ + 1;
    const Handle h = next_;
    next_ = next_ == INT32_MAX ? 1 : next_ + 1;
    files_.emplace(h, file);
    return h;
}

// The pointer stays valid until erase(h), even if add() rehashes the map.
OpenFile* HandleTable::find(Handle h) {
    auto it = files_.find(h);
    return it == files_.end() ? nullptr : &it->second;
}

void HandleTable::erase(Handle h) {
    files_.erase(h);
}

}  // namespace cf::platform
