// check: the table and its memo file checked byte by byte (table_check.h), then the bag, when
// there is one, walked page by page with every tag's keys compared with the ones the table's
// records give. What breaks a format is a failure; what is valid but not written as this
// program writes it is a warning line.
#include <cstdio>

#include "drivers/cdx/bag_check.h"
#include "engine/commands.h"
#include "engine/windows1252.h"
#include "engine/workareas.h"
#include "tools/dbfutil/file_names.h"
#include "tools/dbfutil/steady_look.h"
#include "tools/dbfutil/subcommands.h"
#include "tools/dbfutil/table_check.h"

namespace cf::dbfutil {

bool reportTableFindings(const std::string& path, const TableFindings& findings) {
    for (const std::string& w : findings.warnings)
        std::fprintf(stderr, "dbfutil: warning: %s: %s\n", path.c_str(), w.c_str());
    for (const std::string& f : findings.faults)
        std::fprintf(stderr, "dbfutil: %s: %s\n", path.c_str(), f.c_str());
    return findings.faults.empty();
}

cdx::CheckResult checkBagOf(const std::string& table, const std::string& bag,
                            const Options& options) {
    // The bag stays closed in the work area: the checker reads the file itself.
    TableSession session(table, options, Orders::Indexed, Use::Read);
    if (RDDNAME().asString() != "DBFCDX") fail("check needs the DBFCDX driver");
    return cdx::checkBagFile(bagFileName(bag), cdx::tableCheckOptions(currentArea()),
                             options.shared);
}

bool reportBagFindings(const std::string& bag, const cdx::CheckResult& result) {
    const std::string path = bagFileName(bag);
    for (const cdx::CheckFault& w : result.warnings)
        std::fprintf(stderr, "dbfutil: warning: %s: %s\n", path.c_str(),
                     utf8FromWindows1252(cdx::describe(w)).c_str());
    for (const cdx::CheckFault& f : result.faults)
        std::fprintf(stderr, "dbfutil: %s: %s\n", path.c_str(),
                     utf8FromWindows1252(cdx::describe(f)).c_str());
    return result.ok();
}

namespace {

bool tableFaultless(const std::string& table, const Options& options) {
    const std::string path = tableFileName(table);
    return reportTableFindings(
        path, steadyLook(
                  options.shared, [&] { return checkTableFiles(path, options.shared); },
                  [](const TableFindings& f) { return f.faults.empty(); }));
}

}  // namespace

int runCheck(const Options& options) {
    if (singleOrderFiles(options)) return runOrderFileCheck(options);
    if (options.positional.size() != 1) fail("check needs a table");
    const std::string& table = options.positional[0];
    if (!tableFaultless(table, options)) return 1;
    if (const std::string missing = missingProductionBag(table); !missing.empty()) {
        std::fprintf(stderr, "dbfutil: %s: %s (repair --drop-bag gives it up)\n",
                     tableFileName(table).c_str(), missing.c_str());
        return 1;
    }
    const std::string bag = bagOf(table, options);
    if (bag.empty()) return 0;
    const cdx::CheckResult result = steadyLook(
        options.shared, [&] { return checkBagOf(table, bag, options); },
        [](const cdx::CheckResult& r) { return r.ok(); });
    if (!reportBagFindings(bag, result)) return 1;
    for (const cdx::TagSummary& tag : result.tags)
        std::printf("%s\t%llu\n", utf8FromWindows1252(tag.name).c_str(),
                    static_cast<unsigned long long>(tag.keyCount));
    return 0;
}

}  // namespace cf::dbfutil
