// Operations of the table driver that renumber or reorder records while bags are open:
// packing and emptying renumber the records, so every tag is rebuilt afterwards.
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/order_list.h"
#include "drivers/dbf/table_journal.h"

namespace cf {
namespace {

bool bagsOpen(Area* area) {
    const CDXAREA* a = cdxArea(area);
    return a->orders != nullptr && !a->orders->bags.empty();
}

}  // namespace

Status __cdxPack(Area* area) {
    dbf::ChangeScope change(area);
    DBFAREA* a = dbfArea(area);
    // The bags are rebuilt from the packed copy before it takes the table's place.
    if (bagsOpen(area)) a->ordersForPackedTable = &__cdxOrderListRebuild;
    const Status s = __cdxSuper.get<Slot::Pack>()(area);
    a->ordersForPackedTable = nullptr;
    return change.end(s);
}

Status __cdxZap(Area* area) {
    // The emptied table and its emptied tags are one change.
    dbf::ChangeScope change(area);
    const Status s = __cdxSuper.get<Slot::Zap>()(area);
    return change.end(s != kSuccess || !bagsOpen(area) ? s : __cdxOrderListRebuild(area));
}

// The table sort visits the records in natural order.
Status __cdxSort(Area* area, const SortInfo* info) {
    CDXAREA* a = cdxArea(area);
    if (a->orders == nullptr) return __cdxSuper.get<Slot::Sort>()(area, info);
    const size_t controlling = a->orders->controlling;
    a->orders->controlling = 0;
    const Status s = __cdxSuper.get<Slot::Sort>()(area, info);
    a->orders->controlling = controlling;
    if (cdx::Tag* t = cdx::controllingTag(area)) t->tree.invalidate();
    return s;
}

}  // namespace cf
