// Filters and relations of the current table.
#include "engine/command_support.h"
#include "engine/commands.h"
#include "engine/error_codes.h"
#include "engine/error_launch.h"

namespace cf {

bool DBSETFILTER(const Value& condition, const Value& text) {
    CF_COMMAND("DBSETFILTER");
    Area* area = tableOrRaise("DBSETFILTER");
    if (!area) return false;
    FilterInfo info;
    // A condition that is not an evaluator, or a text that is not a string, is left nil without
    // raising an error, so the driver receives only values of the expected type.
    if (condition.isEvaluator()) info.condition = condition;
    if (text.isString()) info.text = text;
    return call<Slot::SetFilter>(area, &info) == kSuccess;
}

bool DBCLEARFILTER() {
    CF_COMMAND("DBCLEARFILTER");
    Area* area = tableOrRaise("DBCLEARFILTER");
    if (!area) return false;
    // Clearing uses the same operation as setting, with both members nil.
    FilterInfo none;
    return call<Slot::SetFilter>(area, &none) == kSuccess;
}

Value DBFILTER() {
    Area* area = currentArea();
    std::string text;
    if (area) call<Slot::FilterText>(area, &text);
    // Cut to the first 256 bytes; with no table the text is empty.
    return Value::string(text.substr(0, 256));
}

bool DBSETRELATION(const Value& child, const Value& condition, const Value& text) {
    CF_COMMAND("DBSETRELATION");
    Area* parent = tableOrRaise("DBSETRELATION");
    if (!parent) return false;
    // Stays 0 when child is neither a number from 1 to kMaxAreas nor a string.
    uint16_t childNo = 0;
    if (child.isNumber() && child.asInteger() > 0 && child.asInteger() <= kMaxAreas)
        childNo = static_cast<uint16_t>(child.asInteger());
    else if (child.isString())
        childNo = areaOfAlias(child.asString());
    Area* childArea = areaByNumber(childNo);
    // A table related to itself has its own subcode, 1013. The parent is not null here, so a child
    // that was not found cannot match and falls to the argument error below.
    if (childArea == parent) {
        ErrorReport r;
        r.severity = ES_ERROR;
        r.genCode = EG_ARG;
        r.subCode = 1013;
        r.subSystem = "DBCMD";
        r.operation = "DBSETRELATION";
        r.flags = EF_CANDEFAULT;
        __errLaunch(&r);
        return false;
    }
    if (!childArea || !condition.isEvaluator()) {
        raiseArgumentError(1004, "DBSETRELATION", {child, condition, text});
        return false;
    }
    RelInfo info;
    info.condition = condition;
    // Anything but a string becomes an empty string, so the driver always receives a text.
    info.text = text.isString() ? text : Value::string("");
    info.parent = parent;
    info.child = childArea;
    if (call<Slot::SetRel>(parent, &info) != kSuccess) return false;
    // Asks for a move of zero records once the relation is set. Its status decides the answer, so
    // false can also mean that SetRel succeeded and this step failed.
    return call<Slot::Skip>(parent, 0) == kSuccess;
}

void DBCLEARREL() {
    CF_COMMAND("DBCLEARREL");
    // Takes the area without the no-table check, so an empty work area is passed over silently.
    if (Area* area = currentArea()) call<Slot::ClearRel>(area);
}

void DBCLEARRELATION() {
    DBCLEARREL();
}

Value DBRELATION(const Value& n) {
    Area* area = currentArea();
    std::string text;
    if (area)
        call<Slot::RelText>(area, static_cast<uint16_t>(n.isNumber() ? n.asInteger() : 0), &text);
    return Value::string(text);
}

uint16_t DBRSELECT(const Value& n) {
    Area* area = currentArea();
    // Remains the answer when there is no table.
    uint16_t child = 0;
    if (area)
        call<Slot::RelArea>(area, static_cast<uint16_t>(n.isNumber() ? n.asInteger() : 0), &child);
    return child;
}

}  // namespace cf
