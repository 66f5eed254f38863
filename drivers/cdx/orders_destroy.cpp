// Removing a tag: its directory key goes, its header and pages stay in the file unused. The
// last tag of a bag takes the whole file with it.
#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/bag_failures.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/dbf/table_journal.h"

namespace cf {

using namespace cdx;

Status __cdxOrderDestroy(Area* area, OrderInfo* info) {
    dbf::ChangeScope change(area);
    const OrderRef ref = findOrder(area, info->bagName, info->order);
    if (ref.tagPtr == nullptr) return change.end(kSuccess);
    OrderBag& bag = *ref.bagPtr;
    if (bag.tags.size() == 1) {
        const std::string path = bag.bag.path;
        removeBag(area, &bag);
        platform::env().remove(path);
        return change.end(kSuccess);
    }
    // Other programs must not see the directory half changed: a shared bag is locked.
    if (!acquireBagLock(area, bag.bag)) return change.end(kFailure);
    bool removed = false;
    {
        CacheBracket bracket(bag.bag);
        removed = removeTagName(bag.bag, ref.tagPtr->headerOffset);
        if (!bracket.end()) removed = false;
    }
    releaseBagLock(area, bag.bag);
    reportBagFailures(area, bag.bag, !removed);
    bag.tags.erase(bag.tags.begin() + static_cast<ptrdiff_t>(ref.tag));
    if (bag.current >= bag.tags.size()) bag.current = bag.tags.size() - 1;
    return change.end(removed ? kSuccess : kFailure);
}

}  // namespace cf
