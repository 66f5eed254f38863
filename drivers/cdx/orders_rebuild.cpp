// Rebuilding every tag of every open bag from the table (ORDLISTREBUILD, and after Pack and
// Zap, which renumber the records): each bag file is written anew, its tags in their order,
// each with the header it had (key, FOR, options) and a tree of the table's keys now.
#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/table_keys.h"

namespace cf {
namespace cdx {
void dropCreationConditions();
}  // namespace cdx

using namespace cdx;

namespace {

bool rebuildBag(Area* area, OrderBag& bag) {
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
        const uint32_t at =
            appendTag(bag.bag, tag.name, h, tag.tree.shape, buildLeafParams(h.keyLength, count),
                      [&](TreeBuilder& builder) {
                          if (tag.custom) return true;
                          return sortedTableKeys(area, tag, [&](const uint8_t* key, uint32_t rec) {
                              return builder.add(key, rec);
                          });
                      });
        TagHeader written;
        if (at == 0 || !readTagHeader(bag.bag, at, &written)) return false;
        tag.headerOffset = at;
        tag.tree.root = written.root;
        tag.tree.params = buildLeafParams(h.keyLength, count);
        tag.tree.invalidate();
    }
    return true;
}

}  // namespace

Status __cdxOrderListRebuild(Area* area) {
    if (call<Slot::GoCold>(area) != kSuccess) {
        dropCreationConditions();
        return kFailure;
    }
    CDXAREA* a = cdxArea(area);
    bool ok = true;
    if (a->orders != nullptr) {
        for (auto& bag : a->orders->bags)
            ok = rebuildBag(area, *bag) && ok;
    }
    dropCreationConditions();
    const Status s = call<Slot::GoTop>(area);
    return ok ? s : kFailure;
}

}  // namespace cf
