// The driver registry, the module table from which drivers are built, and inheritance of
// method tables.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/method_table.h"
#include "engine/value.h"

namespace cf {

inline constexpr size_t kMaxDriverName = 58;
inline constexpr size_t kMaxDrivers = 32;
inline constexpr uint16_t kDriverKindTable = 1;
inline constexpr uint16_t kDriverKindHidden = 255;

// Entry points of a driver module.
using GetFuncTableFn = Status (*)(uint16_t* count, MethodTable* table);
using WepFn = int (*)(int);
using ModuleInitFn = int (*)(const struct ModuleRecord* module);

struct EntryPoint {
    const char* name;  // upper case: "GETFUNCTABLE", "WEP"
    AnyOperation function;
};

struct ModuleRecord {
    const char* name;
    ModuleInitFn init;
    uint16_t entryCount;
    const EntryPoint* entries;  // the first is GETFUNCTABLE
};

// The program's modules, in the order of the module table. Installed by the engine's start.
void setModuleTable(std::span<const ModuleRecord> modules);

// Cut at 58 characters, trailing blanks removed, a to z upper-cased.
std::string __sTrimToUpper(std::string_view name, size_t limit = kMaxDriverName);

Status __rddInherit(MethodTable* table, const MethodTable* own, MethodTable* super,
                    const char* parentName);
Status __rddDisinherit(std::string_view name);
Status _rddRegister(std::string_view name, uint16_t kind);

// The command forms.
void RDDREGISTER(const Value& name, const Value& kind);
Value RDDLIST(const Value& kind = Value());
Value RDDSETDEFAULT(const Value& name = Value());
Value DBSETDRIVER(const Value& name = Value());

bool __isRdd(std::string_view name);
bool __isRddType(std::string_view name, uint16_t kind);
Status __xftableGetPtr(const MethodTable** table, std::string_view name);
void __xftableDiscardPtr(const MethodTable* table);
// Writes the default driver's name into a buffer of 59 characters.
void __defDriver(char* buffer);
std::string defaultDriverName();
void __dbUnloadAll();

// The default table at the root of every inheritance chain.
extern MethodTable __waFuncTable;

// Registry inspection, for information commands and tests.
struct RegistryEntry {
    std::string name;
    uint16_t kind = 0;
    const ModuleRecord* module = nullptr;
    uint16_t useCount = 0;
    MethodTable* table = nullptr;
};
const RegistryEntry* registryEntry(std::string_view name);
size_t registryCount();

// Start and stop of the registry (engine start and stop).
void registryReset();

}  // namespace cf
