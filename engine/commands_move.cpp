// Moving and searching.
#include <algorithm>

#include "engine/command_support.h"
#include "engine/commands.h"
#include "engine/expression.h"
#include "engine/settings.h"

namespace cf {

bool DBGOTOP() {
    CF_COMMAND("DBGOTOP");
    Area* area = tableOrRaise("DBGOTOP");
    return area && call<Slot::GoTop>(area) == kSuccess;
}

bool DBGOBOTTOM() {
    CF_COMMAND("DBGOBOTTOM");
    Area* area = tableOrRaise("DBGOBOTTOM");
    return area && call<Slot::GoBottom>(area) == kSuccess;
}

bool DBGOTO(const Array& args) {
    CF_COMMAND("DBGOTO");
    Area* area = tableOrRaise("DBGOTO");
    if (!area) return false;
    if (args.size() != 1) {
        raiseArgumentError(1003, "DBGOTO", args);
        return false;
    }
    return call<Slot::GotoId>(area, args[0]) == kSuccess;
}

bool DBGOTO(const Value& record) {
    // Wraps the value in a list of one, so the count check of the other overload passes even for a
    // nil record and the driver is left to judge it.
    return DBGOTO(Array{record});
}

bool DBSKIP(const Value& count) {
    CF_COMMAND("DBSKIP");
    Area* area = tableOrRaise("DBSKIP");
    if (!area) return false;
    // Anything but a number, nil included, skips one record forward. A count beyond 32 bits is
    // held at the limit: cast directly, 4294967297 would become 1.
    const int64_t n = count.isNumber() ? count.asInteger() : 1;
    const int32_t clamped =
        static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, n)));
    return call<Slot::Skip>(area, clamped) == kSuccess;
}

bool DBSEEK(const Value& key, const Value& softSeek, const Value& findLast) {
    CF_COMMAND("DBSEEK");
    Area* area = tableOrRaise("DBSEEK");
    if (!area) return false;
    const Array args{key, softSeek, findLast};
    if (key.isNil() || (!softSeek.isNil() && !softSeek.isLogical()) ||
        (!findLast.isNil() && !findLast.isLogical())) {
        raiseArgumentError(1001, "DBSEEK", args);
        return false;
    }
    // Works on a copy, since key is const: a memo is searched for as a string, and a number
    // without a width gets the default one.
    Value k = key;
    if (k.isMemo()) k = Value::string(k.asString());
    if (k.isNumber() && k.width() == 0) k.setWidth(defaultNumberWidth(k), k.decimals());
    const bool soft = softSeek.isLogical() ? softSeek.asLogical() : settings().softSeek;
    call<Slot::Seek>(area, soft, k, isTrue(findLast));
    // The answer is the area's found flag; the status of Seek is not looked at.
    return area->fFound;
}

}  // namespace cf
