// Seeking a value in the controlling order, and the key numbers and counts of a tag.
#include <cstring>
#include <vector>

#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/dbf/dbf_internal.h"
#include "engine/error_codes.h"
#include "engine/settings.h"
#include "engine/termination.h"

namespace cf {
namespace cdx {
uint32_t topKey(Tag& t);
uint32_t bottomKey(Tag& t);
void resynchronise(Area* area, Tag& t);
}  // namespace cdx

using namespace cdx;

namespace {

Status parentGoto(Area* area, uint32_t recNo) {
    return __cdxSuper.get<Slot::Goto>()(area, recNo);
}

bool filterOrDeleted(Area* area) {
    return settings().deleted || (area->dbfiCondition && area->dbfiCondition->isEvaluator());
}

// Finds the key; the cursor stands on the key reached, which is copied to `reached`.
uint32_t seekKey(Tag& t, const uint8_t* key, uint16_t n, bool soft, bool last,
                 std::vector<uint8_t>* reached) {
    TagTree& tree = t.tree;
    uint32_t rec = descend(tree, key, n, soft ? Descend::AtOrAfter : Descend::Exact);
    if (soft) rec = tree.cursor.recNo;
    *reached = tree.cursor.key;
    if (!last || rec == 0 || compareKeys(tree.shape.pad, reached->data(), key, n) != 0) return rec;
    uint32_t lastRec = rec;
    std::vector<uint8_t> lastKey = *reached;
    for (uint32_t next = skipKeys(tree, 1);
         next != 0 && compareKeys(tree.shape.pad, tree.cursor.key.data(), key, n) == 0;
         next = skipKeys(tree, 1)) {
        lastRec = next;
        lastKey = tree.cursor.key;
    }
    descend(tree, lastKey.data(), tree.shape.keyLength, Descend::KeyAndRecord, lastRec);
    *reached = lastKey;
    return lastRec;
}

}  // namespace

Status __cdxSeek(Area* area, bool softSeek, const Value& value, bool findLast) {
    Tag* t = controllingTag(area);
    if (t == nullptr) {
        dbf::raiseSimple(area, EG_NOORDER, kSubNoOrder);
        return kFailure;
    }
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    OrderBag& bag = *controllingBag(area);
    if (!acquireBagLock(area, bag.bag)) return kFailure;
    DBFAREA* a = dbfArea(area);
    Status s = kSuccess;
    bool found = false;
    {
        CacheBracket bracket(bag.bag);
        const uint16_t kl = t->tree.shape.keyLength;
        std::vector<uint8_t> key(kl);
        const int n = encodeKey(value, kl, t->tree.shape.pad, key.data());
        if (n < 0) internalError(kNoKeyForm);
        std::vector<uint8_t> reached;
        const uint32_t rec =
            seekKey(*t, key.data(), static_cast<uint16_t>(n), softSeek, findLast, &reached);
        s = parentGoto(area, rec);
        const bool screened = filterOrDeleted(area);
        if (s == kSuccess && screened && a->positioned) s = call<Slot::SkipFilter>(area, 1);
        if (s == kSuccess && a->positioned) {
            found = !screened && !softSeek
                        ? true
                        : a->currentRecord == rec && rec != 0 &&
                              compareKeys(t->tree.shape.pad, reached.data(), key.data(),
                                          static_cast<uint16_t>(n)) == 0;
            if (!found && !softSeek) s = parentGoto(area, 0);
        }
        if (!a->positioned) t->tree.invalidate();
        bracket.end();
    }
    releaseBagLock(area, bag.bag);
    if (t->tree.damaged) {
        t->tree.damaged = false;
        dbf::raise(area, {EG_CORRUPTION, kSubBadTag, 0, 0, bag.bag.path, 0});
    }
    area->fBof = a->recordCount == 0;
    area->fFound = found;
    return s;
}

namespace cdx {

// Query 3 (key number) and 26 (key count) on the controlling tag.
Value keyPosition(Area* area, Tag& t, bool count) {
    DBFAREA* a = dbfArea(area);
    if (call<Slot::GoCold>(area) != kSuccess) return Value::integer(0);
    OrderBag& bag = *controllingBag(area);
    if (!acquireBagLock(area, bag.bag)) return Value::integer(0);
    const uint32_t r = a->positioned ? a->currentRecord : 0;
    uint64_t answer = 0;
    {
        CacheBracket bracket(bag.bag);
        const int dir = t.descending ? -1 : 1;
        bool have = false;
        CursorLevel noted;
        if (t.scopes.empty) {
        } else if (count) {
            const uint32_t rec = bottomKey(t);
            if (parentGoto(area, rec) == kSuccess && rec != 0 &&
                call<Slot::SkipFilter>(area, -1) == kSuccess && a->positioned) {
                if (!t.tree.cursor.valid) resynchronise(area, t);
                have = t.tree.cursor.valid && t.tree.cursor.recNo != 0;
            }
        } else if (r != 0) {
            resynchronise(area, t);
            have = t.tree.cursor.recNo != 0 &&
                   t.scopes.inScope(t.tree.shape, t.tree.cursor.key.data(), t.descending);
        }
        if (have) {
            noted = t.tree.cursor.stack.back();
            const uint32_t top = topKey(t);
            if (top != 0 && parentGoto(area, top) == kSuccess &&
                call<Slot::SkipFilter>(area, 1) == kSuccess && a->positioned) {
                if (!t.tree.cursor.valid) resynchronise(area, t);
                answer = keysBetween(t.tree, t.tree.cursor.stack.back(), noted, dir);
            }
        }
        parentGoto(area, r);
        if (r != 0) resynchronise(area, t);
        bracket.end();
    }
    releaseBagLock(area, bag.bag);
    return Value::integer(static_cast<int64_t>(answer));
}

}  // namespace cdx
}  // namespace cf
