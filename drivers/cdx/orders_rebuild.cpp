// Rebuilding every tag of every open bag from the table (ORDLISTREBUILD, and after Pack and
// Zap, which renumber the records): each bag file is written anew, its tags in their order,
// each with the header it had (key, FOR, options) and a tree of the table's keys now.
#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/bag_failures.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/bag_refresh.h"
#include "drivers/cdx/bag_structure.h"
#include "drivers/cdx/build_locks.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/creation_conditions.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/table_keys.h"
#include "drivers/dbf/table_journal.h"

namespace cf {

using namespace cdx;

namespace {

// The headers come from the tags as they are held, not from the file: a rebuild that was
// killed or failed half-way leaves the old trees in use, and the one after it reads only the
// headers, which the failed one did not touch. The new structure is complete before the bag
// switches over to it (bag_structure.h).
bool rewriteBag(Area* area, OrderBag& bag, const BuildProgress& progress) {
    const uint32_t count = dbfArea(area)->recordCount;
    std::vector<NewTag> tags;
    for (auto& held : bag.tags) {
        Tag& tag = *held;
        tag.tree.invalidate();
        NewTag t;
        t.name = tag.name;
        t.header = tag.header;
        t.shape = tag.tree.shape;
        t.params = buildLeafParams(tag.header.keyLength, count);
        t.source = [&area, &tag, &progress](TreeBuilder& builder) {
            return buildTagKeys(area, tag, progress, builder);
        };
        tags.push_back(std::move(t));
    }
    if (!rewriteStructure(bag.bag, tags)) return false;
    for (size_t i = 0; i < tags.size(); ++i) {
        Tag& tag = *bag.tags[i];
        tag.headerOffset = tags[i].headerOffset;
        tag.header.root = tags[i].root;
        tag.tree.root = tags[i].root;
        tag.tree.params = tags[i].params;
    }
    return true;
}

// Another program sharing the bag waits for the whole rewrite.
bool rebuildBag(Area* area, OrderBag& bag, const BuildProgress& progress) {
    if (!lockOrderBag(area, bag)) return false;
    const bool ok = rewriteBag(area, bag, progress);
    if (ok && bag.bag.shared) {
        platform::env().commit(bag.bag.file);
        bag.bag.changed = false;
    }
    releaseBagLock(area, bag.bag);
    // A failure that is not a write is a header that could not be read back.
    if (!ok) reportBagFailures(area, bag.bag, true);
    return ok;
}

}  // namespace

Status __cdxOrderListRebuild(Area* area) {
    dbf::ChangeScope change(area);
    if (call<Slot::GoCold>(area) != kSuccess) {
        dropCreationConditions();
        return change.end(kFailure);
    }
    CDXAREA* a = cdxArea(area);
    bool ok = true;
    const BuildProgress progress =
        buildProgressOf(creationConditions() ? &*creationConditions() : nullptr);
    if (a->orders != nullptr && !a->orders->bags.empty()) {
        // Every record, with no other program appending or changing records meanwhile.
        SharedBuildLocks tableLocks(area);
        ok = tableLocks.held();
        for (auto& bag : a->orders->bags) {
            if (tableLocks.held()) ok = rebuildBag(area, *bag, progress) && ok;
        }
    }
    // Every key now is one that a record of the table gives.
    if (ok && a->orders != nullptr) a->orders->highestKeyed = 0;
    dropCreationConditions();
    const Status s = call<Slot::GoTop>(area);
    return change.end(ok ? s : kFailure);
}

}  // namespace cf
