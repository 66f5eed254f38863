// Checking a bag file on its own or against the table of a DBFCDX work area: the checker
// (checker.h), with each tag's pad byte and expected keys taken from the table when asked.
// There a tag's key and FOR expressions are set up from its header as opening the bag sets
// them up, and its keys are the ones a build gives: every qualifying record's key, by record
// number through the sort engine. A tag whose expressions do not set up, and a custom tag
// (whose keys the program adds one by one), is checked for its format only.
//
// The bag is read straight from the file; it need not be (and is best not) open in the work
// area. Computing the keys moves the work area; it is left on the empty record.
#pragma once

#include <string>

#include "drivers/cdx/checker.h"
#include "engine/area.h"

namespace cf::cdx {

CheckOptions tableCheckOptions(Area* area);
// Only the pad bytes: every tag is checked for its format, not against the records (the work
// area does not move).
CheckOptions formatCheckOptions(Area* area);

// Opens the file read-only (others may read and write), checks it and closes it again. A
// file that cannot be opened gives a single fault. With `locked` the walk (and the reading of
// the table's keys) holds the bag lock, as every reader and writer of a shared bag does, so
// that no other program changes pages under it; a lock that cannot be had is a fault.
CheckResult checkBagFile(const std::string& path, const CheckOptions& options = {},
                         bool locked = false);

}  // namespace cf::cdx
