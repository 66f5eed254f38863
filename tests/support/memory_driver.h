// A table driver of the tests' own, "MEMORY", that keeps its tables in memory: it lets the
// work-area layer and the default methods be tested apart from any file format. Tables are
// made by the test (or by DBCREATE) under a name and opened by that name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/area.h"
#include "engine/registry.h"

namespace cf::test {

struct MemoryTable {
    std::vector<FieldInfo> fields;
    std::vector<std::vector<Value>> records;
    std::vector<bool> deleted;
};

// The tables, by the name they are opened with.
std::map<std::string, MemoryTable>& memoryTables();

// The module record of the driver, to put into an engine's module table.
const ModuleRecord& memoryDriverModule();

// Starts the engine with the memory driver (and no other), registered with kind 1 and made
// the default driver.
void startEngineWithMemoryDriver();

// A table with the given fields and rows (one value per field).
void makeMemoryTable(const std::string& name, std::vector<FieldInfo> fields,
                     std::vector<std::vector<Value>> rows);

}  // namespace cf::test
