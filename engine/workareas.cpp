/*
 * Keeps the table of open work areas and the number of the current one. Areas are held as plain
 * pointers that this code neither creates nor deletes.
 */
#include "engine/workareas.h"

#include <array>

#include "engine/names.h"
#include "engine/termination.h"

namespace cf {
namespace {

struct WorkAreas {
    std::array<Area*, kMaxAreas + 1> areas{};  // entry 0 unused: the current table is kept apart
    uint16_t current = 1;
};

WorkAreas& table() {
    static WorkAreas w;
    return w;
}

}  // namespace

Area* currentArea() {
    return table().areas[table().current];
}
uint16_t currentAreaNumber() {
    return table().current;
}

Area* areaByNumber(uint16_t n) {
    // Zero and numbers above kMaxAreas answer null, like an empty area.
    return n >= 1 && n <= kMaxAreas ? table().areas[n] : nullptr;
}

void setAreaEntry(uint16_t n, Area* area) {
    if (n >= 1 && n <= kMaxAreas) table().areas[n] = area;
}

uint16_t __xselect(uint16_t n) {
    WorkAreas& w = table();
    const uint16_t previous = w.current;
    if (n == 0) {
        // Zero asks for the lowest free area; setting n ends the loop.
        for (uint16_t i = 1; i <= kMaxAreas && n == 0; ++i)
            if (!w.areas[i]) n = i;
        // Every area is taken; internalError does not return.
        if (n == 0) internalError(1101);
    }
    if (n > kMaxAreas) internalError(1101);
    // The chosen area may be empty, in which case currentArea answers null.
    w.current = n;
    return previous;
}

uint16_t areaOfAlias(std::string_view alias) {
    const NameEntry* e = findNameEntry(alias);
    return e ? e->aliasArea : 0;
}

void workAreasReset() {
    // Forgets the pointers without closing the areas, and makes area 1 current.
    table() = WorkAreas();
}

}  // namespace cf
