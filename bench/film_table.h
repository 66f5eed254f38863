// The catalogue's film table as the benchmarks make it: its 21 fields (496 bytes a record)
// and the creation of an empty table with them.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/value.h"

namespace cf::bench {

struct FieldSpec {
    const char* name;
    const char* type;
    int length;
};

// The fields in table order.
std::span<const FieldSpec> filmFields();

// The width of the field of that name (0 when there is none).
size_t filmFieldWidth(std::string_view name);

// The structure list {name, type, length, decimals} that DBCREATE takes.
Value filmStructure();

// Creates the empty table (and its memo file) at path with the driver named; true on success.
bool createFilmTable(const std::string& path, const char* driver);

}  // namespace cf::bench
