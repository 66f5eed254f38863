// Removing a tag: its directory key goes, its header and pages stay in the file unused. The
// last tag of a bag takes the whole file with it.
#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/page_cache.h"

namespace cf {

using namespace cdx;

Status __cdxOrderDestroy(Area* area, OrderInfo* info) {
    const OrderRef ref = findOrder(area, info->bagName, info->order);
    if (ref.tagPtr == nullptr) return kSuccess;
    OrderList& list = *cdxArea(area)->orders;
    OrderBag& bag = *ref.bagPtr;
    if (bag.tags.size() == 1) {
        const std::string path = bag.bag.path;
        platform::env().close(bag.bag.file);
        platform::env().remove(path);
        list.bags.erase(list.bags.begin() + static_cast<ptrdiff_t>(ref.bag - 1));
        // The controlling bag keeps its place when it was another one; when it was this
        // one, the bag before it (or natural order) takes over.
        if (list.controlling > ref.bag) {
            --list.controlling;
        } else if (list.controlling == ref.bag) {
            list.controlling = ref.bag - 1;
        }
        return kSuccess;
    }
    // Other programs must not see the directory half changed: a shared bag is locked.
    if (!acquireBagLock(area, bag.bag)) return kFailure;
    bool removed = false;
    {
        CacheBracket bracket(bag.bag);
        removed = removeTagName(bag.bag, ref.tagPtr->headerOffset);
        if (!bracket.end()) removed = false;
    }
    releaseBagLock(area, bag.bag);
    bag.tags.erase(bag.tags.begin() + static_cast<ptrdiff_t>(ref.tag));
    if (bag.current >= bag.tags.size()) bag.current = bag.tags.size() - 1;
    return removed ? kSuccess : kFailure;
}

}  // namespace cf
