// check: a bag walked page by page, and every tag's keys compared with the ones the table's
// records give.
#include <cstdio>

#include "drivers/cdx/bag_check.h"
#include "engine/commands.h"
#include "engine/windows1252.h"
#include "engine/workareas.h"
#include "tools/dbfutil/file_names.h"
#include "tools/dbfutil/subcommands.h"

namespace cf::dbfutil {

int runCheck(const Options& options) {
    if (singleOrderFiles(options)) return runOrderFileCheck(options);
    if (options.positional.size() != 1) fail("check needs a table");
    const std::string& table = options.positional[0];
    const std::string path = bagFileName(requiredBagOf(table, options));
    // The bag stays closed in the work area: the checker reads the file itself.
    TableSession session(table, options, Orders::Indexed);
    if (RDDNAME().asString() != "DBFCDX") fail("check needs the DBFCDX driver");
    const cdx::CheckResult result = cdx::checkBagFile(path, cdx::tableCheckOptions(currentArea()));
    if (!result.ok()) {
        std::fprintf(stderr, "dbfutil: %s: %s\n", path.c_str(),
                     utf8FromWindows1252(cdx::describe(result.faults.front())).c_str());
        return 1;
    }
    for (const cdx::TagSummary& tag : result.tags)
        std::printf("%s\t%llu\n", utf8FromWindows1252(tag.name).c_str(),
                    static_cast<unsigned long long>(tag.keyCount));
    return 0;
}

}  // namespace cf::dbfutil
