// Default skipping: one record at a time, each step followed by skipping over the records
// that the filter or the deleted-records setting hides.
#include <cstdlib>

#include "engine/default_methods.h"
#include "engine/settings.h"

namespace cf {

Status _waBof(Area* area, bool* flag) {
    *flag = area->fBof;
    return kSuccess;
}

Status _waEof(Area* area, bool* flag) {
    *flag = area->fEof;
    return kSuccess;
}

Status _waFound(Area* area, bool* flag) {
    *flag = area->fFound;
    return kSuccess;
}

Status _waSkip(Area* area, int32_t count) {
    if (count == 0) return call<Slot::SkipRaw>(area, 0);
    area->fTop = area->fBottom = false;
    const int32_t d = count > 0 ? 1 : -1;
    int64_t steps = std::llabs(static_cast<int64_t>(count));
    Status s = kSuccess;
    while (steps-- > 0) {
        s = call<Slot::SkipRaw>(area, d);
        if (s == kSuccess) s = call<Slot::SkipFilter>(area, d);
        if (s != kSuccess || area->fBof || area->fEof) break;
    }
    if (d < 0)
        area->fEof = false;
    else
        area->fBof = false;
    return s;
}

Status _waSkipFilter(Area* area, int32_t direction) {
    const bool afterTop = area->fTop;
    const bool afterBottom = area->fBottom;
    const bool hideDeleted = settings().deleted;
    const bool filtered = area->dbfiCondition && area->dbfiCondition->isEvaluator();
    while (!area->fBof && !area->fEof) {
        bool hidden = false;
        if (filtered) {
            const Status s = call<Slot::EvalBlock>(area, *area->dbfiCondition);
            if (s != kSuccess) return s;
            // Only a logical false hides: a filter that yields anything else shows the record.
            const Value& r = *area->valResult;
            hidden = r.isLogical() && !r.asLogical();
        }
        if (!hidden && hideDeleted) {
            bool deleted = false;
            const Status s = call<Slot::Deleted>(area, &deleted);
            if (s != kSuccess) return s;
            hidden = deleted;
        }
        if (!hidden) break;
        const Status s = call<Slot::SkipRaw>(area, direction);
        if (s != kSuccess) return s;
    }
    if (afterTop && area->fEof) {
        area->fBof = true;
    } else if (afterBottom && area->fBof) {
        area->fEof = true;
    } else if (area->fBof && direction < 0) {
        const Status s = call<Slot::GoTop>(area);
        area->fBof = true;
        area->fEof = false;
        return s;
    }
    return kSuccess;
}

}  // namespace cf
