// Opening, creating and closing tables.
#include <cstdlib>

#include "engine/command_support.h"
#include "engine/commands.h"
#include "engine/error_launch.h"
#include "engine/field_structure.h"
#include "engine/registry.h"
#include "engine/settings.h"
#include "engine/termination.h"

namespace cf {
namespace {

// The driver named by a command's argument: the default one when the name is missing or at
// most `shortest` characters long. Raises argument failure 1015 when it cannot be had.
const MethodTable* obtainDriver(const Value& driver, size_t shortest, const char* command,
                                const Array& args) {
    std::string name;
    // DBUSEAREA passes 1 for `shortest` and createOrOpen passes 0, so a name of one character
    // means the default driver to the first and a driver of that name to the second.
    if (driver.isString() && driver.asString().size() > shortest)
        name = driver.asString().substr(0, kMaxDriverName);
    else
        name = defaultDriverName();
    const MethodTable* table = nullptr;
    // An unknown name is refused before its method table is asked for. A table obtained here must
    // go to makeArea or be given back with __xftableDiscardPtr.
    if (!__isRdd(name) || __xftableGetPtr(&table, name) != 0) {
        raiseArgumentError(1015, command, args);
        return nullptr;
    }
    return table;
}

// A field element whose name is an empty text: a table would silently lose that field and
// every one after it.
bool hasEmptyName(const Value& element) {
    if (!element.isArray() || element.asArray()->empty()) return false;
    const Value& name = (*element.asArray())[0];
    return name.isString() && name.asString().empty();
}

// Builds the field list of a new table from a structure list; the first element of another
// form ends it. A length or decimals out of range fails the whole list: cut to 16 or 8 bits
// they would describe another field.
bool addStructure(Area* area, const Array& list) {
    if (call<Slot::SetFieldExtent>(area, static_cast<uint16_t>(list.size())) != kSuccess)
        return false;
    for (const Value& element : list) {
        FieldInfo info;
        // Both checks come before fieldFromStructure because they fail the whole list, while an
        // element it cannot read only ends the list and keeps the fields added so far.
        if (!fieldNumbersFit(element) || hasEmptyName(element)) return false;
        if (!fieldFromStructure(element, false, &info)) break;
        if (call<Slot::AddField>(area, &info) != kSuccess) return false;
    }
    return true;
}

// Builds the new area and its fields first, and only then selects a work area and closes what is
// in it, so a bad structure leaves the open table alone. newArea has three cases: true opens the
// table in an empty work area, false replaces the table of the current one, and nil uses an empty
// work area just for the operation, then closes the table and goes back.
bool createOrOpen(const Value& fileName, const Value& structure, const Value& driver,
                  const Value& newArea, const Value& alias, bool create, const char* command) {
    const Array args{fileName, structure, driver, newArea, alias};
    if (!fileName.isString() || !structure.isArray() || structure.asArray()->empty()) {
        raiseArgumentError(1014, command, args);
        return false;
    }
    const MethodTable* table = obtainDriver(driver, 0, command, args);
    if (!table) return false;
    Area* area = makeArea(table);
    if (!area) return false;
    if (!addStructure(area, *structure.asArray())) {
        call<Slot::Release>(area);
        raiseArgumentError(1014, command, args);
        return false;
    }
    uint16_t remembered = currentAreaNumber();
    // Nil and true both move to an empty work area here; the number of the one left is kept for
    // the way back.
    if (!newArea.isLogical() || newArea.asLogical()) remembered = __xselect(0);
    if (Area* old = currentArea()) {
        // Matters when newArea is false, as a fresh work area has nothing to close. If the old
        // table will not close, the prepared area must be released, since nothing else holds it.
        if (!closeAndRelease(old)) {
            call<Slot::Release>(area);
            return false;
        }
    }
    OpenInfo info;
    info.areaNo = currentAreaNumber();
    info.fileName = fileName.asString();
    if (alias.isString()) info.alias = alias.asString();
    const Status s = create ? call<Slot::Create>(area, &info) : call<Slot::Open>(area, &info);
    if (s != kSuccess) {
        call<Slot::Release>(area);
        // Only the nil case goes back after a failure; with true or false the work area chosen
        // above stays selected.
        if (newArea.isNil()) __xselect(remembered);
        return false;
    }
    if (newArea.isNil()) {
        // Created only: closed again, and the previous work area is current once more.
        closeAndRelease(area);
        __xselect(remembered);
    }
    return true;
}

// A work area is released even when its Close failed: the failure was raised, and the
// drivers close their files whatever failed. Kept, the work area would hold what its drivers
// free only at Release (the table's journal among them) until the program ends.
void closeThenRelease(Area* area) {
    call<Slot::Close>(area);
    call<Slot::Release>(area);
}

}  // namespace

// Takes over the method table: on failure it has already been given back, so callers must not
// discard it again. The driver states its own structure size, asked with a null area, and gets
// zeroed memory of at least sizeof(Area).
Area* makeArea(const MethodTable* table) {
    uint16_t size = 0;
    table->get<Slot::StructSize>()(nullptr, &size);
    if (size < sizeof(Area)) size = sizeof(Area);
    auto* area = static_cast<Area*>(std::calloc(1, size));
    if (!area) {
        __xftableDiscardPtr(table);
        return nullptr;
    }
    // Must be set before the first call<...>, which is given only the area to find the driver's
    // methods by.
    area->lprfsHost = table;
    if (call<Slot::New>(area) != kSuccess) {
        std::free(area);
        __xftableDiscardPtr(table);
        return nullptr;
    }
    return area;
}

bool closeAndRelease(Area* area) {
    // A table that fails to close is not released, and callers that check the answer stop there.
    if (call<Slot::Close>(area) != kSuccess) return false;
    return call<Slot::Release>(area) == kSuccess;
}

bool DBUSEAREA(const Value& newArea, const Value& driver, const Value& fileName, const Value& alias,
               const Value& shared, const Value& readOnly) {
    CF_COMMAND("DBUSEAREA");
    const Array args{newArea, driver, fileName, alias, shared, readOnly};
    NETERR(false);
    if (isTrue(newArea)) __xselect(0);
    // The old table is closed before driver and file name are checked, so it stays closed even
    // when one of them is then refused.
    if (Area* old = currentArea())
        if (!closeAndRelease(old)) return false;
    const MethodTable* table = obtainDriver(driver, 1, "DBUSEAREA", args);
    if (!table) return false;
    if (!fileName.isString() || fileName.asString().empty()) {
        // makeArea has not taken the table over yet, so it is given back here.
        __xftableDiscardPtr(table);
        raiseArgumentError(1005, "DBUSEAREA", args);
        return false;
    }
    OpenInfo info;
    info.areaNo = currentAreaNumber();
    info.fileName = fileName.asString();
    if (alias.isString()) info.alias = alias.asString();
    // Without a logical argument the exclusive setting decides: exclusive on opens the file
    // unshared.
    info.shared = shared.isLogical() ? shared.asLogical() : !settings().exclusive;
    info.readOnly = isTrue(readOnly);
    Area* area = makeArea(table);
    if (!area) return false;
    if (call<Slot::Open>(area, &info) != kSuccess) {
        call<Slot::Release>(area);
        return false;
    }
    return true;
}

bool DBCREATE(const Value& fileName, const Value& structure, const Value& driver,
              const Value& newArea, const Value& alias) {
    CF_COMMAND("DBCREATE");
    return createOrOpen(fileName, structure, driver, newArea, alias, true, "DBCREATE");
}

bool __DBOPENSDF(const Value& fileName, const Value& structure, const Value& driver,
                 const Value& newArea, const Value& alias) {
    CF_COMMAND("__DBOPENSDF");
    // Takes the same path as DBCREATE but ends in Open, so the fields of the existing file come
    // from the structure argument.
    return createOrOpen(fileName, structure, driver, newArea, alias, false, "__DBOPENSDF");
}

void DBCLOSEAREA() {
    CF_COMMAND("DBCLOSEAREA");
    if (Area* area = currentArea()) closeThenRelease(area);
}

void DBCLOSEALL() {
    CF_COMMAND("DBCLOSEALL");
    for (uint16_t n = 1; n <= kMaxAreas; ++n)
        if (Area* area = areaByNumber(n)) closeThenRelease(area);
    __xselect(1);
}

Value DBTABLEEXT() {
    CF_COMMAND("DBTABLEEXT");
    Value ext = Value::string("");
    if (Area* area = currentArea()) {
        call<Slot::Info>(area, uint16_t{9}, &ext);
        return ext;
    }
    const MethodTable* table = nullptr;
    // Without an open table the default driver answers, called with a null area. The table is used
    // right after this check, which therefore counts on internalError not coming back.
    if (__xftableGetPtr(&table, defaultDriverName()) != 0) internalError(9005);
    table->get<Slot::Info>()(nullptr, 9, &ext);
    __xftableDiscardPtr(table);
    return ext;
}

}  // namespace cf
