/*
 * Maps driver names to method tables that are built on first request and shared by use count. A
 * name must be registered, and its module present in the module table, before __xftableGetPtr can
 * load it. Drivers build on one another through __rddInherit, which holds a use of the parent.
 * When the last use is given back, the module's WEP runs and the table is deleted, while the
 * registration stays for a later reload.
 */
#include "engine/registry.h"

#include <cstring>
#include <vector>

#include "engine/error_raise.h"
#include "engine/termination.h"

namespace cf {
namespace {

constexpr size_t kMaxEntryPointName = 64;

struct Registry {
    std::vector<RegistryEntry> entries;
    std::optional<std::string> defaultDriver;
    // Only a view: the array given to setModuleTable must outlive its use here.
    std::span<const ModuleRecord> modules;
};

Registry& registry() {
    static Registry r;
    return r;
}

// The result points into the vector, so it holds only until a registration or a reset changes the
// list.
RegistryEntry* findEntry(std::string_view name) {
    const std::string key = __sTrimToUpper(name);
    for (RegistryEntry& e : registry().entries)
        if (e.name == key) return &e;
    return nullptr;
}

const ModuleRecord* findModule(const std::string& normalisedName) {
    for (const ModuleRecord& m : registry().modules)
        if (normalisedName == m.name) return &m;
    return nullptr;
}

// Only the wanted name is normalised, so a listed name matches only if it is already upper case
// without trailing blanks.
AnyOperation findEntryPoint(const ModuleRecord* module, std::string_view name) {
    const std::string key = __sTrimToUpper(name, kMaxEntryPointName);
    for (uint16_t i = 0; i < module->entryCount; ++i)
        if (key == module->entries[i].name) return module->entries[i].function;
    return nullptr;
}

// Tells a missing entry point from one listed with a null function, which findEntryPoint answers
// alike; __xftableGetPtr reports them as 5 and 6.
bool hasEntryPoint(const ModuleRecord* module, std::string_view name) {
    const std::string key = __sTrimToUpper(name, kMaxEntryPointName);
    for (uint16_t i = 0; i < module->entryCount; ++i)
        if (key == module->entries[i].name) return true;
    return false;
}

// Frees a module: its WEP gives back the driver's use of its parent.
void freeModule(RegistryEntry& e) {
    if (e.module) {
        if (AnyOperation wep = findEntryPoint(e.module, "WEP")) reinterpret_cast<WepFn>(wep)(0);
    }
    e.module = nullptr;
}

// Clears the entry before calling WEP, so code that WEP reaches already sees the driver as
// unloaded; the table is deleted only afterwards.
void unloadDriver(RegistryEntry& e) {
    const ModuleRecord* module = e.module;
    MethodTable* table = e.table;
    e.module = nullptr;
    e.useCount = 0;
    e.table = nullptr;
    if (module) {
        if (AnyOperation wep = findEntryPoint(module, "WEP")) reinterpret_cast<WepFn>(wep)(0);
    }
    delete table;
}

// A count of 0 is left alone: if __dbUnloadAll unloaded a parent first, a child's WEP can still
// give back its use without a second unload.
void giveBackUse(RegistryEntry& e) {
    if (e.useCount > 0 && --e.useCount == 0) unloadDriver(e);
}

}  // namespace

void setModuleTable(std::span<const ModuleRecord> modules) {
    registry().modules = modules;
}

// Cuts before trimming: with limit 4, "ab  cd" becomes "ab  " and then "AB". Leading blanks stay.
std::string __sTrimToUpper(std::string_view name, size_t limit) {
    std::string s(name.substr(0, limit));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    return s;
}

Status __rddInherit(MethodTable* table, const MethodTable* own, MethodTable* super,
                    const char* parentName) {
    if (!table) return 0;
    if (!parentName || !*parentName) {
        *table = __waFuncTable;
    } else {
        const MethodTable* parent = nullptr;
        // On success this use of the parent stays held until __rddDisinherit gives it back.
        if (__xftableGetPtr(&parent, parentName) != 0) return 8;
        *table = *parent;
    }
    *super = *table;
    // super was copied before this loop, so it keeps the inherited methods that own replaces in
    // table.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (own->has(slot)) table->setRaw(slot, own->raw(slot));
    return 0;
}

Status __rddDisinherit(std::string_view name) {
    RegistryEntry* e = findEntry(name);
    if (!e) return 7;
    giveBackUse(*e);
    return 0;
}

Status _rddRegister(std::string_view name, uint16_t kind) {
    const std::string key = __sTrimToUpper(name);
    if (findEntry(key)) return 2;
    Registry& r = registry();
    if (r.entries.size() < kMaxDrivers) {
        RegistryEntry e;
        e.name = key;
        e.kind = kind;
        r.entries.push_back(std::move(e));
    }
    return 3;
}

void RDDREGISTER(const Value& name, const Value& kind) {
    if (!name.isString() || name.asString().empty()) internalError(9001);
    if (name.asString().size() > kMaxDriverName) internalError(9003);
    if (!__isRdd(name.asString())) internalError(9002);
    // The status is dropped: registering a name again keeps the first entry and its kind.
    _rddRegister(name.asString(), kind.isNumber() ? static_cast<uint16_t>(kind.asInteger()) : 0);
}

Value RDDLIST(const Value& kind) {
    uint16_t wanted = kDriverKindTable;
    if (kind.isNumber() && kind.asInteger() != 0) wanted = static_cast<uint16_t>(kind.asInteger());
    Array names;
    for (const RegistryEntry& e : registry().entries)
        if (e.kind == wanted && e.kind != kDriverKindHidden) names.push_back(Value::string(e.name));
    return Value::array(std::move(names));
}

Value RDDSETDEFAULT(const Value& name) {
    Registry& r = registry();
    Value previous = Value::string(r.defaultDriver.value_or(""));
    // Any value but a string leaves the default alone, so such a call only reads it.
    if (name.isString()) {
        if (!__isRdd(name.asString()))
            raiseArgumentError(1015, "RDDSETDEFAULT", {name});
        else
            r.defaultDriver = __sTrimToUpper(name.asString());
    }
    return previous;
}

Value DBSETDRIVER(const Value& name) {
    return RDDSETDEFAULT(name);
}

// Looks in the module table, not among the registered drivers. GETFUNCTABLE must be the module's
// first entry point to count here.
bool __isRdd(std::string_view name) {
    const ModuleRecord* m = findModule(__sTrimToUpper(name));
    return m && m->init && m->entryCount > 0 &&
           __sTrimToUpper(m->entries[0].name, kMaxEntryPointName) == "GETFUNCTABLE";
}

bool __isRddType(std::string_view name, uint16_t kind) {
    if (kind == 0) return false;
    const RegistryEntry* e = findEntry(name);
    return e && e->kind == kind;
}

// Answers 1 for an unregistered name, 4 without a module, 5 without GETFUNCTABLE, and 6 when that
// is null, fails or reports a wrong slot count. A success adds one use, which the caller must give
// back.
Status __xftableGetPtr(const MethodTable** table, std::string_view name) {
    const std::string key = __sTrimToUpper(name);
    RegistryEntry* e = key.empty() ? nullptr : findEntry(key);
    if (!e) return 1;
    if (!e->module) {
        const ModuleRecord* module = findModule(key);
        if (!module) return 4;
        e->module = module;
        module->init(module);
        if (!hasEntryPoint(module, "GETFUNCTABLE")) {
            freeModule(*e);
            return 5;
        }
        AnyOperation entry = findEntryPoint(module, "GETFUNCTABLE");
        if (!entry) {
            freeModule(*e);
            return 6;
        }
        if (!e->table) {
            auto getFuncTable = reinterpret_cast<GetFuncTableFn>(entry);
            uint16_t count = 0;
            getFuncTable(&count, nullptr);
            auto* built = count == kSlotCount ? new MethodTable() : nullptr;
            if (!built || getFuncTable(&count, built) != 0) {
                // Leave the entry as registered: a module without a table must not be
                // handed out next time as if it were built.
                delete built;
                e->module = nullptr;
                return 6;
            }
            e->table = built;
        }
    }
    ++e->useCount;
    *table = e->table;
    return 0;
}

// Finds the driver by the table's address. Giving back the last use deletes the table, so the
// caller's pointer is then dead.
void __xftableDiscardPtr(const MethodTable* table) {
    if (!table) return;
    for (RegistryEntry& e : registry().entries) {
        if (e.table == table) {
            giveBackUse(e);
            return;
        }
    }
}

std::string defaultDriverName() {
    const Registry& r = registry();
    if (r.defaultDriver) return *r.defaultDriver;
    if (__isRddType("DBFNTX", kDriverKindTable)) return "DBFNTX";
    internalError(9006);
}

// buffer must hold kMaxDriverName + 1 bytes, for the longest name and its closing zero.
void __defDriver(char* buffer) {
    const std::string name = defaultDriverName();
    const size_t n = std::min(name.size(), kMaxDriverName);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
}

// Ignores use counts, so table pointers still held elsewhere become invalid.
void __dbUnloadAll() {
    for (RegistryEntry& e : registry().entries)
        if (e.module || e.table) unloadDriver(e);
}

const RegistryEntry* registryEntry(std::string_view name) {
    return findEntry(name);
}
size_t registryCount() {
    return registry().entries.size();
}

void registryReset() {
    // Must come before the clear: entries hold their tables by plain pointer, and clearing alone
    // would neither run WEP nor delete them.
    __dbUnloadAll();
    Registry& r = registry();
    r.entries.clear();
    r.defaultDriver.reset();
}

}  // namespace cf
