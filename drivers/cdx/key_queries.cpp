// The order information queries that act on a tag's keys: adding and deleting the current
// record's key (custom tags are kept this way), and moving the tag's cursor alone.
#include <vector>

#include "drivers/cdx/bag_failures.h"
#include "drivers/cdx/bag_lock.h"
#include "drivers/cdx/bag_refresh.h"
#include "drivers/cdx/key_encoding.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/order_queries.h"
#include "drivers/cdx/page_cache.h"
#include "drivers/cdx/tag_positions.h"
#include "engine/termination.h"

namespace cf::cdx {

namespace {

// The key given (encoded) or the current record's key.
std::vector<uint8_t> keyFor(Area* area, Tag& t, const Value& given) {
    std::vector<uint8_t> key(t.tree.shape.keyLength);
    if (given.isNil()) {
        recordKey(area, t, key.data());
    } else if (encodeKey(given, t.tree.shape.keyLength, t.tree.shape.pad, key.data()) < 0) {
        internalError(kNoKeyForm);
    }
    return key;
}

template <class Work>
bool underLock(Area* area, OrderBag& bag, Work work) {
    if (!lockOrderBag(area, bag)) return false;
    {
        CacheBracket bracket(bag.bag);
        work();
        bracket.end();
    }
    releaseBagLock(area, bag.bag);
    return true;
}

}  // namespace

Value keyQuery(Area* area, const OrderRef& ref, uint16_t kind, const Value& value) {
    Tag& t = *ref.tagPtr;
    const uint32_t rec = dbfArea(area)->currentRecord;
    Value result = Value::logical(true);
    const bool locked = underLock(area, *ref.bagPtr, [&] {
        bool changed = true;
        if (kind == 36) {
            const auto key = keyFor(area, t, value);
            changed = insertKey(t.tree, key.data(), rec);
        } else if (kind == 37) {
            const auto key = keyFor(area, t, value);
            if (descend(t.tree, key.data(), t.tree.shape.keyLength, Descend::KeyAndRecord, rec) ==
                rec) {
                changed = deleteKey(t.tree);
            }
        } else if (kind == 46) {
            if (!t.tree.cursor.valid) resynchronise(area, t);
            const int64_t n = value.isNumber() ? value.asInteger() : 1;
            skipKeys(t.tree, t.descending ? -n : n);
        } else {
            resynchronise(area, t);
            result = Value::integer(t.tree.cursor.recNo);
        }
        // A change that failed half-way (a damaged page, a page that cannot be had) is
        // reported and leaves the bag as it was.
        if (!changed) {
            t.tree.damaged = true;
            abandonChanges(*t.tree.bag);
        }
    });
    if (reportBagFailures(area, ref.bagPtr->bag, t.tree.damaged)) {
        t.tree.damaged = false;
        return kind == 4 ? result : Value::logical(false);
    }
    return locked ? result : Value::logical(false);
}

}  // namespace cf::cdx
