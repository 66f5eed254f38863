// Moving the work area along its controlling order: top, bottom, skips and goto, bounded by
// the tag's scopes. The table is positioned with the parent's goto on the record number of
// the key under the cursor; record 0 is the empty record at the end of the file.
#include <algorithm>
#include <vector>

#include "drivers/cdx/bag_failures.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/bag_refresh.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/tag_positions.h"
#include "drivers/dbf/dbf_internal.h"
#include "engine/error_codes.h"

namespace cf {
namespace cdx {

uint32_t keyInScope(Tag& t, uint32_t recNo) {
    if (recNo == 0) return 0;
    return t.scopes.inScope(t.tree.shape, t.tree.cursor.key.data(), t.descending) ? recNo : 0;
}

Status tableGoto(Area* area, uint32_t recNo) {
    return __cdxSuper.get<Slot::Goto>()(area, recNo);
}

bool filterActive(const Area* area) {
    return area->dbfiCondition && area->dbfiCondition->isEvaluator();
}

namespace {

// The greatest key not beyond `bound` over `length` (the key before the first one after it).
uint32_t lastNotAfter(Tag& t, const ScopeBound& bound) {
    if (descend(t.tree, bound.key.data(), bound.length, Descend::After) != 0 ||
        t.tree.cursor.recNo != 0) {
        return skipKeys(t.tree, -1);
    }
    return t.tree.cursor.valid ? descend(t.tree, nullptr, 0, Descend::Last) : 0;
}

uint32_t firstNotBefore(Tag& t, const ScopeBound& bound) {
    descend(t.tree, bound.key.data(), bound.length, Descend::AtOrAfter);
    return t.tree.cursor.recNo;
}

}  // namespace

uint32_t topKey(Tag& t) {
    if (t.scopes.empty) return 0;
    const ScopeBound& top = t.scopes.top;
    uint32_t rec = 0;
    if (!top.set) {
        rec = descend(t.tree, nullptr, 0, t.descending ? Descend::Last : Descend::First);
    } else {
        rec = t.descending ? lastNotAfter(t, top) : firstNotBefore(t, top);
    }
    return keyInScope(t, rec);
}

uint32_t bottomKey(Tag& t) {
    if (t.scopes.empty) return 0;
    const ScopeBound& bottom = t.scopes.bottom;
    uint32_t rec = 0;
    if (!bottom.set) {
        rec = descend(t.tree, nullptr, 0, t.descending ? Descend::First : Descend::Last);
    } else {
        rec = t.descending ? firstNotBefore(t, bottom) : lastNotAfter(t, bottom);
    }
    return keyInScope(t, rec);
}

void resynchronise(Area* area, Tag& t) {
    std::vector<uint8_t> key(t.tree.shape.keyLength);
    recordKey(area, t, key.data());
    descend(t.tree, key.data(), t.tree.shape.keyLength, Descend::KeyAndRecord,
            dbfArea(area)->currentRecord);
}

}  // namespace cdx

using namespace cdx;

namespace {

// Runs a positioning of the controlling tag inside the bag lock and a cache bracket. Another
// program may have changed a shared bag since the cursor was placed: it starts again from
// the root, and a skip resumes from the key the cursor stood on (see Tag::resumeKey).
template <class Work>
Status positioned(Area* area, OrderBag& bag, Tag*& tag, Work work) {
    const bool fresh = bag.bag.shared && bag.bag.lockCount == 0;
    if (fresh) {
        const Cursor& c = tag->tree.cursor;
        tag->resumeRecord = c.valid ? c.recNo : 0;
        if (tag->resumeRecord != 0) tag->resumeKey = c.key;
    }
    if (!lockOrderBag(area, bag)) return kFailure;
    if (fresh) {
        if (Tag* now = controllingTag(area)) tag = now;
        tag->tree.invalidate();
    }
    Status s;
    {
        CacheBracket bracket(bag.bag);
        s = work();
        bracket.end();
    }
    releaseBagLock(area, bag.bag);
    reportBagFailures(area, bag.bag, tag->tree.damaged);
    tag->tree.damaged = false;
    tag->resumeRecord = 0;
    return s;
}

// Puts the invalid cursor of the controlling tag back at the current record: on the key it
// stood on before another program could change the bag (when it stood on this record's
// key), else on the record's key as the record gives it now. Answers whether it landed on
// that key; when it did not, the cursor is on the first key after where that key belongs.
bool placeAgain(Area* area, Tag& t) {
    DBFAREA* a = dbfArea(area);
    const uint16_t kl = t.tree.shape.keyLength;
    if (t.resumeRecord != 0 && t.resumeRecord == a->currentRecord) {
        descend(t.tree, t.resumeKey.data(), kl, Descend::KeyAndRecord, t.resumeRecord);
        return t.tree.cursor.recNo == t.resumeRecord &&
               std::equal(t.resumeKey.begin(), t.resumeKey.end(), t.tree.cursor.key.begin());
    }
    resynchronise(area, t);
    return t.tree.cursor.recNo == a->currentRecord;
}

}  // namespace

Status __cdxGoto(Area* area, uint32_t recNo) {
    if (Tag* t = controllingTag(area)) t->tree.invalidate();
    return tableGoto(area, recNo);
}

Status __cdxGoTop(Area* area) {
    Tag* t = controllingTag(area);
    if (t == nullptr) return __cdxSuper.get<Slot::GoTop>()(area);
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    area->fTop = true;
    area->fBottom = false;
    return positioned(area, *controllingBag(area), t, [&] {
        t->tree.invalidate();
        const uint32_t rec = topKey(*t);
        const Status s = tableGoto(area, rec);
        return s != kSuccess || rec == 0 ? s : call<Slot::SkipFilter>(area, int32_t{1});
    });
}

Status __cdxGoBottom(Area* area) {
    Tag* t = controllingTag(area);
    if (t == nullptr) return __cdxSuper.get<Slot::GoBottom>()(area);
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    area->fTop = false;
    area->fBottom = true;
    return positioned(area, *controllingBag(area), t, [&] {
        t->tree.invalidate();
        const uint32_t rec = bottomKey(*t);
        const Status s = tableGoto(area, rec);
        return s != kSuccess || rec == 0 ? s : call<Slot::SkipFilter>(area, int32_t{-1});
    });
}

Status __cdxSkipRaw(Area* area, int32_t count) {
    Tag* t = controllingTag(area);
    if (t == nullptr || count == 0) return __cdxSuper.get<Slot::SkipRaw>()(area, count);
    DBFAREA* a = dbfArea(area);
    return positioned(area, *controllingBag(area), t, [&] {
        int64_t n = count;
        uint32_t rec = 0;
        if (t->scopes.empty) {
            n = 0;
        } else if (!a->positioned) {
            // From the end of the file only a step back leads anywhere: to the last key.
            if (n < 0) {
                rec = bottomKey(*t);
                ++n;
            }
            if (rec == 0) n = 0;
        } else {
            // Steps in the order keys are stored in (a descending tag walks it backwards).
            int64_t step = t->descending ? -n : n;
            // A cursor that did not land on the record's key (a FOR condition excludes the
            // record, or another program changed the bag) is already one step ahead.
            if (!t->tree.cursor.valid && !placeAgain(area, *t) && t->tree.cursor.recNo != 0 &&
                step > 0) {
                --step;
            }
            n = t->descending ? -step : step;
            rec = t->tree.cursor.recNo;
        }
        if (n != 0 && (rec != 0 || a->positioned)) {
            rec = skipKeys(t->tree, t->descending ? -n : n);
        }
        return tableGoto(area, keyInScope(*t, rec));
    });
}

}  // namespace cf
