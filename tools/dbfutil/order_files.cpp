// tags and check over DBFNTX order files: each --bag names one ".ntx" file, whose header
// tells its key, condition and flags, and which the checker walks page by page.
#include <cstdio>

#include "drivers/dbf/file_names.h"
#include "drivers/ntx/ntx_check.h"
#include "engine/commands.h"
#include "engine/windows1252.h"
#include "engine/workareas.h"
#include "tools/dbfutil/subcommands.h"

namespace cf::dbfutil {
namespace {

std::string orderFileName(const std::string& bag) {
    return files::resolveFileName(bag, ".ntx");
}

std::string printable(const std::string& text) {
    return utf8FromWindows1252(text);
}

}  // namespace

int runOrderFileTags(const Options& options) {
    if (options.positional.size() != 1) fail("tags needs a table");
    // The headers are read before the table opens the files for itself alone.
    std::vector<ntx::Header> headers;
    for (const std::string& bag : options.bags)
        headers.push_back(ntx::checkOrderFile(orderFileName(bag)).header);
    TableSession session(options.positional[0], options, Orders::Needed);
    for (size_t n = 1; n <= options.bags.size(); ++n) {
        const ntx::Header& header = headers[n - 1];
        const Value order = Value::integer(static_cast<int64_t>(n));
        ORDSETFOCUS(order);
        std::printf("%s\t%s\t%s\t%s\t%s\t%lld\n", printable(ORDNAME(order).asString()).c_str(),
                    printable(header.keyText).c_str(), printable(header.forText).c_str(),
                    header.unique ? "T" : "F", header.descending ? "T" : "F",
                    static_cast<long long>(ORDKEYCOUNT().asInteger()));
    }
    return 0;
}

int runOrderFileCheck(const Options& options) {
    if (options.positional.size() != 1) fail("check needs a table");
    if (options.bags.empty()) fail("no order file: DBFNTX needs --bag FILE.ntx");
    // The order files stay closed in the work area: the checker reads them itself.
    Options tableOnly = options;
    tableOnly.bags.clear();
    tableOnly.bag.clear();
    TableSession session(options.positional[0], tableOnly, Orders::None);
    Area* area = currentArea();
    int code = 0;
    for (const std::string& bag : options.bags) {
        const std::string path = orderFileName(bag);
        const ntx::CheckResult result =
            ntx::checkOrderFile(path, [area](const ntx::Header& header, auto* keys) {
                return ntx::tableKeysOf(area, header, keys);
            });
        if (!result.ok()) {
            std::fprintf(stderr, "dbfutil: %s: %s\n", path.c_str(),
                         printable(result.faults.front()).c_str());
            code = 1;
            continue;
        }
        const std::string name = result.header.orderName.empty() ? files::splitFileName(path).base
                                                                 : result.header.orderName;
        std::printf("%s\t%llu\n", printable(name).c_str(),
                    static_cast<unsigned long long>(result.keyCount));
    }
    return code;
}

}  // namespace cf::dbfutil
