// Information about the current table, and field access by name.
#include "engine/command_support.h"
#include "engine/commands.h"
#include "engine/field_access.h"

namespace cf {

Value DBINFO(const Value& kind, const Value& newValue) {
    CF_COMMAND("DBINFO");
    Area* area = tableOrRaise("DBINFO");
    if (!area) return Value();
    if (!kind.isNumber()) {
        raiseArgumentError(1034, "DBINFO", {kind, newValue});
        return Value();
    }
    Value value = newValue;
    call<Slot::Info>(area, static_cast<uint16_t>(kind.asInteger()), &value);
    return value;
}

Value DBORDERINFO(const Value& kind, const Value& bag, const Value& order, const Value& newValue) {
    CF_COMMAND("DBORDERINFO");
    Area* area = tableOrRaise("DBORDERINFO");
    if (!area) return Value();
    if (!kind.isNumber()) {
        raiseArgumentError(1033, "DBORDERINFO", {kind, bag, order, newValue});
        return Value();
    }
    OrderInfo info;
    info.bagName = bag;
    info.order = order;
    info.newValue = newValue;
    call<Slot::OrderInfo>(area, static_cast<uint16_t>(kind.asInteger()), &info);
    return info.result;
}

Value FIELDGET(const Value& name, const Value& alias) {
    Value out;
    if (!name.isString()) return out;
    readFieldByName(alias.isString() ? alias.asString() : "", name.asString(), &out);
    return out;
}

bool FIELDPUT(const Value& name, const Value& value, const Value& alias) {
    if (!name.isString()) return false;
    return assignFieldByName(alias.isString() ? alias.asString() : "", name.asString(), value) ==
           kSuccess;
}

}  // namespace cf
