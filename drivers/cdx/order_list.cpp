/*
 * Keeps a work area's list of open bags, answers which order controls it, builds a tag's key for
 * the current record and closes bags. The list hangs off the area and is created by the first call
 * of ordersOf; the lookups and closeAllBags take a missing list as natural order or nothing to do.
 * Bag numbers count from 1, with 0 for none, while tags are indexed from 0, so each lookup
 * converts between the two. Removing a bag also renumbers the controlling one.
 */
#include "drivers/cdx/order_list.h"

#include <cstring>

#include "drivers/cdx/bag_catalogue.h"
#include "drivers/cdx/key_encoding.h"
#include "drivers/dbf/dbf_internal.h"
#include "drivers/dbf/file_names.h"
#include "drivers/dbf/read_ahead.h"
#include "drivers/dbf/table_journal.h"
#include "engine/nation_upper.h"
#include "engine/termination.h"

namespace cf::cdx {

OrderList& ordersOf(Area* area) {
    CDXAREA* a = cdxArea(area);
    if (a->orders == nullptr) {
        a->orders = new OrderList;
        // A record of the table taken back takes its keys out of the bags with it.
        a->withdrawKeysPast = &withdrawAppendedKeys;
    }
    return *a->orders;
}

OrderBag* controllingBag(Area* area) {
    CDXAREA* a = cdxArea(area);
    if (a->orders == nullptr || a->orders->controlling == 0) return nullptr;
    return a->orders->bags[a->orders->controlling - 1].get();
}

Tag* controllingTag(Area* area) {
    OrderBag* bag = controllingBag(area);
    // A controlling bag without tags gives no order, so callers then move in natural order.
    if (bag == nullptr || bag->tags.empty()) return nullptr;
    return bag->tags[bag->current].get();
}

std::string bagNameOf(std::string_view fileName) {
    std::string name = nationUpper(files::splitFileName(fileName).base);
    if (name.size() > kTagNameLength) name.resize(kTagNameLength);
    return name;
}

OrderRef findOrder(Area* area, const Value& bagName, const Value& order) {
    OrderRef ref;
    CDXAREA* a = cdxArea(area);
    if (a->orders == nullptr) return ref;
    OrderList& list = *a->orders;
    if (bagName.isString() && !bagName.asString().empty()) {
        const std::string wanted = bagNameOf(bagName.asString());
        for (size_t i = 0; i < list.bags.size(); ++i) {
            // The loop runs on after a match, so of several bags with the same name the one opened
            // last is taken.
            if (list.bags[i]->name == wanted) ref.bag = i + 1;
        }
    } else {
        ref.bag = list.controlling;
    }
    if (ref.bag == 0) return ref;
    OrderBag& bag = *list.bags[ref.bag - 1];
    if (order.isString()) {
        const std::string wanted = tagNameOf(order.asString());
        size_t i = 0;
        while (i < bag.tags.size() && bag.tags[i]->name != wanted)
            ++i;
        // ref.bag is already set here, so a fresh OrderRef is returned to give the caller bag 0,
        // meaning not found.
        if (i == bag.tags.size()) return {};
        ref.tag = i;
    } else if (order.isNumber()) {
        const int64_t n = order.asInteger();
        // With 3 tags the numbers 1 to 3 are accepted, and 3 gives index 2.
        if (n < 1 || n > static_cast<int64_t>(bag.tags.size())) return {};
        ref.tag = static_cast<size_t>(n - 1);
    } else {
        if (bag.tags.empty()) return {};
        ref.tag = bag.current;
    }
    ref.bagPtr = &bag;
    ref.tagPtr = bag.tags[ref.tag].get();
    return ref;
}

void recordKey(Area* area, Tag& tag, uint8_t* out) {
    const uint16_t kl = tag.tree.shape.keyLength;
    DBFAREA* a = dbfArea(area);
    if (tag.keyField >= 0) {
        const uint8_t* record = dbf::currentRecordBytes(a);
        if (record == nullptr) internalError(kKeyEvaluationFailed);
        const auto f = static_cast<size_t>(tag.keyField);
        // A 4-byte field in a 10-byte key gives 4 bytes and 6 blanks; a 12-byte field gives its
        // first 10 bytes.
        const size_t length = std::min<size_t>(a->lpFields[f].length, kl);
        std::memset(out, ' ', kl);
        std::memcpy(out, record + a->fieldOffsets[f], length);
        return;
    }
    // A key that is one field's value takes it from the driver's getter, as evaluating the
    // field's name would, without the name's lookup.
    Value fieldValue;
    const Value* value = &fieldValue;
    if (tag.valueField >= 0) {
        if (call<Slot::GetValue>(area, static_cast<uint16_t>(tag.valueField), &fieldValue) !=
            kSuccess) {
            internalError(kKeyEvaluationFailed);
        }
    } else {
        if (call<Slot::EvalBlock>(area, tag.keyExpression) != kSuccess) {
            internalError(kKeyEvaluationFailed);
        }
        // The result belongs to the area and qualifies reads its own from the same place, so it is
        // encoded before anything else is evaluated.
        value = area->valResult;
    }
    if (encodeKey(*value, kl, tag.tree.shape.pad, out) < 0) internalError(kNoKeyForm);
}

bool qualifies(Area* area, const Tag& tag) {
    if (tag.forExpression.isNil()) return true;
    if (call<Slot::EvalBlock>(area, tag.forExpression) != kSuccess) return false;
    return area->valResult->isLogical() && area->valResult->asLogical();
}

void removeBag(Area* area, const OrderBag* bag) {
    OrderList& list = ordersOf(area);
    for (size_t i = 0; i < list.bags.size(); ++i) {
        if (list.bags[i].get() != bag) continue;
        // The cut back comes before the close and the erase, while the handle and the bag still
        // exist.
        if (bag->bag.unfinished) cutBack(list.bags[i]->bag, bag->bag.unfinishedFrom);
        if (bag->bag.file != platform::kInvalidHandle) {
            dbf::unguardTableFile(area, bag->bag.file);
            platform::env().close(bag->bag.file);
        }
        // This destroys the bag, so the caller's pointer is dead from here on.
        list.bags.erase(list.bags.begin() + static_cast<ptrdiff_t>(i));
        const size_t number = i + 1;
        // With bag 3 controlling, removing bag 1 makes it number 2; removing bag 3 itself hands
        // control to bag 2. Removing a controlling bag 1 leaves 0, natural order.
        if (list.controlling > number) {
            --list.controlling;
        } else if (list.controlling == number) {
            list.controlling = number - 1;
        }
        return;
    }
}

void closeAllBags(Area* area) {
    CDXAREA* a = cdxArea(area);
    if (a->orders == nullptr) return;
    OrderList& list = *a->orders;
    while (!list.bags.empty()) {
        OrderBag& bag = *list.bags.back();
        if (bag.bag.unfinished) cutBack(bag.bag, bag.bag.unfinishedFrom);
        if (bag.bag.changed) platform::env().commit(bag.bag.file);
        dbf::unguardTableFile(area, bag.bag.file);
        platform::env().close(bag.bag.file);
        list.bags.pop_back();
    }
    // The emptied list stays attached to the area, so a later ordersOf returns this same object.
    list.controlling = 0;
}

}  // namespace cf::cdx
