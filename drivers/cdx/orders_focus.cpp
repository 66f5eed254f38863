// Changing the controlling order, and the order information queries.
#include "drivers/cdx/cdx_module.h"
#include "drivers/cdx/order_list.h"
#include "drivers/cdx/order_queries.h"
#include "drivers/cdx/tag_header.h"

namespace cf {

namespace {

using namespace cdx;

// Gives an empty string when no order controls, so callers need no null test of their own.
std::string controllingName(Area* area) {
    const Tag* tag = controllingTag(area);
    return tag ? tag->name : std::string();
}

// The order number: tags of the bags opened before, plus the tag's place in its bag.
int64_t orderNumber(Area* area, const OrderRef& ref) {
    // ref.bag counts from 1 and ref.tag from 0. With bags of 3 and 2 tags, the second tag of the
    // second bag has ref.bag 2 and ref.tag 1: the loop adds only the 3, and 3 + 1 + 1 gives order
    // 5.
    const OrderList& list = *cdxArea(area)->orders;
    int64_t n = 0;
    for (size_t i = 0; i + 1 < ref.bag; ++i)
        n += static_cast<int64_t>(list.bags[i]->tags.size());
    return n + static_cast<int64_t>(ref.tag) + 1;
}

// The FOR and key texts as the header on disk has them now.
std::string headerText(OrderRef ref, bool forText) {
    TagHeader h;
    // A failed read gives the same empty text as a tag without a FOR condition.
    if (!readTagHeader(ref.bagPtr->bag, ref.tagPtr->headerOffset, &h)) return {};
    return forText ? h.forText : h.keyText;
}

// Kinds 39 and 40 set the top and bottom scope, 41 and 42 clear them. Kind 42, for example, is at
// least 41 and has bottom true, so it clears the bottom scope and ignores the value.
Value scopeQuery(Tag* tag, uint16_t kind, const Value& value) {
    const bool bottom = kind == 40 || kind == 42;
    if (kind >= 41) return tag->scopes.clear(bottom);
    bool accepted = false;
    return tag->scopes.set(bottom, value, tag->tree.shape, tag->descending, &accepted);
}

}  // namespace

Status __cdxOrderListFocus(Area* area, OrderInfo* info) {
    // Taken before anything changes, so the caller gets the name of the order that controlled
    // until now, on the early returns too.
    info->result = Value::string(controllingName(area));
    CDXAREA* a = cdxArea(area);
    if (a->orders == nullptr || a->orders->bags.empty()) return kSuccess;
    OrderList& list = *a->orders;
    // Order number 0 turns the controlling order off; each bag keeps its own current tag.
    if (info->order.isNumber() && info->order.asInteger() == 0) {
        list.controlling = 0;
        return kSuccess;
    }
    Value bagName = info->bagName;
    // With no bag named and no order controlling, the order is looked up in the first bag; a nil
    // order then asks only for the name.
    if (!(bagName.isString() && !bagName.asString().empty()) && list.controlling == 0) {
        if (info->order.isNil()) return kSuccess;
        bagName = Value::string(list.bags[0]->name);
    }
    const OrderRef ref = findOrder(area, bagName, info->order);
    // An order that is not found, or that controls already, changes nothing and still counts as
    // success.
    if (ref.tagPtr == nullptr || ref.tagPtr == controllingTag(area)) return kSuccess;
    // The pending record is written before the switch; if that fails, the old order stays in
    // control.
    if (call<Slot::GoCold>(area) != kSuccess) return kFailure;
    ref.tagPtr->tree.invalidate();
    // The choice is held in two parts: the bag's number here, where 0 means none, and the tag's
    // 0-based index in the bag.
    list.controlling = ref.bag;
    ref.bagPtr->current = ref.tag;
    return kSuccess;
}

// A missing order is not an error: most kinds then answer with an empty, zero or false value, and
// the status is kSuccess throughout.
Status __cdxOrderInfo(Area* area, uint16_t kind, OrderInfo* info) {
    const OrderRef ref = area ? findOrder(area, info->bagName, info->order) : OrderRef{};
    Tag* tag = ref.tagPtr;
    switch (kind) {
        case 1:
        case 2:
            info->result = Value::string(tag ? headerText(ref, kind == 1) : "");
            break;
        case 3:
            // A number in newValue turns the position query into a move to that key position.
            info->result = info->newValue.isNumber()
                               ? keyGoto(area, ref, info->newValue.asInteger())
                               : keyPosition(area, ref, false);
            break;
        case 26:
            info->result = keyPosition(area, ref, true);
            break;
        case 4:
            // Without a tag the record number stands in for the key query's answer.
            info->result = tag ? keyQuery(area, ref, kind, info->newValue)
                               : Value::integer(dbfArea(area)->currentRecord);
            break;
        case 36:
        case 37:
        case 46:
            info->result = tag ? keyQuery(area, ref, kind, info->newValue) : Value::logical(false);
            break;
        case 38:
            // Evaluates the key for the current record; with no tag, or if evaluation fails,
            // info->result keeps what it held.
            if (tag && call<Slot::EvalBlock>(area, tag->keyExpression) == kSuccess) {
                info->result = *area->valResult;
            }
            break;
        case 5:
            info->result = Value::string(tag ? tag->name : "");
            break;
        case 6:
            info->result = Value::integer(tag ? orderNumber(area, ref) : 0);
            break;
        case 7:
            info->result = Value::string(ref.bagPtr ? ref.bagPtr->name : "");
            break;
        case 8:
            info->result = Value::string(".CDX");
            break;
        case 9:
            info->result =
                Value::integer(ref.bagPtr ? static_cast<int64_t>(ref.bagPtr->tags.size()) : 0);
            break;
        case 10:
            info->result = Value::integer(ref.bagPtr ? ref.bagPtr->bag.file : -1);
            break;
        case 11:
            // Uses the FOR text held in memory, while kind 1 reads the header again.
            info->result = Value::logical(tag && !tag->forText.empty());
            break;
        case 12:
            info->result = Value::logical(tag && tag->descending);
            break;
        case 13:
            info->result = Value::logical(tag && tag->unique);
            break;
        case 39:
        case 40:
        case 41:
        case 42:
            info->result = tag ? scopeQuery(tag, kind, info->newValue) : Value();
            break;
        default:
            info->result = Value();
            break;
    }
    return kSuccess;
}

}  // namespace cf
