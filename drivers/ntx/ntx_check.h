// The order file checker: reads a ".ntx" file directly and reports every place where it breaks
// the format (header fields, page counts, slot tables, key order, children and free pages
// outside the file, pages used twice, loops) and, when the table's keys are given, every
// difference between the order's keys and the keys the table's records give.
//
// It trusts nothing in the file: every offset is checked before it is followed and no page is
// visited twice, so a damaged file ends the walk, never the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drivers/ntx/ntx_layout.h"
#include "engine/area.h"

namespace cf::ntx {

struct KeyEntry {
    std::string key;
    uint32_t record = 0;
    bool operator==(const KeyEntry&) const = default;
};

struct CheckResult {
    std::vector<std::string> faults;
    Header header;
    bool headerRead = false;  // the header's fields could be told, so the order can be rebuilt
    uint64_t keyCount = 0;
    uint32_t depth = 0;
    bool ok() const { return faults.empty(); }
};

// Fills the keys the table gives for an order with this header; false when it cannot tell
// (the keys are then checked for their format only).
using TableKeys = std::function<bool(const Header& header, std::vector<KeyEntry>* keys)>;

CheckResult checkOrderBytes(const std::string& bytes, const TableKeys& tableKeys = {});
// A file that cannot be opened or read gives a single fault. With `locked` (beside writers
// that share the file) the file is read, and the table's keys taken, while the order's lock is
// held as the driver takes it, so that no writer's change is seen half made; a lock not had
// within its tries gives a single fault.
CheckResult checkOrderFile(const std::string& path, const TableKeys& tableKeys = {},
                           bool locked = false);

// The keys of every record of the work area's table that passes the header's FOR condition,
// made from its key expression. False when an expression does not compile or evaluate, or
// the order's creation was limited by a scope (it need not hold every record). The work area
// is left on the empty record.
bool tableKeysOf(Area* area, const Header& header, std::vector<KeyEntry>* keys);

}  // namespace cf::ntx
