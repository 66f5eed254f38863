#include "tools/dbfutil/driver_choice.h"

#include "engine/nation_upper.h"
#include "tools/dbfutil/file_names.h"

namespace cf::dbfutil {
namespace {

// The drivers a table can be opened with, and the version byte of their tables with a memo
// file (every driver reads 0x03 tables, which have none).
struct DriverKind {
    const char* name;
    int memoVersion;
};
constexpr DriverKind kDrivers[] = {
    {"DBF", 0x83}, {"DBFNTX", 0x83}, {"FXDBF", 0xF5}, {"DBFCDX", 0xF5}};

const DriverKind& driverKind(const std::string& driver) {
    const std::string upper = asciiUpper(driver);
    for (const DriverKind& d : kDrivers)
        if (upper == d.name) return d;
    fail("there is no driver " + driver + ": DBF, DBFNTX, FXDBF or DBFCDX");
}

std::string tablesOf(int memoVersion) {
    return memoVersion == 0x83 ? "0x03 and 0x83 tables (.dbt memo files)"
                               : "0x03 and 0xF5 tables (.fpt memo files)";
}

}  // namespace

std::string knownDriverName(const std::string& driver) {
    return driverKind(driver).name;
}

std::string chosenDriver(const std::string& table, const Options& options, bool bagUsed,
                         int version) {
    if (!options.driver.empty()) {
        const DriverKind& kind = driverKind(options.driver);
        if ((version == 0x83 || version == 0xF5) && version != kind.memoVersion) {
            const bool dbt = version == 0x83;
            fail(tableFileName(table) +
                 (dbt ? " is a 0x83 table (.dbt memo file)" : " is a 0xF5 table (.fpt memo file)") +
                 "; the " + kind.name + " driver reads " + tablesOf(kind.memoVersion) +
                 (dbt ? ": use DBF or DBFNTX" : ": use FXDBF or DBFCDX"));
        }
        return options.driver;
    }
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
