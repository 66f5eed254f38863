// Children of relations catch up lazily: the parent's movement only marks the child, which
// repositions by record number before its next use.
#include <algorithm>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/dbf_module.h"

namespace cf {

using namespace dbf;

Status __dbfForceRel(Area* area) {
    DBFAREA* a = dbfArea(area);
    Relation* relation = a->pendingRelation;
    if (!relation) return kSuccess;
    // Cleared before the evaluation and the move, since a catchUp reached from either would
    // otherwise start this function again.
    a->pendingRelation = nullptr;
    const Status evaluated = call<Slot::RelEval>(area, relation);
    const Value& target = *a->valResult;
    uint32_t recNo = 0;
    // A failed evaluation, a parent at its end or a value that is no number leaves record 0.
    // Clamping turns -3 into 0 instead of letting it wrap to a huge record number.
    if (evaluated == kSuccess && !relation->parent->fEof && target.isNumber())
        recNo = static_cast<uint32_t>(std::clamp<int64_t>(target.asInteger(), 0, UINT32_MAX));
    const Status s = call<Slot::Goto>(area, recNo);
    a->fFound = a->positioned;
    a->fBof = false;
    return s;
}

// The pending move will leave the current record, so a hot one is written first; if that fails, no
// move is marked.
Status __dbfChildSync(Area* area, Relation* relation) {
    DBFAREA* a = dbfArea(area);
    const Status cold = call<Slot::GoCold>(area);
    if (cold != kSuccess) return cold;
    a->pendingRelation = relation;
    return call<Slot::SyncChildren>(area);
}

Status __dbfChildStart(Area* area, Relation* relation) {
    const Status s = call<Slot::ChildSync>(area, relation);
    if (s != kSuccess) return s;
    return __dbfSuper.get<Slot::ChildStart>()(area, relation);
}

Status __dbfChildEnd(Area* area, Relation* relation) {
    Status s = kSuccess;
    // A move still pending for this relation is made now, or the mark would outlive the relation.
    // The parent class's step runs even when the move fails, and the first failure is answered.
    if (dbfArea(area)->pendingRelation == relation) s = call<Slot::ForceRel>(area);
    const Status ended = __dbfSuper.get<Slot::ChildEnd>()(area, relation);
    return s != kSuccess ? s : ended;
}

Status __dbfSetFilter(Area* area, const FilterInfo* info) {
    const Status s = catchUp(dbfArea(area));
    if (s != kSuccess) return s;
    return __dbfSuper.get<Slot::SetFilter>()(area, info);
}

}  // namespace cf
