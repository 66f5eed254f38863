// Index order commands. On a driver without orders they reach _waNull (queries answer
// empty) or _waUnsupported.
#include <algorithm>

#include "engine/command_support.h"
#include "engine/commands.h"
#include "engine/error_launch.h"
#include "engine/registry.h"
#include "engine/settings.h"
#include "engine/termination.h"

namespace cf {
namespace {

// An order may be left out, named or numbered; orderQuery raises an argument error for any other
// type.
bool isOrderArgument(const Value& order) {
    return order.isNil() || order.isString() || order.isNumber();
}

// An order query of kind `kind` for the order named or numbered, as the ORD... commands ask.
Value orderQuery(const char* command, uint16_t subCode, uint16_t kind, const Value& order,
                 const Value& bag) {
    Area* area = tableOrRaise(command);
    if (!area) return Value::string("");
    if (!isOrderArgument(order)) {
        raiseArgumentError(subCode, command, {order, bag});
        return Value::string("");
    }
    OrderInfo info;
    info.order = order;
    info.bagName = bag;
    // The status is not looked at: the caller gets whatever info.result holds after the call.
    call<Slot::OrderInfo>(area, kind, &info);
    return info.result;
}

// Limits a number to 32 bits. With negativeToZero, -5 and a value that is no number both give 0;
// without it, -5 stays and a value that is no number gives -1.
int32_t clampedNumber(const Value& v, bool negativeToZero) {
    if (!v.isNumber()) return negativeToZero ? 0 : -1;
    const int64_t n = std::clamp<int64_t>(v.asInteger(), INT32_MIN, INT32_MAX);
    return negativeToZero && n < 0 ? 0 : static_cast<int32_t>(n);
}

}  // namespace

// Reads the condition arguments by their position in the command, counted from 1. A list may be
// shorter, as missing positions read as nil, and an argument of the wrong type is ignored without
// an error. Positions 12 and 14 are not used.
OrderCondInfo orderConditionFromArgs(const Array& args) {
    auto at = [&](size_t position) {
        return position <= args.size() ? args[position - 1] : Value();
    };
    OrderCondInfo c;
    if (at(1).isString()) c.forText = at(1);
    if (at(2).isEvaluator()) c.forCondition = at(2);
    c.all = isTrue(at(3));
    if (at(4).isEvaluator()) c.whileCondition = at(4);
    if (at(5).isEvaluator()) c.evalCondition = at(5);
    c.every = clampedNumber(at(6), true);
    c.startRecord = clampedNumber(at(7), true);
    // Set only when a number is given, so that the >= 0 tests below can tell a count of 0 from no
    // count. A negative number becomes 0 and thus counts as given.
    if (at(8).isNumber()) c.nextCount = clampedNumber(at(8), true);
    if (at(9).isNumber()) c.record = clampedNumber(at(9), true);
    c.rest = isTrue(at(10));
    c.descending = isTrue(at(11));
    c.additive = isTrue(at(13));
    c.custom = isTrue(at(15));
    // Only what limits the records or sets an evaluator counts as a condition; all, every,
    // startRecord, descending, additive and custom do not.
    c.conditionsGiven = !c.forText.isNil() || !c.forCondition.isNil() ||
                        !c.whileCondition.isNil() || !c.evalCondition.isNil() || c.nextCount >= 0 ||
                        c.record >= 0 || c.rest;
    return c;
}

bool ORDLISTADD(const Value& bag, const Value& order) {
    CF_COMMAND("ORDLISTADD");
    // Cleared before the table is looked up, so an early return leaves no network error from a
    // former command.
    NETERR(false);
    Area* area = tableOrRaise("ORDLISTADD");
    // A nil bag, like a blank one further down, is refused quietly; only a bag of another type
    // raises an error.
    if (!area || bag.isNil()) return false;
    if (!bag.isString()) {
        raiseArgumentError(1008, "ORDLISTADD", {bag, order});
        return false;
    }
    if (bag.asString().find_first_not_of(' ') == std::string::npos) return false;
    OrderInfo info;
    info.bagName = bag;
    info.order = order;
    return call<Slot::OrderListAdd>(area, &info) == kSuccess;
}

bool ORDLISTCLEAR() {
    CF_COMMAND("ORDLISTCLEAR");
    Area* area = tableOrRaise("ORDLISTCLEAR");
    return area && call<Slot::OrderListClear>(area) == kSuccess;
}

bool ORDLISTREBUILD() {
    CF_COMMAND("ORDLISTREBUILD");
    Area* area = tableOrRaise("ORDLISTREBUILD");
    return area && call<Slot::OrderListRebuild>(area) == kSuccess;
}

Value ORDSETFOCUS(const Value& order, const Value& bag) {
    CF_COMMAND("ORDSETFOCUS");
    Area* area = tableOrRaise("ORDSETFOCUS");
    if (!area) return Value::string("");
    OrderInfo info;
    info.order = order;
    info.bagName = bag;
    call<Slot::OrderListFocus>(area, &info);
    // A result the driver left nil becomes an empty text, so callers need not test for nil.
    return info.result.isNil() ? Value::string("") : info.result;
}

bool ORDCONDSET(const Array& args) {
    // Uses currentArea and not tableOrRaise: on an empty work area the command answers false and
    // raises nothing. ORDDESTROY does the same.
    Area* area = currentArea();
    if (!area) return false;
    CF_COMMAND("ORDCONDSET");
    OrderCondInfo info = orderConditionFromArgs(args);
    return call<Slot::OrderCondition>(area, &info) == kSuccess;
}

bool ORDCREATE(const Value& bag, const Value& order, const Value& keyText,
               const Value& keyEvaluator, const Value& unique) {
    CF_COMMAND("ORDCREATE");
    Area* area = tableOrRaise("ORDCREATE");
    if (!area) return false;
    if (!keyText.isString()) {
        raiseArgumentError(1006, "ORDCREATE", {bag, order, keyText, keyEvaluator, unique});
        return false;
    }
    OrderCreateInfo info;
    info.bagName = bag;
    // An order that is not a string leaves orderName as it was made. A name is turned to upper
    // case for the letters a to z only, by their codes ('a' 0x61 becomes 'A' 0x41), so it does not
    // depend on the locale and other characters stay as they are.
    if (order.isString()) {
        std::string upper = order.asString();
        for (char& c : upper)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
        info.orderName = Value::string(upper);
    }
    info.keyText = keyText;
    info.keyEvaluator = keyEvaluator;
    // The unique setting applies only when the argument is not a logical value; an explicit false
    // overrides it.
    info.unique = unique.isLogical() ? unique.asLogical() : settings().unique;
    return call<Slot::OrderCreate>(area, &info) == kSuccess;
}

bool ORDDESTROY(const Value& order, const Value& bag) {
    Area* area = currentArea();
    if (!area) return false;
    CF_COMMAND("ORDDESTROY");
    OrderInfo info;
    info.order = order;
    info.bagName = bag;
    return call<Slot::OrderDestroy>(area, &info) == kSuccess;
}

Value ORDBAGEXT() {
    CF_COMMAND("ORDBAGEXT");
    OrderInfo info;
    if (Area* area = currentArea()) {
        call<Slot::OrderInfo>(area, uint16_t{8}, &info);
        return info.result;
    }
    // With no open table the default driver is asked with a null area, as in DBTABLEEXT; its
    // method table is held only for this one call.
    const MethodTable* table = nullptr;
    if (__xftableGetPtr(&table, defaultDriverName()) != 0) internalError(9005);
    table->get<Slot::OrderInfo>()(nullptr, 8, &info);
    __xftableDiscardPtr(table);
    return info.result;
}

Value ORDBAGNAME(const Value& order, const Value& bag) {
    CF_COMMAND("ORDBAGNAME");
    // The queries from here to ORDFOR differ only in two numbers: the subcode of the argument
    // error and the kind of information asked of the driver.
    return orderQuery("ORDBAGNAME", 1021, 7, order, bag);
}

Value ORDNAME(const Value& order, const Value& bag) {
    CF_COMMAND("ORDNAME");
    return orderQuery("ORDNAME", 1024, 5, order, bag);
}

Value ORDNUMBER(const Value& order, const Value& bag) {
    CF_COMMAND("ORDNUMBER");
    return orderQuery("ORDNUMBER", 1025, 6, order, bag);
}

Value ORDKEY(const Value& order, const Value& bag) {
    CF_COMMAND("ORDKEY");
    return orderQuery("ORDKEY", 1023, 2, order, bag);
}

Value ORDFOR(const Value& order, const Value& bag) {
    CF_COMMAND("ORDFOR");
    return orderQuery("ORDFOR", 1022, 1, order, bag);
}

uint16_t INDEXORD() {
    // Asks the same kind as ORDNUMBER, but for no particular order and without raising an error on
    // an empty work area. A result that is no number gives 0.
    Area* area = currentArea();
    if (!area) return 0;
    OrderInfo info;
    call<Slot::OrderInfo>(area, uint16_t{6}, &info);
    return info.result.isNumber() ? static_cast<uint16_t>(info.result.asInteger()) : 0;
}

bool DBSETINDEX(const Value& bag) {
    return ORDLISTADD(bag);
}
bool DBCLEARINDEX() {
    return ORDLISTCLEAR();
}
bool DBREINDEX() {
    return ORDLISTREBUILD();
}

bool DBCREATEINDEX(const Value& bag, const Value& keyText, const Value& keyEvaluator,
                   const Value& unique, const Value& order) {
    // The order name comes last here but second in ORDCREATE.
    return ORDCREATE(bag, order, keyText, keyEvaluator, unique);
}

// A text that starts with digits after leading blanks selects the order by number: "  3" gives 3
// and "12abc" gives 12. The limit on n stops the reading after six significant digits, so 1234567
// gives 123456 and nothing overflows. When the number is 0, as for "0" or a plain name, the text
// itself is passed on.
Value DBSETORDER(const Value& order) {
    if (order.isString()) {
        const std::string& t = order.asString();
        size_t i = t.find_first_not_of(' ');
        int64_t n = 0;
        while (i != std::string::npos && i < t.size() && t[i] >= '0' && t[i] <= '9' && n < 100000)
            n = n * 10 + (t[i++] - '0');
        if (n != 0) return ORDSETFOCUS(Value::integer(n));
    }
    return ORDSETFOCUS(order);
}

Value INDEXEXT() {
    return ORDBAGEXT();
}
Value INDEXKEY(const Value& n) {
    return ORDKEY(n);
}

Value ORDDESCEND(const Value& order, const Value& bag, const Value& newValue) {
    // DBORDERINFO takes the bag before the order, the other way round from these commands; the two
    // must be swapped in each call.
    return DBORDERINFO(Value::integer(12), bag, order, newValue);
}
Value ORDISUNIQUE(const Value& order, const Value& bag) {
    return DBORDERINFO(Value::integer(13), bag, order);
}
Value ORDKEYCOUNT(const Value& order, const Value& bag) {
    return DBORDERINFO(Value::integer(26), bag, order);
}
Value ORDKEYNO(const Value& order, const Value& bag) {
    // Kind 3 without a value asks for the key number; ORDKEYGOTO sends the same kind with a value.
    return DBORDERINFO(Value::integer(3), bag, order);
}
Value ORDKEYVAL(const Value& order, const Value& bag) {
    return DBORDERINFO(Value::integer(38), bag, order);
}
Value ORDKEYADD(const Value& order, const Value& bag, const Value& key) {
    return DBORDERINFO(Value::integer(36), bag, order, key);
}
Value ORDKEYDEL(const Value& order, const Value& bag, const Value& key) {
    return DBORDERINFO(Value::integer(37), bag, order, key);
}
Value ORDSKIPUNIQUE(const Value& direction) {
    return DBORDERINFO(Value::integer(46), Value(), Value(), direction);
}

bool ORDKEYGOTO(const Value& n) {
    if (!n.isNumber()) return false;
    // The deleted setting is off during the call, so it does not influence which record the number
    // leads to, and is put back afterwards. The answer true says only that n was a number, not
    // that the move succeeded.
    const bool deleted = settings().deleted;
    settings().deleted = false;
    DBORDERINFO(Value::integer(3), Value(), Value(), n);
    settings().deleted = deleted;
    return true;
}

Value ORDSCOPE(const Value& which, const Value& value) {
    // Only 0 and 1 are used: 7 becomes 1, while -2 or a value that is no number becomes 0. The
    // kind then depends on the value too: nil asks 41 or 42 without one, anything else sends 39 or
    // 40 with it.
    const int64_t w = std::clamp<int64_t>(which.isNumber() ? which.asInteger() : 0, 0, 1);
    if (value.isNil()) return DBORDERINFO(Value::integer(w == 0 ? 41 : 42));
    return DBORDERINFO(Value::integer(w == 0 ? 39 : 40), Value(), Value(), value);
}

bool ORDSETRELATION(const Value& child, const Value& evaluator, const Value& text) {
    if (!DBSETRELATION(child, evaluator, text)) return false;
    // ORDSCOPE works on the current work area, so the child has to be selected while both scopes
    // get the same evaluator. Without a relation nothing is selected, and the return above needs
    // no way back.
    const uint16_t previous = __AXPRIN(child);
    ORDSCOPE(Value::integer(0), evaluator);
    ORDSCOPE(Value::integer(1), evaluator);
    __AXPROUT(previous);
    return true;
}

}  // namespace cf
