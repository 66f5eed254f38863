// Moving the work area along its controlling order: top and bottom within the scopes, skips,
// seeks and relations. Without a controlling order every positioning is the table's.
#include <cstring>
#include <vector>

#include "drivers/dbf/dbf_internal.h"
#include "drivers/ntx/ntx_keys.h"
#include "drivers/ntx/ntx_module.h"
#include "drivers/ntx/ntx_order.h"
#include "drivers/ntx/ntx_tree.h"
#include "engine/error_codes.h"
#include "engine/settings.h"
#include "engine/termination.h"

namespace cf {

using namespace ntx;

namespace {

constexpr uint16_t kSubGotoIdType = 1020;

// Runs a positioning under the order lock; a page found damaged is reported after it.
template <class Work>
Status underLock(Area* area, Order& o, Work work) {
    if (!acquireOrderLock(area, o)) return kFailure;
    Status s = work();
    releaseOrderLock(area, o);
    // The report comes after the release, so the failure is not raised while this level of the
    // lock is held. It also overrides a success that work returned, since that may rest on a bad
    // page.
    if (reportDamage(area, o)) s = kFailure;
    return s;
}

// Puts the path on the work area's current record: its key searched exactly and stepped
// along, else every key from the first one. A record that is not in the order leaves the
// path where its key would be; false then.
bool findCurrent(Area* area, Order& o) {
    const uint32_t rec = dbfArea(area)->currentRecord;
    std::vector<uint8_t> key(o.keyLength());
    recordKey(area, o, key.data());
    if (findEntry(o, key.data(), rec)) return true;
    // The exact search misses when the key stored for the record differs from the one its fields
    // give now, so the record number alone decides here, at the cost of a walk over the whole
    // order.
    for (uint32_t r = search(o, Search::First); r != 0; r = step(o, 1)) {
        if (r == rec) return true;
    }
    // The walk has run off the end, so the path is set again to where the key would stand;
    // __dtxSkipRaw counts its steps from that place.
    if (!o.damaged) search(o, Search::Soft, key.data(), o.keyLength());
    return false;
}

// The scopes bound every positioning: a key beyond them is no result.
uint32_t inScope(const Order& o, uint32_t rec) {
    // Judges o.currentKey, not a key read for rec, so the search or step that gave rec must be the
    // last one made on the order.
    if (rec == 0) return 0;
    if (o.emptyRange) return 0;
    const uint8_t* key = o.currentKey.data();
    if (o.top.set && compareKeys(key, o.top.key.data(), o.top.length, o.descending()) < 0) return 0;
    if (o.bottom.set && compareKeys(key, o.bottom.key.data(), o.bottom.length, o.descending()) > 0)
        return 0;
    return rec;
}

uint32_t topRecord(Order& o) {
    if (o.emptyRange) return 0;
    if (!o.top.set) return search(o, Search::First);
    // The soft search may land past the other bound: with top 20, bottom 30 and the keys 10 and 40
    // it stops at 40, and the check below turns that into 0, no record.
    uint32_t rec = search(o, Search::Soft, o.top.key.data(), o.top.length);
    if (rec != 0 && o.bottom.set &&
        compareKeys(o.currentKey.data(), o.bottom.key.data(), o.bottom.length, o.descending()) >
            0) {
        rec = 0;
    }
    return rec;
}

uint32_t bottomRecord(Order& o) {
    if (o.emptyRange) return 0;
    if (!o.bottom.set) return search(o, Search::Last);
    // Looks for the first key beyond the scope and steps back one. In an ascending order with
    // bottom "AB", raised is "AC"; among "AA1", "AB7" and "AD0" the search stops at "AD0" and the
    // step back gives "AB7". When no key lies beyond, the last key of the order is the answer.
    uint32_t rec = search(o, Search::Soft, o.bottom.raised.data(), o.bottom.length);
    rec = rec != 0 ? step(o, -1) : search(o, Search::Last);
    return rec;
}

}  // namespace

Status __dtxGoto(Area* area, uint32_t recNo) {
    // The record is written back first, while the descent paths still lead to its keys.
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    // The path no longer belongs to the record about to become current; the next skip finds its
    // place again through findCurrent. Positionings that must keep their path call tableGoto
    // instead of this method.
    if (Order* o = controllingOrder(area)) o->path.clear();
    return tableGoto(area, recNo);
}

Status __dtxGotoId(Area* area, const Value& id) {
    if (!id.isNumber()) {
        dbf::raiseSimple(area, EG_DATATYPE, kSubGotoIdType);
        return kFailure;
    }
    const int64_t n = id.asInteger();
    // A number outside the 32-bit range becomes record 0 instead of wrapping: both -5 and
    // 4294967296 give 0.
    return call<Slot::Goto>(area, n < 0 || n > UINT32_MAX ? 0u : static_cast<uint32_t>(n));
}

Status __dtxGoTop(Area* area) {
    Order* o = controllingOrder(area);
    if (o == nullptr) return __dtxSuper.get<Slot::GoTop>()(area);
    // Pending changes go out before the search, because writing them back can move this record's
    // key in the tree.
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    return underLock(area, *o, [&] {
        area->fTop = true;
        area->fBottom = false;
        const uint32_t rec = topRecord(*o);
        const Status s = tableGoto(area, rec);
        // The filter is applied from the first key onwards, still under the order lock; skips made
        // from there only raise the lock depth. With no key in scope there is nothing to screen.
        return s == kSuccess && rec != 0 ? call<Slot::SkipFilter>(area, int32_t{1}) : s;
    });
}

Status __dtxGoBottom(Area* area) {
    Order* o = controllingOrder(area);
    if (o == nullptr) return __dtxSuper.get<Slot::GoBottom>()(area);
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    return underLock(area, *o, [&] {
        area->fTop = false;
        area->fBottom = true;
        const uint32_t rec = bottomRecord(*o);
        const Status s = tableGoto(area, rec);
        return s == kSuccess && rec != 0 ? call<Slot::SkipFilter>(area, int32_t{-1}) : s;
    });
}

Status __dtxSkipRaw(Area* area, int32_t count) {
    Order* o = controllingOrder(area);
    if (o == nullptr || count == 0) return __dtxSuper.get<Slot::SkipRaw>()(area, count);
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    DBFAREA* a = dbfArea(area);
    return underLock(area, *o, [&] {
        if (o->emptyRange) return tableGoto(area, 0);
        int64_t n = count;
        uint32_t rec = 0;
        if (!a->positioned) {
            // With no current record there is nothing further forward. Backward, arriving at the
            // bottom record is itself the first step, so a count of -1 leaves 0 steps to go and -3
            // leaves -2.
            if (n > 0) return kSuccess;
            rec = bottomRecord(*o);
            ++n;
        } else if (!o->path.empty() || findCurrent(area, *o)) {
            // A path that is not empty is taken to stand on the current record, so code that moves
            // the record by other means has to clear it.
            rec = a->currentRecord;
        } else {
            // The record is not in the order: the key after its place is the first step.
            uint32_t at = 0;
            std::vector<uint8_t> key(o->keyLength());
            // The key at the path already follows the missing record's place, so it uses up one
            // step: a count of 3 leaves 2. Without a key there, the skip ends past the last one.
            if (n > 0 && keyAtPath(*o, key.data(), &at)) {
                o->currentKey = key;
                o->currentRecord = at;
                rec = at;
                --n;
            } else {
                // Backward, UINT32_MAX only serves as a value other than 0, so that the skip below
                // runs from the path; the skip's result then replaces it.
                rec = n > 0 ? 0 : UINT32_MAX;
            }
        }
        if (n != 0 && rec != 0) rec = skip(*o, n);
        return tableGoto(area, inScope(*o, rec == UINT32_MAX ? 0 : rec));
    });
}

Status __dtxSeek(Area* area, bool softSeek, const Value& value, bool findLast) {
    Order* o = controllingOrder(area);
    if (o == nullptr) {
        dbf::raiseSimple(area, EG_NOORDER, kSubNoOrder);
        return kFailure;
    }
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    DBFAREA* a = dbfArea(area);
    bool found = false;
    const Status s = underLock(area, *o, [&] {
        if (o->shared) o->currentRecord = 0;
        const int length = keyBytes(value, o->keyLength(), o->header.decimals, o->workKey.data());
        if (length < 0) internalError(kNoKeyForm);
        const auto n = static_cast<uint16_t>(length);
        // Copied because workKey is scratch space that key maintenance also writes, while the
        // sought key is needed until the end of the seek.
        const std::vector<uint8_t> sought(o->workKey.begin(), o->workKey.end());
        uint32_t rec = search(*o, softSeek ? Search::Soft : Search::Exact, sought.data(), n);
        if (findLast && rec != 0 &&
            compareKeys(o->currentKey.data(), sought.data(), n, o->descending()) == 0) {
            // Along the equal keys to the last one; the path comes back to it.
            std::vector<uint8_t> lastKey = o->currentKey;
            uint32_t lastRec = rec;
            // The loop ends one key too far. With key A for records 3 and 7 and key B for record
            // 2, it stops on B, and findEntry brings the path back to A with record 7.
            for (uint32_t next = step(*o, 1);
                 next != 0 &&
                 compareKeys(o->currentKey.data(), sought.data(), n, o->descending()) == 0;
                 next = step(*o, 1)) {
                lastRec = next;
                lastKey = o->currentKey;
            }
            findEntry(*o, lastKey.data(), lastRec);
            rec = lastRec;
        }
        Status st = tableGoto(area, rec);
        const bool screened = settings().deleted || filterActive(area);
        if (st == kSuccess && screened && a->positioned) st = call<Slot::SkipFilter>(area, 1);
        if (st == kSuccess && a->positioned) {
            // The filter may have moved on to another record, and a soft search may stop at a
            // greater key, so the key of the record actually reached decides. Only the first n
            // bytes count, which lets a shorter value match.
            if (screened || softSeek) {
                std::vector<uint8_t> key(o->keyLength());
                recordKey(area, *o, key.data());
                found = compareKeys(key.data(), sought.data(), n, o->descending()) == 0;
                // An exact seek whose matching records were all screened out must not stay on a
                // record with another key. A soft seek stays there with found false.
                if (!found && !softSeek) st = tableGoto(area, 0);
            } else {
                found = rec != 0;
            }
        }
        return st;
    });
    // Set after the positioning so that its own flags do not remain. When the lock was not had,
    // found is still false.
    area->fBof = a->recordCount == 0;
    area->fFound = found;
    return s;
}

Status __dtxForceRel(Area* area) {
    DBFAREA* a = dbfArea(area);
    Relation* relation = a->pendingRelation;
    if (relation == nullptr || controllingOrder(area) == nullptr) {
        return __dtxSuper.get<Slot::ForceRel>()(area);
    }
    // Cleared before the evaluation and the seek, so that a positioning made during them does not
    // find the same relation still pending.
    a->pendingRelation = nullptr;
    if (call<Slot::RelEval>(area, relation) != kSuccess || relation->parent->fEof) {
        return call<Slot::Goto>(area, 0u);
    }
    // Taken out of valResult first, because the seek evaluates key expressions for the same area
    // and their results arrive there too.
    const Value key = *a->valResult;
    return call<Slot::Seek>(area, false, key, false);
}

// The table sort visits the records in record-number order.
Status __dtxSort(Area* area, const SortInfo* info) {
    OrderList* list = ordersIfAny(area);
    if (list == nullptr) return __dtxSuper.get<Slot::Sort>()(area, info);
    const size_t controlling = list->controlling;
    // With 0 there is no controlling order, so the positioning methods of this driver hand each
    // call to the table while the sort runs.
    list->controlling = 0;
    const Status s = __dtxSuper.get<Slot::Sort>()(area, info);
    list->controlling = controlling;
    // The sort moved the record without following the order, so the old path no longer fits.
    if (Order* o = controllingOrder(area)) o->path.clear();
    return s;
}

}  // namespace cf
