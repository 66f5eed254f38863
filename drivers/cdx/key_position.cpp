// The logical key number of the current record, the key count of a tag within its scopes,
// and going to the k-th key. A tag other than the controlling one is answered by lending it
// the controlling place for the computation, so that go top and the filtered skip run along
// it; the work area comes back to its record and the controlling order to its own tag.
#include "drivers/cdx/bag_failures.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/bag_refresh.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/order_queries.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/tag_positions.h"

namespace cf::cdx {
namespace {

class LentFocus {
public:
    LentFocus(Area* area, const OrderRef& ref)
        : list_(ordersOf(area)),
          bag_(*ref.bagPtr),
          controlling_(list_.controlling),
          current_(bag_.current) {
        list_.controlling = ref.bag;
        bag_.current = ref.tag;
    }
    ~LentFocus() {
        bag_.current = current_;
        list_.controlling = controlling_;
    }
    LentFocus(const LentFocus&) = delete;
    LentFocus& operator=(const LentFocus&) = delete;

private:
    OrderList& list_;
    OrderBag& bag_;
    size_t controlling_;
    size_t current_;
};

// Runs work inside the bag's lock and a cache bracket, with the tag in the controlling place.
// False when the bag lock cannot be had.
template <class Work>
bool withTag(Area* area, const OrderRef& ref, Work work) {
    if (!lockOrderBag(area, *ref.bagPtr)) return false;
    {
        LentFocus focus(area, ref);
        CacheBracket bracket(ref.bagPtr->bag);
        work(*ref.tagPtr);
        bracket.end();
    }
    releaseBagLock(area, ref.bagPtr->bag);
    reportBagFailures(area, ref.bagPtr->bag, ref.tagPtr->tree.damaged);
    ref.tagPtr->tree.damaged = false;
    return true;
}

// The 1-based place of the cursor's key (the current record's) counted from the top of the
// scope, which is the first key whose record passes the filter. 0 when the top is not
// reached. With a top scope and a filter the records are counted one by one, filter applied.
uint64_t cursorPlace(Area* area, Tag& t) {
    DBFAREA* a = dbfArea(area);
    if (t.scopes.top.set && filterActive(area)) {
        const uint32_t target = a->currentRecord;
        if (call<Slot::GoTop>(area) != kSuccess) return 0;
        for (uint64_t n = 1; a->positioned; ++n) {
            if (a->currentRecord == target) return n;
            if (call<Slot::Skip>(area, int32_t{1}) != kSuccess) return 0;
        }
        return 0;
    }
    const CursorLevel noted = t.tree.cursor.stack.back();
    const uint32_t top = topKey(t);
    if (top == 0 || tableGoto(area, top) != kSuccess ||
        call<Slot::SkipFilter>(area, int32_t{1}) != kSuccess || !a->positioned) {
        return 0;
    }
    if (!t.tree.cursor.valid) resynchronise(area, t);
    if (!t.tree.cursor.valid) return 0;
    return keysBetween(t.tree, t.tree.cursor.stack.back(), noted, t.descending ? -1 : 1);
}

}  // namespace

Value keyPosition(Area* area, const OrderRef& ref, bool count) {
    DBFAREA* a = dbfArea(area);
    if (ref.tagPtr == nullptr || controllingTag(area) == nullptr) {
        return Value::integer(a->recordCount);
    }
    if (call<Slot::GoCold>(area) != kSuccess) return Value::integer(0);
    const uint32_t r = a->positioned ? a->currentRecord : 0;
    uint64_t answer = 0;
    withTag(area, ref, [&](Tag& t) {
        bool onKey = false;
        if (t.scopes.empty) {
        } else if (count) {
            const uint32_t last = bottomKey(t);
            if (last != 0 && tableGoto(area, last) == kSuccess &&
                call<Slot::SkipFilter>(area, int32_t{-1}) == kSuccess && a->positioned) {
                if (!t.tree.cursor.valid) resynchronise(area, t);
                onKey = t.tree.cursor.valid && t.tree.cursor.recNo != 0;
            }
        } else if (r != 0) {
            resynchronise(area, t);
            onKey = keyInScope(t, t.tree.cursor.recNo) == r;
        }
        if (onKey) answer = cursorPlace(area, t);
        tableGoto(area, r);
        if (r != 0) resynchronise(area, t);
    });
    return Value::integer(static_cast<int64_t>(answer));
}

Value keyGoto(Area* area, const OrderRef& ref, int64_t k) {
    if (ref.tagPtr == nullptr || call<Slot::GoCold>(area) != kSuccess) return Value();
    withTag(area, ref, [&](Tag& t) {
        uint32_t rec = 0;
        if (!t.scopes.empty && k >= 1 && call<Slot::GoTop>(area) == kSuccess &&
            dbfArea(area)->positioned) {
            if (!t.tree.cursor.valid) resynchronise(area, t);
            rec = t.tree.cursor.recNo;
            if (k > 1 && rec != 0) rec = skipKeys(t.tree, t.descending ? 1 - k : k - 1);
            rec = keyInScope(t, rec);
        }
        tableGoto(area, rec);
    });
    // The record moved under every other tag's cursor.
    if (Tag* controlling = controllingTag(area); controlling != ref.tagPtr && controlling) {
        controlling->tree.invalidate();
    }
    return Value();
}

}  // namespace cf::cdx
