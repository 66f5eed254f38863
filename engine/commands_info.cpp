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
    // Carries the new value in and the answer out through one variable; if the driver does not
    // write to it, the caller gets newValue back.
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
    // Here the answer has its own member, so it is nil when the driver stores nothing, whatever
    // newValue was.
    OrderInfo info;
    info.bagName = bag;
    info.order = order;
    info.newValue = newValue;
    call<Slot::OrderInfo>(area, static_cast<uint16_t>(kind.asInteger()), &info);
    return info.result;
}

Value DBSTRUCT() {
    Array fields;
    Area* area = currentArea();
    // Stays 0 without a table, so the loop is skipped and the list is empty.
    uint16_t count = 0;
    if (area) call<Slot::FieldCount>(area, &count);
    for (uint16_t i = 1; i <= count; ++i) {
        // Kinds count from 1 and list positions from 0: kind 3, the length, goes to f[2].
        Array f(4);
        for (uint16_t kind = 1; kind <= 4; ++kind)
            call<Slot::FieldInfo>(area, i, kind, &f[kind - 1]);
        fields.push_back(Value::array(std::move(f)));
    }
    return Value::array(std::move(fields));
}

namespace {

// The alias argument of field access: a text, or none (the current work area).
std::string_view aliasText(const Value& alias) {
    // A missing alias, one that is not a string and an empty string all give an empty view.
    return alias.isString() ? std::string_view(alias.asString()) : std::string_view();
}

}  // namespace

Value FIELDGET(const Value& name, const Value& alias) {
    Value out;
    if (!name.isString()) return out;
    // The status is dropped, so a failed read shows only as the nil that out started with, unless
    // something was stored in it.
    readFieldByName(aliasText(alias), name.asString(), &out);
    return out;
}

bool FIELDPUT(const Value& name, const Value& value, const Value& alias) {
    // A name that is not a string answers false before any field is looked up, and no error is
    // raised here.
    if (!name.isString()) return false;
    return assignFieldByName(aliasText(alias), name.asString(), value) == kSuccess;
}

}  // namespace cf
