// Queries: on an empty work area they answer their empty values and raise nothing.
#include "engine/command_support.h"
#include "engine/commands.h"

namespace cf {

bool __EOF() {
    Area* area = currentArea();
    // The answer for an empty work area, where __EOF and __BOF are both true; __FOUND and
    // __DELETED start from false.
    bool flag = true;
    if (area) call<Slot::Eof>(area, &flag);
    return flag;
}

bool __BOF() {
    Area* area = currentArea();
    bool flag = true;
    if (area) call<Slot::Bof>(area, &flag);
    return flag;
}

bool __FOUND() {
    Area* area = currentArea();
    bool flag = false;
    if (area) call<Slot::Found>(area, &flag);
    return flag;
}

bool __DELETED() {
    Area* area = currentArea();
    bool flag = false;
    if (area) call<Slot::Deleted>(area, &flag);
    return flag;
}

Value __RECNO() {
    Area* area = currentArea();
    Value recNo = Value::integer(0);
    if (area) call<Slot::RecNo>(area, &recNo);
    // Numbers up to 9999999 fit in seven digits and get that width; larger ones, and results that
    // are not numbers, keep what the driver gave.
    if (recNo.isNumber() && recNo.asInteger() < 10000000) recNo.setWidth(7, 0);
    return recNo;
}

Value __LASTREC() {
    Area* area = currentArea();
    uint32_t count = 0;
    if (area) call<Slot::RecCount>(area, &count);
    return Value::integer(count);
}

uint16_t __FCOUNT() {
    Area* area = currentArea();
    uint16_t count = 0;
    if (area) call<Slot::FieldCount>(area, &count);
    return count;
}

Value __FIELDNAME(const Value& fieldNo) {
    CF_COMMAND("FIELDNAME");
    Area* area = currentArea();
    std::string name;
    // Comes before the argument check, so an empty work area raises nothing even for a bad
    // argument.
    if (!area) return Value::string("");
    if (!fieldNo.isNumber()) {
        raiseArgumentError(1009, "FIELDNAME", {fieldNo});
        return Value::string("");
    }
    const int64_t n = fieldNo.asInteger();
    // The range is checked before the cast, which would turn 65537 into field 1; such a number
    // gives an empty name.
    if (n > 0 && n <= 65535) call<Slot::FieldName>(area, static_cast<uint16_t>(n), &name);
    return Value::string(name);
}

}  // namespace cf
