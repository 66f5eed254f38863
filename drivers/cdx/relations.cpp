// A child of a relation catches up with its parent through its controlling order: the
// relation expression's value is sought as a key. Without an order the child goes to the
// record number the expression yields, as the table driver does.
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/order_list.h"
#include "drivers/dbf/dbf_internal.h"

namespace cf {

using namespace cdx;

Status __cdxForceRel(Area* area) {
    DBFAREA* a = dbfArea(area);
    Relation* relation = a->pendingRelation;
    if (relation == nullptr || controllingTag(area) == nullptr) {
        return __cdxSuper.get<Slot::ForceRel>()(area);
    }
    a->pendingRelation = nullptr;
    const Status evaluated = call<Slot::RelEval>(area, relation);
    if (evaluated != kSuccess || relation->parent->fEof) return call<Slot::Goto>(area, 0u);
    const Value key = *a->valResult;
    return call<Slot::Seek>(area, false, key, false);
}

}  // namespace cf
