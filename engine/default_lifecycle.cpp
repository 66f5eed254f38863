// Default methods of a work area's life: making its members, binding it into the work-area
// table under its number and alias, unbinding and freeing it.
#include <cstdlib>

#include "engine/default_methods.h"
#include "engine/error_codes.h"
#include "engine/error_launch.h"
#include "engine/names.h"
#include "engine/registry.h"
#include "engine/workareas.h"

namespace cf {
namespace {

bool isAliasStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '@';
}
bool isAliasChar(char c) {
    return isAliasStart(c) || (c >= '0' && c <= '9');
}

// Leading and trailing blanks are allowed; a letter, "_" or "@" first, then letters, digits,
// "_" or "@".
bool validAlias(std::string_view alias) {
    // Narrows [b, e) to the part between the blanks: for "  AB1 " b becomes 2 and e becomes 5. A
    // text of blanks alone ends with b == e and is refused before alias[b] is read.
    size_t b = 0, e = alias.size();
    while (b < e && alias[b] == ' ')
        ++b;
    while (e > b && alias[e - 1] == ' ')
        --e;
    if (b == e || !isAliasStart(alias[b])) return false;
    for (size_t i = b + 1; i < e; ++i)
        if (!isAliasChar(alias[i])) return false;
    return true;
}

}  // namespace

// makeArea asks this before the work area exists and passes nullptr, so the area must not be used
// here. A driver with members beyond Area has to answer its own larger size.
Status _waStructSize(Area*, uint16_t* size) {
    *size = sizeof(Area);
    return kSuccess;
}

// Makes the four members that _waRelease deletes. Other default methods write through valResult
// without a check, so a driver's own New must see that this one has run.
Status _waNew(Area* area) {
    area->valResult = new Value();
    area->dbsi = new ScopeInfo();
    area->dbfiCondition = new Value();
    area->dbfiText = new Value();
    return kSuccess;
}

// Serves both Open and Create. The fields have to be added already, because only those counted now
// are bound to their names.
Status _waOpen(Area* area, const OpenInfo* info) {
    area->uiArea = info->areaNo;
    for (uint16_t i = 0; i < area->uiFieldCount; ++i) {
        area->lpFields[i].areaNo = area->uiArea;
        bindField(&area->lpFields[i]);
    }
    // An empty or malformed alias raises nothing: the table opens without one.
    if (!info->alias.empty() && validAlias(info->alias)) {
        NameEntry* entry = nameEntry(info->alias);
        // An alias held by another work area refuses the opening, whatever the error handler
        // answers. The fields are bound by then, and _waRelease unbinds them.
        if (entry->aliasArea != 0 && entry->aliasArea != area->uiArea) {
            ErrorReport r;
            r.severity = ES_ERROR;
            r.genCode = EG_DUPALIAS;
            r.subSystem = "DBCMD";
            r.subCode = 1011;
            r.operation = entry->name;
            r.flags = EF_CANDEFAULT;
            call<Slot::Error>(area, &r);
            return kFailure;
        }
        area->atomAlias = entry;
        entry->aliasArea = area->uiArea;
    }
    // Comes last, so a work area refused for its alias is never entered under its number.
    setAreaEntry(area->uiArea, area);
    return kSuccess;
}

// Undoes the bindings but keeps the field descriptions, their count and the entry in the work-area
// table; those go at Release. Release therefore unbinds the same fields a second time.
Status _waClose(Area* area) {
    call<Slot::ClearFilter>(area);
    call<Slot::ClearRel>(area);
    call<Slot::ClearLocate>(area);
    if (area->uiParents != 0) removeRelationsToChild(area);
    for (uint16_t i = 0; i < area->uiFieldCount; ++i)
        unbindField(&area->lpFields[i]);
    if (area->atomAlias) {
        // The name is given up only if it still points to this work area; otherwise the alias of
        // another one would be lost.
        if (area->atomAlias->aliasArea == area->uiArea) area->atomAlias->aliasArea = 0;
        area->atomAlias = nullptr;
    }
    return kSuccess;
}

Status _waRelease(Area* area) {
    // A driver whose opening failed half-way may not have closed: no name may keep pointing
    // into the field descriptions freed here.
    for (uint16_t i = 0; i < area->uiFieldCount; ++i)
        unbindField(&area->lpFields[i]);
    std::free(area->lpFields);
    area->lpFields = nullptr;
    area->uiFieldCount = area->uiFieldExtent = 0;
    delete area->valResult;
    delete area->dbsi;
    delete area->dbfiCondition;
    delete area->dbfiText;
    // A work area whose opening failed may carry a number it was never entered under; the
    // comparison keeps it from clearing the entry of another.
    if (area->uiArea && areaByNumber(area->uiArea) == area) setAreaEntry(area->uiArea, nullptr);
    // Gives back the use of the driver while lprfsHost can still be read. After the next line the
    // pointer held by the caller is dead.
    __xftableDiscardPtr(area->lprfsHost);
    std::free(area);
    return kSuccess;
}

// Without an alias the call still succeeds and leaves the caller's text as it was.
Status _waAlias(Area* area, std::string* alias) {
    if (area->atomAlias) *alias = area->atomAlias->name;
    return kSuccess;
}

Status _waInfo(Area* area, uint16_t kind, Value* value) {
    switch (kind) {
        case 1:
        case 2:
            *value = Value::logical(false);
            return kSuccess;
        case 22: {
            int64_t n = 0;
            for (Relation* r = area->lpdbRelations; r; r = r->next)
                ++n;
            *value = Value::integer(n);
            return kSuccess;
        }
        case 26:
            *value = Value::logical(area->fBof);
            return kSuccess;
        case 27:
            *value = Value::logical(area->fEof);
            return kSuccess;
        case 28:
            *value = area->dbsi && area->dbsi->forText.isString() ? area->dbsi->forText
                                                                  : Value::string("");
            return kSuccess;
        case 29:
            *value = Value::logical(area->fFound);
            return kSuccess;
        case 30:
            *value = Value::integer(area->uiFieldCount);
            return kSuccess;
        case 33:
            *value = area->atomAlias ? Value::string(area->atomAlias->name) : Value();
            return kSuccess;
        case 102:
            *value = Value::integer(3);
            return kSuccess;
        // An unknown kind answers nil and fails without raising, unlike _waRecInfo. This path does
        // not touch the area, which matters because DBTABLEEXT asks a driver for kind 9 with a
        // null one.
        default:
            *value = Value();
            return kFailure;
    }
}

// Answers without looking at a record: kind 4 hands back the id it was given, and the kinds
// answered false hold for a driver that has nothing better to say.
Status _waRecInfo(Area* area, const Value& id, uint16_t kind, Value* result) {
    switch (kind) {
        case 1:
        case 2:
        case 5:
            *result = Value::logical(false);
            return kSuccess;
        case 4:
            *result = id;
            return kSuccess;
        default:
            return _waUnsupported(area);
    }
}

}  // namespace cf
