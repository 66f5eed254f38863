// Seeking a value in the controlling order.
#include <cstring>
#include <vector>

#include "drivers/cdx/bag_failures.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/bag_refresh.h"
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/tag_positions.h"
#include "drivers/dbf/dbf_internal.h"
#include "engine/error_codes.h"
#include "engine/settings.h"
#include "engine/termination.h"

namespace cf {

using namespace cdx;

namespace {

// When deleted records are hidden or a filter is set, the record a seek lands on may have to be
// passed over.
bool filterOrDeleted(Area* area) {
    return settings().deleted || filterActive(area);
}

// Finds the key; the cursor stands on the key reached, which is copied to `reached`.
uint32_t seekKey(Tag& t, const uint8_t* key, uint16_t n, bool soft, bool last,
                 std::vector<uint8_t>* reached) {
    TagTree& tree = t.tree;
    uint32_t rec = descend(tree, key, n, soft ? Descend::AtOrAfter : Descend::Exact);
    // In AtOrAfter mode descend answers 0 for a key that is merely greater, so a soft seek takes
    // its record from the cursor instead.
    if (soft) rec = tree.cursor.recNo;
    *reached = tree.cursor.key;
    if (!last || rec == 0 || compareKeys(tree.shape.pad, reached->data(), key, n) != 0) return rec;
    uint32_t lastRec = rec;
    std::vector<uint8_t> lastKey = *reached;
    // Walks the run of keys equal over n bytes. With n = 1 and keys A1, A2, B1, a search for A
    // reaches A1, passes A2 and stops on B1, one key too far; at the end of the tag the cursor
    // becomes invalid instead.
    for (uint32_t next = skipKeys(tree, 1);
         next != 0 && compareKeys(tree.shape.pad, tree.cursor.key.data(), key, n) == 0;
         next = skipKeys(tree, 1)) {
        lastRec = next;
        lastKey = tree.cursor.key;
    }
    // Returns the cursor to the last match by whole key and record number; the first n bytes alone
    // would lead back to the start of the run.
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
    if (!lockOrderBag(area, bag)) return kFailure;
    // The tags as the file has them now (another program may have rebuilt them).
    if (controllingTag(area) != nullptr) t = controllingTag(area);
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
        s = tableGoto(area, rec);
        const bool screened = filterOrDeleted(area);
        if (s == kSuccess && screened && a->positioned) s = call<Slot::SkipFilter>(area, 1);
        if (s == kSuccess && a->positioned) {
            // An unscreened hard seek needs no comparison: Exact gives record 0 for anything but
            // an equal key, and record 0 leaves the table unpositioned. A soft seek may stand on a
            // greater key, so its key is compared over n bytes.
            found = !screened && !softSeek
                        ? true
                        : a->currentRecord == rec && rec != 0 &&
                              compareKeys(t->tree.shape.pad, reached.data(), key.data(),
                                          static_cast<uint16_t>(n)) == 0;
            if (!found && !softSeek) s = tableGoto(area, 0);
        }
        if (!a->positioned) t->tree.invalidate();
        bracket.end();
    }
    releaseBagLock(area, bag.bag);
    // Failures are reported only after the lock is released; the damage mark is then cleared so
    // that the next operation does not report it again.
    reportBagFailures(area, bag.bag, t->tree.damaged);
    t->tree.damaged = false;
    area->fBof = a->recordCount == 0;
    area->fFound = found;
    return s;
}

}  // namespace cf
