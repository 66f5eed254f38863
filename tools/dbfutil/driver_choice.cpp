#include "tools/dbfutil/driver_choice.h"

#include "tools/dbfutil/file_names.h"

namespace cf::dbfutil {

std::string chosenDriver(const std::string& table, const Options& options, bool bagUsed) {
    if (!options.driver.empty()) return options.driver;
    const int version = versionByte(tableFileName(table));
    // The compound index driver reads 0x03 and 0xF5 tables, not 0x83 ones with ".dbt" memos.
    if ((bagUsed || !productionBag(table).empty()) && version != 0x83) return "DBFCDX";
    switch (version) {
        case 0x03:
        case 0x83:
            return "DBF";
        case 0xF5:
            return "FXDBF";
        default:
            return bagUsed ? "DBFCDX" : "";
    }
}

}  // namespace cf::dbfutil
