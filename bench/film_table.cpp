/*
 * Holds the film table's layout in one constant list, from which the field widths, the structure
 * for DBCREATE and the new table itself are all derived.
 */
#include "bench/film_table.h"

#include "engine/commands.h"

namespace cf::bench {
namespace {

// Entries 1 to 18 must keep the order of FilmRow::text, since the load phase pairs them by
// position. The list is constant-initialised, so filmFieldWidth can read it while other sources
// set up their globals.
const FieldSpec kFilmFields[] = {
    {"NU", "N", 10}, {"TN", "C", 45}, {"TO", "C", 45}, {"AN", "C", 6},   {"NA", "C", 20},
    {"TE", "C", 12}, {"CL", "C", 14}, {"DU", "C", 3},  {"A1", "C", 27},  {"A2", "C", 27},
    {"A3", "C", 27}, {"A4", "C", 27}, {"DS", "C", 27}, {"PR", "C", 27},  {"GI", "C", 27},
    {"FO", "C", 27}, {"MU", "C", 27}, {"DI", "C", 27}, {"NOM", "C", 50}, {"DATOS", "M", 10},
    {"ME", "M", 10},
};

}  // namespace

std::span<const FieldSpec> filmFields() {
    return kFilmFields;
}

size_t filmFieldWidth(std::string_view name) {
    for (const FieldSpec& f : kFilmFields)
        if (name == f.name) return static_cast<size_t>(f.length);
    return 0;
}

Value filmStructure() {
    Array structure;
    // Decimals are 0 throughout, so NU becomes {NU, N, 10, 0}.
    for (const FieldSpec& f : kFilmFields)
        structure.push_back(Value::array({Value::string(f.name), Value::string(f.type),
                                          Value::integer(f.length), Value::integer(0)}));
    return Value::array(structure);
}

bool createFilmTable(const std::string& path, const char* driver) {
    return DBCREATE(Value::string(path), filmStructure(), Value::string(driver));
}

}  // namespace cf::bench
