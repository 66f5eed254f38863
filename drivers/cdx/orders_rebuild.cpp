// Rebuilding every tag of every open bag from the table (ORDLISTREBUILD, and after Pack and
// Zap, which renumber the records): each bag file is written anew, its tags in their order,
// each with the header it had (key, FOR, options) and a tree of the table's keys now.
#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/creation_conditions.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/table_keys.h"

namespace cf {

using namespace cdx;

namespace {

bool rewriteBag(Area* area, OrderBag& bag, const BuildProgress& progress) {
    std::vector<TagHeader> headers(bag.tags.size());
    for (size_t i = 0; i < bag.tags.size(); ++i) {
        if (!readTagHeader(bag.bag, bag.tags[i]->headerOffset, &headers[i])) return false;
    }
    if (!platform::env().truncate(bag.bag.file, 0) || !writeNewBagStructure(bag.bag)) {
        return false;
    }
    const uint32_t count = dbfArea(area)->recordCount;
    for (size_t i = 0; i < bag.tags.size(); ++i) {
        Tag& tag = *bag.tags[i];
        const TagHeader& h = headers[i];
        const uint32_t at = appendTag(
            bag.bag, tag.name, h, tag.tree.shape, buildLeafParams(h.keyLength, count),
            [&](TreeBuilder& builder) { return buildTagKeys(area, tag, progress, builder); });
        TagHeader written;
        if (at == 0 || !readTagHeader(bag.bag, at, &written)) return false;
        tag.headerOffset = at;
        tag.tree.root = written.root;
        tag.tree.params = buildLeafParams(h.keyLength, count);
        tag.tree.invalidate();
    }
    return true;
}

// Another program sharing the bag waits for the whole rewrite.
bool rebuildBag(Area* area, OrderBag& bag, const BuildProgress& progress) {
    if (!acquireBagLock(area, bag.bag)) return false;
    const bool ok = rewriteBag(area, bag, progress);
    if (ok && bag.bag.shared) {
        platform::env().commit(bag.bag.file);
        bag.bag.changed = false;
    }
    releaseBagLock(area, bag.bag);
    return ok;
}

}  // namespace

Status __cdxOrderListRebuild(Area* area) {
    if (call<Slot::GoCold>(area) != kSuccess) {
        dropCreationConditions();
        return kFailure;
    }
    CDXAREA* a = cdxArea(area);
    bool ok = true;
    const BuildProgress progress =
        buildProgressOf(creationConditions() ? &*creationConditions() : nullptr);
    if (a->orders != nullptr) {
        for (auto& bag : a->orders->bags)
            ok = rebuildBag(area, *bag, progress) && ok;
    }
    dropCreationConditions();
    const Status s = call<Slot::GoTop>(area);
    return ok ? s : kFailure;
}

}  // namespace cf
