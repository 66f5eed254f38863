// The driver that a subcommand opens a table with when --driver names none.
#pragma once

#include <string>

#include "tools/dbfutil/table_session.h"

namespace cf::dbfutil {

// --driver when given. Else by the table's version byte and the files beside it: DBFCDX when
// an order bag is used or the table's production bag exists; 0x03 and 0x83 tables (no memo file or
// a ".dbt" one) DBF, 0xF5 tables
// (".fpt" memo file) FXDBF. Empty for a file that is none of these: the engine's default
// driver then reports what it finds.
// A --driver given that names no driver, or one that does not read the table's kind (the
// drivers with ".dbt" memos read 0x03 and 0x83 tables, those with ".fpt" memos 0x03 and 0xF5
// ones), ends the program saying so.
// `version` is the table's version byte (-1 when it cannot be read).
std::string chosenDriver(const std::string& table, const Options& options, bool bagUsed,
                         int version);

// The driver's name upper-cased, or the end of the program when there is no such driver.
std::string knownDriverName(const std::string& driver);

}  // namespace cf::dbfutil
